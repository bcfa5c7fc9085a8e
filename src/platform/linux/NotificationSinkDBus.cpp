#include "platform/linux/NotificationSinkDBus.h"

#include "platform/linux/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

using SessionBus::connectionFor;

} // namespace

std::unique_ptr<NotificationSink> NotificationSink::create(QObject *parent)
{
    return std::make_unique<NotificationSinkDBus>(QString(), parent);
}

NotificationSinkDBus::NotificationSinkDBus(const QString &busAddress, QObject *parent)
    : NotificationSink(parent)
    , m_busAddress(busAddress)
{ }

NotificationSinkDBus::~NotificationSinkDBus()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

QString NotificationSinkDBus::escapeMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

bool NotificationSinkDBus::connected()
{
    if (m_busAddress.isEmpty())
        return QDBusConnection::sessionBus().isConnected();
    if (m_connectionName.isEmpty()) {
        // A name of our own, so that this sink's connection is not shared with anything else.
        m_connectionName = QStringLiteral("zy-notifications-%1").arg(quintptr(this), 0, 16);
        QDBusConnection::connectToBus(m_busAddress, m_connectionName);
    }
    return QDBusConnection(m_connectionName).isConnected();
}

void NotificationSinkDBus::post(const QString &title, const QString &body)
{
    if (!connected())
        return;
    if (m_markup == Markup::plain || m_markup == Markup::read) {
        send(title, body, m_markup == Markup::read);
        return;
    }
    if (m_waiting.size() < maxWaiting)
        m_waiting.append({ title, body });
    if (m_markup == Markup::unknown)
        askCapabilities();
}

void NotificationSinkDBus::askCapabilities()
{
    m_markup = Markup::asking;
    const QDBusMessage call
        = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(connectionFor(m_connectionName).asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        const QDBusPendingReply<QStringList> reply = *finished;
        finished->deleteLater();
        if (reply.isError())
            capabilitiesAnswered(false, false);
        else
            capabilitiesAnswered(true, reply.value().contains(QStringLiteral("body-markup")));
    });
}

void NotificationSinkDBus::capabilitiesAnswered(bool answered, bool readsMarkup)
{
    // Without an answer the waiting posts still go out, escaped: a server that then shows
    // "&amp;" is better than one that renders markup from a task name. The next post asks again.
    m_markup = !answered ? Markup::unknown : readsMarkup ? Markup::read : Markup::plain;
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting &post : waiting)
        send(post.title, post.body, !answered || readsMarkup);
}

bool NotificationSinkDBus::postBeforeTheEnd(const QString &title, const QString &body, int timeoutMs)
{
    if (timeoutMs <= 0 || !connected())
        return false;
    const QDBusMessage reply
        = connectionFor(m_connectionName).call(notification(title, body, true), QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QDBusMessage NotificationSinkDBus::notification(const QString &title, const QString &body, bool escapeBody) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The summary is plain text for every server; only the body may be read as markup.
    call << QStringLiteral("ZU!") // app_name
         << uint(0) // replaces_id: always a new notification
         << QString() // app_icon
         << title << (escapeBody ? escapeMarkup(body) : body) << QStringList() // actions
         << QVariantMap() // hints
         << int(-1); // expire_timeout: the server's default
    return call;
}

void NotificationSinkDBus::send(const QString &title, const QString &body, bool escapeBody)
{
    // Fire and forget: a refusal or a missing service is nothing to act on.
    connectionFor(m_connectionName).asyncCall(notification(title, body, escapeBody), callTimeoutMs);
}
