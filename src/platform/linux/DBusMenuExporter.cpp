/*
 * Exports a QMenu on D-Bus under the com.canonical.dbusmenu interface, so that another process can
 * show it and send clicks back. DBusMenuAdaptor answers the calls from the tables of
 * DBusMenuExporter, which tie ids to actions and menus. An action gets its id when a layout first
 * lists it, and publish() remembers the properties that went out. The other way round, an event
 * filter on the menus notes changes, and a queued flush() emits signals with what differs. The
 * constructor registers the D-Bus types before it exports the object, because Qt needs them to
 * marshal the calls.
 */
#include "platform/linux/DBusMenuExporter.h"

#include "platform/linux/SessionBus.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>

// One item and, as far as asked, the items under it.
struct DBusMenuLayout
{
    // 0 is the root menu itself; actions have ids above 0.
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// The properties of one item without its children, as GetGroupProperties returns them and
// ItemsPropertiesUpdated sends them.
struct DBusMenuItem
{
    int id = 0;
    QVariantMap properties;
};

// The names of properties an item no longer has, for the second list of ItemsPropertiesUpdated.
struct DBusMenuItemKeys
{
    int id = 0;
    QStringList names;
};

// One entry of the list given to EventGroup, with the same four values that Event takes one by
// one.
struct DBusMenuEvent
{
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

Q_DECLARE_METATYPE(DBusMenuLayout)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuEvent)

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuLayout &item)
{
    // On the bus this is (ia{sv}av). A D-Bus signature cannot contain itself, which is why the
    // children are wrapped.
    argument.beginStructure();
    argument << item.id << item.properties;
    // The children go as variants, each one such a structure again.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayout &child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuLayout &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    item.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        DBusMenuLayout layout;
        // A structure inside a variant arrives undecoded, as a QDBusArgument, and is read here by
        // this same operator one level down. A child of another type stays a default layout with
        // id 0.
        if (child.variant().metaType() == QMetaType::fromType<QDBusArgument>())
            qvariant_cast<QDBusArgument>(child.variant()) >> layout;
        item.children.append(layout);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItem &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

// Reads the fields in the order the operator above writes them; the two have to change together.
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItem &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemKeys &item)
{
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemKeys &item)
{
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

// The order gives the signature (isvu), which callers of EventGroup must match.
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

namespace {

void registerTypes()
{
    // The static makes the registration run once per process, however many exporters are made. The
    // list types need their own registration besides their elements.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<QList<DBusMenuItem>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Picks the named properties. An empty list of names means all of them, and a name the item lacks
// is left out without an error.
QVariantMap only(const QVariantMap &properties, const QStringList &names)
{
    if (names.isEmpty())
        return properties;
    QVariantMap chosen;
    for (const QString &name : names) {
        const auto it = properties.constFind(name);
        if (it != properties.cend())
            chosen.insert(name, *it);
    }
    return chosen;
}

QString unknownItem(int id)
{
    return QStringLiteral("No menu item has the id ") + QString::number(id) + QLatin1Char('.');
}

} // namespace

// The object on the bus. Every id, depth and name a caller sends is checked against the menu as
// it is now; what does not fit gets an error reply and changes nothing.
class DBusMenuAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenuExporter *exporter)
        : QObject(exporter)
        , m_exporter(exporter)
    { }

    uint version() const { return DBusMenuExporter::version; }
    QString textDirection() const
    {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // Returns the revision and, through the last parameter, the layout. After sendErrorReply Qt
    // sends no normal reply, so the 0 returned on an error does not reach the caller.
    Q_SCRIPTABLE uint GetLayout(
        int parentId, int recursionDepth, const QStringList &propertyNames, DBusMenuLayout &layout)
    {
        // -1 is "all the way down"; anything below it means nothing.
        if (recursionDepth < -1) {
            sendErrorReply(QDBusError::InvalidArgs,
                QStringLiteral("The depth must be -1 (everything) or more, not ") + QString::number(recursionDepth)
                    + QLatin1Char('.'));
            return 0;
        }
        if (!m_exporter->knows(parentId)) {
            sendErrorReply(QDBusError::InvalidArgs, unknownItem(parentId));
            return 0;
        }
        // The menus entered on the way down, empty at the start; layoutOf() uses it to stop at a
        // menu that contains itself.
        QList<QMenu *> path;
        layout = layoutOf(parentId, recursionDepth, propertyNames, path);
        return m_exporter->m_revision;
    }

    Q_SCRIPTABLE QList<DBusMenuItem> GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames)
    {
        // Hosts ask for many at once; one that went away meanwhile is left out, not an error.
        QList<DBusMenuItem> items;
        for (int id : ids) {
            if (m_exporter->knows(id))
                items.append({ id, only(m_exporter->publish(id), propertyNames) });
        }
        return items;
    }

    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString &name)
    {
        if (!m_exporter->knows(id)) {
            sendErrorReply(QDBusError::InvalidArgs, unknownItem(id));
            return {};
        }
        // Recording the properties as published makes later changes to this item go out as
        // signals.
        const QVariantMap properties = m_exporter->publish(id);
        const auto it = properties.constFind(name);
        if (it == properties.cend()) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The item has no such property."));
            return {};
        }
        return QDBusVariant(*it);
    }

    Q_SCRIPTABLE void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp)
    {
        Q_UNUSED(data);
        Q_UNUSED(timestamp);
        if (!m_exporter->knows(id)) {
            sendErrorReply(QDBusError::InvalidArgs, unknownItem(id));
            return;
        }
        handle(id, eventId);
    }

    // Handles the events whose ids are known and returns the other ids. With ids 3 and 99, where
    // only 3 is in the menu, 3 is handled and the reply is [99]. An error is sent only when the
    // list has entries and none is known.
    Q_SCRIPTABLE QList<int> EventGroup(const QList<DBusMenuEvent> &events)
    {
        QList<int> idErrors;
        for (const DBusMenuEvent &event : events) {
            if (m_exporter->knows(event.id))
                handle(event.id, event.eventId);
            else
                idErrors.append(event.id);
        }
        if (!events.isEmpty() && idErrors.size() == events.size())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("None of the items is in the menu."));
        return idErrors;
    }

    Q_SCRIPTABLE bool AboutToShow(int id)
    {
        if (!m_exporter->knows(id)) {
            sendErrorReply(QDBusError::InvalidArgs, unknownItem(id));
            return false;
        }
        return aboutToShow(id);
    }

    // Returns the ids whose menus changed and should be read again; unknown ids go to idErrors
    // without stopping the rest.
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
    {
        QList<int> updatesNeeded;
        for (int id : ids) {
            if (!m_exporter->knows(id))
                idErrors.append(id);
            else if (aboutToShow(id))
                updatesNeeded.append(id);
        }
        return updatesNeeded;
    }

