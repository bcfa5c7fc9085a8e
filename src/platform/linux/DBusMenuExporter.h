#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class DBusMenuAdaptor;
class QAction;
class QMenu;

// A QMenu served over D-Bus as com.canonical.dbusmenu, so that a tray host draws it as its own
// menu. The root menu is item 0; every action gets an id the first time a host sees it and keeps
// it while it lives. Hosts are told of changes (text, enabled, visible, checked, actions added or
// removed) once per turn of the event loop, however many there were. A "clicked" event triggers
// the action after the reply has gone out, so a host never waits on what the action does.
class DBusMenuExporter : public QObject
{
    Q_OBJECT

public:
    // Serves `menu` at `path` at once, on the session bus or on the connection opened under
    // `connectionName`. The menu may go away before the exporter.
    DBusMenuExporter(QMenu *menu, const QString &connectionName, const QString &path, QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    // Whether the path could be had on the connection.
    bool isExported() const { return m_exported; }
    QString path() const { return m_path; }
    // The connection's unique name on the bus, where a host finds the path.
    QString serviceName() const;
    // The layout's revision: raised whenever actions are added or removed.
    uint revision() const { return m_revision; }

    // An action's text as hosts read a label: the mnemonic "&" becomes "_", "&&" a plain "&",
    // and a literal "_" is doubled.
    static QString label(const QString &text);
    // A key sequence as the "shortcut" property carries it: per key, the modifiers ("Control",
    // "Alt", "Shift", "Super") and then the key's name.
    static QList<QStringList> shortcut(const QKeySequence &sequence);

    static constexpr uint version = 3;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DBusMenuAdaptor;

    // Every property of the item, including those that hold their default; empty for no item.
    QVariantMap propertiesOf(int id) const;
    // The properties a host is now taken to know of an item.
    QVariantMap publish(int id);
    bool knows(int id) const;
    QAction *actionFor(int id) const;
    // The menu whose items are the children of the item: the root for 0, a submenu's.
    QMenu *menuFor(int id) const;
    int idFor(QAction *action);
    void watch(QMenu *menu, int id);
    void scheduleFlush();
    void flush();

    QPointer<QMenu> m_menu;
    QString m_connectionName;
    QString m_path;
    DBusMenuAdaptor *m_adaptor = nullptr;
    bool m_exported = false;
    uint m_revision = 1;
    int m_nextId = 1;
    QHash<QAction *, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    // The menus whose action lists are watched, with the id of the item they open under.
    QHash<QObject *, int> m_menuIds;
    // What was last handed out for each item; changes are told against it.
    QHash<int, QVariantMap> m_published;
    QSet<int> m_changedItems;
    QSet<int> m_changedMenus;
    // Raised by every change seen, so AboutToShow can tell whether showing changed anything.
    quint64 m_changes = 0;
    bool m_flushScheduled = false;
};
