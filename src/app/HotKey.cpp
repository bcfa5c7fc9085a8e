#include "app/HotKey.h"

#include "platform/GlobalHotKeys.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

namespace {

// Shared by every HotKey; used on the main thread only.
QHash<quint32, std::function<void()>> &actions()
{
    static QHash<quint32, std::function<void()>> byId;
    return byId;
}
quint32 nextID = 1;
// The key layer the handler is hooked up to; a new layer (a test's) is hooked up again.
QPointer<GlobalHotKeys> &handlerInstalledOn()
{
    static QPointer<GlobalHotKeys> installed;
    return installed;
}

void run(quint32 id)
{
    const auto it = actions().constFind(id);
    if (it == actions().constEnd())
        return; // released since the press
    // A copy: the action may well replace every hot key, this one included.
    const std::function<void()> action = *it;
    action();
}

} // namespace

bool HotKey::installHandlerIfNeeded(GlobalHotKeys &keys)
{
    if (handlerInstalledOn() == &keys)
        return true;
    // Unlike a flag set before trying, a failed installation is tried again at the next
    // registration, and every registration until then fails and is reported.
    if (!keys.installHandler())
        return false;
    QObject::connect(&keys, &GlobalHotKeys::pressed, QCoreApplication::instance(), [](quint32 id) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [id] { run(id); }, Qt::QueuedConnection);
    });
    handlerInstalledOn() = &keys;
    return true;
}

std::unique_ptr<HotKey> HotKey::create(
    GlobalHotKeys &keys, quint32 keyCode, quint32 modifiers, std::function<void()> action)
{
    const bool handler = installHandlerIfNeeded(keys);
    // The number is used up even when the registration then fails.
    const quint32 id = nextID++;
    if (!handler || !keys.grab(id, keyCode, modifiers))
        return nullptr;
    actions().insert(id, std::move(action));
    return std::unique_ptr<HotKey>(new HotKey(keys, id));
}

HotKey::HotKey(GlobalHotKeys &keys, quint32 id)
    : m_keys(&keys)
    , m_id(id)
{ }

HotKey::~HotKey()
{
    if (m_keys)
        m_keys->release(m_id);
    actions().remove(m_id);
}