signals:
    Q_SCRIPTABLE void ItemsPropertiesUpdated(
        const QList<DBusMenuItem> &updatedProps, const QList<DBusMenuItemKeys> &removedProps);
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

private:
    // Builds one item and calls itself for its children. Depth 0 gives the item alone, 1 adds its
    // children without theirs, and -1 is passed on unchanged so that it has no end. Listing an
    // action also gives it an id and watches its submenu, through idFor().
    DBusMenuLayout layoutOf(int id, int depth, const QStringList &names, QList<QMenu *> &path)
    {
        DBusMenuLayout item;
        item.id = id;
        item.properties = only(m_exporter->publish(id), names);
        QMenu *menu = m_exporter->menuFor(id);
        // A menu that holds itself, directly or further down, is listed once on each path.
        if (!menu || depth == 0 || path.contains(menu))
            return item;
        path.append(menu);
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions)
            item.children.append(layoutOf(m_exporter->idFor(action), depth < 0 ? -1 : depth - 1, names, path));
        // Only the menus above the current one may stay in the path; otherwise a submenu hung in
        // two places would be empty the second time.
        path.removeLast();
        return item;
    }

    void handle(int id, const QString &eventId)
    {
        // Other events, such as a menu being opened or closed, are accepted and ignored.
        if (eventId != QLatin1String("clicked"))
            return;
        QAction *action = m_exporter->actionFor(id);
        // The host may be showing an older state, so the action is checked as it is now. An action
        // that opens a submenu is not triggered.
        if (!action || action->isSeparator() || action->menu() || !action->isEnabled() || !action->isVisible())
            return;
        // After the reply: whatever the action opens, the host is not kept waiting.
        QMetaObject::invokeMethod(
            action,
            [action = QPointer<QAction>(action)] {
                // The action may be deleted between the call and this later turn of the event
                // loop.
                if (action)
                    action->trigger();
            },
            Qt::QueuedConnection);
    }

    // Tells whether the host should read the layout again. An item without a submenu has nothing
    // to fill in and gives false.
    bool aboutToShow(int id)
    {
        QMenu *menu = m_exporter->menuFor(id);
        if (!menu)
            return false;
        const quint64 before = m_exporter->m_changes;
        // The menu's owner fills it in now, as it would before Qt shows it.
        emit menu->aboutToShow();
        // A flush still waiting means that an earlier change has not been announced yet, so the
        // host's copy is out of date even if the owner changed nothing just now.
        return m_exporter->m_changes != before || m_exporter->m_flushScheduled;
    }

    DBusMenuExporter *m_exporter;
};

