/*
 * Hands out one login item and one open-applications service for the process, preferring a
 * substitute that was set over the real one.
 */
#include "settings/SettingsFacilities.h"

#include "platform/LoginItem.h"
#include "platform/OpenApplications.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

struct Held
{
    // Owned by the application object, so they go before the X connection's event loop does.
    QPointer<LoginItem> realLogin;
    QPointer<OpenApplications> realOpen;
    // Borrowed: nothing here deletes a substitute, so it must outlive its use.
    LoginItem *login = nullptr;
    OpenApplications *open = nullptr;
};

Held &held()
{
    static Held instance;
    return instance;
}

} // namespace

namespace SettingsFacilities {

LoginItem &loginItem()
{
    Held &h = held();
    if (h.login)
        return *h.login;
    // Null before the first call and again if the object was deleted.
    if (!h.realLogin)
        h.realLogin = LoginItem::create(QCoreApplication::instance()).release();
    return *h.realLogin;
}

void setLoginItem(LoginItem *item)
{
    held().login = item;
}

OpenApplications &openApplications()
{
    Held &h = held();
    if (h.open)
        return *h.open;
    if (!h.realOpen)
        h.realOpen = OpenApplications::create(QCoreApplication::instance()).release();
    return *h.realOpen;
}

void setOpenApplications(OpenApplications *open)
{
    // References handed out earlier keep pointing at the previous object.
    held().open = open;
}

} // namespace SettingsFacilities
