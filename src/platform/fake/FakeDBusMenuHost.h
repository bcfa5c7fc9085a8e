#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <utility>

// A tray host's side of com.canonical.dbusmenu, for tests: calls a menu on a bus from a
// connection of its own, as a panel would, and records the menu's signals. It reads the answers
// with its own code, not the exporter's, and hands them back in plain Qt types (a "shortcut"
// arrives as QList<QStringList>). Calls wait with the event loop running, so a menu served from
// the test's thread answers.
class FakeDBusMenuHost : public QObject
{
    Q_OBJECT

public:
    struct Item
    {
        int id = -1;
        QVariantMap properties;
        QList<Item> children;
    };
    struct Signal
    {
        QString name;
        // LayoutUpdated
        uint revision = 0;
        int parent = -1;
        // ItemsPropertiesUpdated
        QList<Item> updated;
        QList<std::pair<int, QStringList>> removed;
    };

    explicit FakeDBusMenuHost(QObject *parent = nullptr);
    ~FakeDBusMenuHost() override;

    // Connects to the bus and listens to the menu at `service` and `path`.
    bool start(const QString &busAddress, const QString &service, const QString &path = QStringLiteral("/MenuBar"));
    // How long each call waits for its answer: a menu served by another program, busy or under
    // the sanitizers on a loaded machine, may need longer than one served in the test's process.
    void setCallTimeout(int timeoutMs) { m_callTimeoutMs = timeoutMs; }

    // Each call gives the error's name in `error` when it failed (and empties it when not).
    Item layout(int parent = 0, int depth = -1, const QStringList &names = {}, uint *revision = nullptr,
        QString *error = nullptr);
    QList<Item> groupProperties(const QList<int> &ids, const QStringList &names, QString *error = nullptr);
    QVariant property(int id, const QString &name, QString *error = nullptr);
    // The menu's Event call; QObject's own event() stays reachable beside it.
    using QObject::event;
    bool event(int id, const QString &eventId, QString *error = nullptr);
    // The ids it could not handle.
    QList<int> eventGroup(const QList<std::pair<int, QString>> &events, QString *error = nullptr);
    std::optional<bool> aboutToShow(int id, QString *error = nullptr);
    // The ids that need an update; `idErrors` gets the ids that are no items.
    QList<int> aboutToShowGroup(const QList<int> &ids, QList<int> *idErrors, QString *error = nullptr);
    // Any call with arguments as given (plain types); the error's name, empty when it answered.
    QString callPlain(const QString &method, const QVariantList &arguments);
    // A property of the menu object itself (Version, Status…).
    QVariant menuProperty(const QString &name);
    // The menu object's introspection data.
    QString introspect();

    QList<Signal> menuSignals;
    QStringList signalNames() const;

private:
    friend class FakeDBusMenuReceiver;
    QVariantList callMenu(const QString &method, const QVariantList &arguments, QString *error);

    QString m_connection;
    QString m_service;
    QString m_path;
    QObject *m_receiver = nullptr;
    int m_callTimeoutMs = 5000;
};