namespace {

using SessionBus::connectionFor;

} // namespace

DBusMenuExporter::DBusMenuExporter(QMenu *menu, const QString &connectionName, const QString &path, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_connectionName(connectionName)
    , m_path(path)
{
    // Comes before the export, and the root is watched before it too, so that the first call finds
    // everything in place.
    registerTypes();
    m_adaptor = new DBusMenuAdaptor(this);
    if (menu)
        watch(menu, 0);
    QDBusConnection connection = connectionFor(m_connectionName);
    // False without a bus connection or when the path is already taken. The exporter then still
    // follows the menu, and the destructor leaves the path alone.
    m_exported = connection.isConnected()
        && connection.registerObject(path, m_adaptor,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
                | QDBusConnection::ExportAllProperties);
}

DBusMenuExporter::~DBusMenuExporter()
{
    // The object leaves the bus first; the adaptor is a child and is deleted only after this body,
    // by QObject's destructor.
    if (m_exported)
        connectionFor(m_connectionName).unregisterObject(m_path);
    for (auto it = m_menuIds.cbegin(); it != m_menuIds.cend(); ++it)
        it.key()->removeEventFilter(this);
}

QString DBusMenuExporter::serviceName() const
{
    return connectionFor(m_connectionName).baseService();
}

// Turns Qt's mnemonic mark into that of the menu protocol, where an underscore marks the key and a
// doubled one is a plain underscore. "&Save_as" becomes "_Save__as", "A && B" becomes "A & B", and
// a lone & at the end is dropped.
QString DBusMenuExporter::label(const QString &text)
{
    QString label;
    label.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                label.append(u'&');
                ++i;
            } else if (i + 1 < text.size()) {
                label.append(u'_');
            }
            continue;
        }
        if (c == u'_')
            label.append(u'_');
        label.append(c);
    }
    return label;
}

// Gives one list per key press of the sequence, modifiers first: Ctrl+Shift+S becomes [["Control",
// "Shift", "S"]]. The Meta modifier is called "Super" here.
QList<QStringList> DBusMenuExporter::shortcut(const QKeySequence &sequence)
{
    QList<QStringList> keys;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        QStringList key;
        if (modifiers & Qt::ControlModifier)
            key << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier)
            key << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier)
            key << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier)
            key << QStringLiteral("Super");
        key << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        keys.append(key);
    }
    return keys;
}

bool DBusMenuExporter::knows(int id) const
{
    if (id == 0)
        return m_menu != nullptr;
    QAction *action = actionFor(id);
    if (!action)
        return false;
    // An action taken out of every menu here is no longer an item, though it still has its id.
    const QList<QObject *> places = action->associatedObjects();
    // A menu counts if it is being watched, so an action that now sits only in a toolbar or
    // another widget is not known.
    return std::any_of(places.cbegin(), places.cend(), [this](QObject *place) { return m_menuIds.contains(place); });
}

QAction *DBusMenuExporter::actionFor(int id) const
{
    // The root's 0 is not an action, and a negative id from a caller is refused here as well.
    return id > 0 ? m_actions.value(id).data() : nullptr;
}

QMenu *DBusMenuExporter::menuFor(int id) const
{
    if (id == 0)
        return m_menu;
    QAction *action = actionFor(id);
    return action ? action->menu() : nullptr;
}

int DBusMenuExporter::idFor(QAction *action)
{
    const auto known = m_ids.constFind(action);
    if (known != m_ids.cend())
        return *known;
    // Ids count up and are not given out again, so an old id a host still holds cannot come to
    // mean a different action.
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    // The pointer serves only as a key here, since the action is already being destroyed. Its id
    // leaves all four tables together.
    connect(action, &QObject::destroyed, this, [this, action] {
        const int gone = m_ids.take(action);
        m_actions.remove(gone);
        m_published.remove(gone);
        m_changedItems.remove(gone);
    });
    if (QMenu *submenu = action->menu())
        watch(submenu, id);
    return id;
}

void DBusMenuExporter::watch(QMenu *menu, int id)
{
    // A menu hung under several actions is watched once, and its changes are reported under the id
    // it got first.
    if (m_menuIds.contains(menu))
        return;
    m_menuIds.insert(menu, id);
    menu->installEventFilter(this);
    connect(menu, &QObject::destroyed, this, [this, menu] { m_menuIds.remove(menu); });
}

