#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>

#include <mutex>
#include <optional>

class QEventLoop;

// The desktop's accessibility bus (AT-SPI), reached over Qt DBus: its address comes from
// org.a11y.Bus on the session bus, and a private connection goes to it. Every call runs
// against a deadline, so a browser that hangs costs what is left of the caller's budget and
// never more, and its owner can end a call under way at once (abandon).
class AtspiBus
{
public:
    AtspiBus();
    ~AtspiBus();
    AtspiBus(const AtspiBus &) = delete;
    AtspiBus &operator=(const AtspiBus &) = delete;

    // The numbers AT-SPI uses for roles, states and relations (never localised names).
    enum Role : uint {
        roleFrame = 23,
        rolePageTab = 37,
        rolePushButton = 43,
    };
    enum State : uint {
        stateActive = 1,
        stateDefunct = 6,
        stateSelected = 23,
        stateShowing = 25,
    };
    static constexpr uint relationEmbeds = 13;

    // One object on the bus: the connection that serves it and its path.
    struct Ref
    {
        QString service;
        QString path;
        bool operator==(const Ref &) const = default;
    };

    // How a call ended.
    enum class Outcome {
        answered,
        // No answer within the deadline (or the deadline had passed already).
        timedOut,
        // The connection that served it is gone.
        gone,
        // Any other error.
        failed,
    };
    struct Reply
    {
        Outcome outcome = Outcome::failed;
        QList<QVariant> arguments;
        bool ok() const { return outcome == Outcome::answered; }
    };

    // Makes sure the private connection is up, asking the session bus for the address when it
    // is not. False when there is no accessibility bus to reach.
    bool connect(const QDeadlineTimer &deadline);
    // Counts the connections made: names of an earlier connection mean nothing on a later one.
    quint64 generation() const { return m_generation; }

    Reply call(const QDeadlineTimer &deadline, const Ref &object, const QString &interface, const QString &method,
        const QVariantList &arguments = {});

    // The applications the registry knows.
    std::optional<QList<Ref>> applications(const QDeadlineTimer &deadline, Outcome *outcome);
    // The process behind a connection of the bus; none when it is gone.
    std::optional<qint32> processOf(const QDeadlineTimer &deadline, const QString &service, Outcome *outcome);

    // Typed calls on one object; none when the call did not answer (see `outcome`).
    std::optional<QList<uint>> states(const QDeadlineTimer &deadline, const Ref &object, Outcome *outcome);
    std::optional<uint> role(const QDeadlineTimer &deadline, const Ref &object, Outcome *outcome);
    std::optional<QList<Ref>> children(const QDeadlineTimer &deadline, const Ref &object, Outcome *outcome);
    // The targets of the first relation of this type; empty when there is none.
    std::optional<QList<Ref>> related(
        const QDeadlineTimer &deadline, const Ref &object, uint relation, Outcome *outcome);
    std::optional<QMap<QString, QString>> attributes(
        const QDeadlineTimer &deadline, const Ref &object, const QString &interface, Outcome *outcome);
    // The descendants of `object` with every state of `states` and one of `roles`, in tree order.
    std::optional<QList<Ref>> matches(const QDeadlineTimer &deadline, const Ref &object, const QList<uint> &states,
        const QList<uint> &roles, Outcome *outcome);

    static bool hasState(const QList<uint> &states, uint state);

    // Ends the call under way now, without its answer, and makes every later call and connect
    // fail at once: for an owner that goes away (Zy quitting) while a browser keeps a call
    // waiting. The only member that may be called from another thread than the bus's own.
    void abandon();

    // Whether the desktop session has the accessibility bus switched on, and switching it on.
    // Both go to the session bus, with a short wait.
    static bool enabled(int timeoutMs);
    static bool enable(int timeoutMs);

private:
    void disconnect();
    // Sends `message` and waits for its answer, its timeout or abandon(), whichever comes first:
    // as a blocking call waits (the bus ends the call at its timeout with an error), but in an
    // event loop of the calling thread, which abandon() can end.
    QDBusMessage await(const QDBusConnection &connection, const QDBusMessage &message, int timeoutMs);

    QString m_name;
    QDBusConnection m_connection { QString() };
    quint64 m_generation = 0;
    bool m_connected = false;

    // Guards the two below, which abandon() reaches from another thread.
    std::mutex m_waitMutex;
    QEventLoop *m_waiting = nullptr;
    bool m_abandoned = false;
};