// Works out the properties from the action's current state without recording them. Empty means
// that there is no such action or, for id 0, no menu.
QVariantMap DBusMenuExporter::propertiesOf(int id) const
{
    QVariantMap properties;
    if (id == 0) {
        if (m_menu)
            properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return properties;
    }
    const QAction *action = actionFor(id);
    if (!action)
        return properties;
    properties.insert(QStringLiteral("visible"), action->isVisible());
    // A separator carries only its visibility and its type.
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    properties.insert(QStringLiteral("label"), label(action->text()));
    properties.insert(QStringLiteral("enabled"), action->isEnabled());
    if (action->isCheckable()) {
        const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
        properties.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    if (action->menu())
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    // The property is absent without a shortcut, so taking a shortcut away shows up in flush() as
    // a removed name, not as an empty value.
    if (!action->shortcut().isEmpty())
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcut(action->shortcut())));
    return properties;
}

QVariantMap DBusMenuExporter::publish(int id)
{
    QVariantMap properties = propertiesOf(id);
    m_published.insert(id, properties);
    return properties;
}

// Only takes notes and asks for a flush; the event then goes on to the menu as usual.
bool DBusMenuExporter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved: {
        const auto menu = m_menuIds.constFind(watched);
        if (menu == m_menuIds.cend())
            break;
        // The value is the id of the item the menu hangs on, which is what LayoutUpdated names as
        // the parent.
        m_changedMenus.insert(*menu);
        ++m_changes;
        scheduleFlush();
        break;
    }
    case QEvent::ActionChanged: {
        QAction *action = static_cast<QActionEvent *>(event)->action();
        const auto id = m_ids.constFind(action);
        // An action no host has seen yet: there is nothing to correct.
        if (id == m_ids.cend())
            break;
        m_changedItems.insert(*id);
        // A submenu hung on an existing action changes what is under it.
        if (QMenu *submenu = action->menu(); submenu && !m_menuIds.contains(submenu)) {
            watch(submenu, *id);
            m_changedMenus.insert(*id);
        }
        // The count only goes up, which lets aboutToShow() tell by comparing two readings whether
        // anything happened in between.
        ++m_changes;
        scheduleFlush();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::scheduleFlush()
{
    // A burst of changes shares one flush: filling a menu with 20 actions sends a single
    // LayoutUpdated.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &DBusMenuExporter::flush, Qt::QueuedConnection);
}

void DBusMenuExporter::flush()
{
    // Cleared first, so that a change made while the signals go out asks for a flush of its own.
    m_flushScheduled = false;
    if (!m_changedMenus.isEmpty()) {
        // Goes up before the signal, so a host that answers with GetLayout gets the same number or
        // a later one.
        ++m_revision;
        // Several menus changed at once: the host reads everything again.
        const int parent = m_changedMenus.size() == 1 ? *m_changedMenus.cbegin() : 0;
        m_changedMenus.clear();
        emit m_adaptor->LayoutUpdated(m_revision, parent);
    }

    QList<int> ids = m_changedItems.values();
    m_changedItems.clear();
    // A set has no fixed order; sorting makes the signal list the items by id.
    std::sort(ids.begin(), ids.end());
    QList<DBusMenuItem> updated;
    QList<DBusMenuItemKeys> removed;
    for (int id : ids) {
        const auto known = m_published.find(id);
        // These properties were never sent to a host, so there is nothing to correct.
        if (known == m_published.end())
            continue;
        const QVariantMap now = propertiesOf(id);
        if (now.isEmpty())
            continue;
        QVariantMap changed;
        QStringList gone;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            // A property that was not there before reads as an invalid variant, which differs from
            // the new value, so additions are caught here too.
            if (known->value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        }
        // The other direction: names that were sent before and have now gone, such as the
        // toggle-state of an action that is no longer checkable.
        for (auto it = known->cbegin(); it != known->cend(); ++it) {
            if (!now.contains(it.key()))
                gone.append(it.key());
        }
        *known = now;
        if (!changed.isEmpty())
            updated.append({ id, changed });
        if (!gone.isEmpty())
            removed.append({ id, gone });
    }
    // Only differences are sent, and no signal at all when an item changed and changed back before
    // the flush.
    if (!updated.isEmpty() || !removed.isEmpty())
        emit m_adaptor->ItemsPropertiesUpdated(updated, removed);
}

#include "DBusMenuExporter.moc"
