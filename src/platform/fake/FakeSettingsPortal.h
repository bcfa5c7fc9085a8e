#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>
#include <QVariant>

class FakeSettingsAdaptor;

// A stand-in for the XDG desktop portal's Settings interface, for tests: it owns
// org.freedesktop.portal.Desktop on a bus (normally a private one the test started) and answers
// ReadOne and Read from the values it was given. It serves from a thread of its own, so that
// code under test may wait for its answer without running the event loop.
class FakeSettingsPortal : public QObject
{
    Q_OBJECT

public:
    explicit FakeSettingsPortal(QObject *parent = nullptr);
    ~FakeSettingsPortal() override;

    // Connects to the bus at `busAddress` on a connection of its own and takes the service
    // name. Version 1 portals have only Read (its answer wrapped in one more variant); from
    // version 2 on there is ReadOne. False when the bus or the name cannot be had.
    bool start(const QString &busAddress, int version = 2);

    // Sets a value quietly, as if it had been so from the start.
    void setValue(const QString &nameSpace, const QString &key, const QVariant &value);
    // Sets a value and announces it with SettingChanged, as a desktop does when the user
    // changes it.
    void changeValue(const QString &nameSpace, const QString &key, const QVariant &value);
    // Emits SettingChanged without keeping anything (a signal the reader should ignore or take).
    void announce(const QString &nameSpace, const QString &key, const QVariant &value);
    // When set, reads get no answer at all (a portal that hangs).
    void setUnresponsive(bool unresponsive);

    int reads() const;
    // The name of its connection, once started.
    QString connectionName() const { return m_connectionName; }

private:
    friend class FakeSettingsAdaptor;

    mutable QMutex m_mutex;
    QHash<QPair<QString, QString>, QVariant> m_values;
    int m_version = 2;
    int m_reads = 0;
    bool m_unresponsive = false;
    QString m_connectionName;
    QThread m_thread;
    FakeSettingsAdaptor *m_adaptor = nullptr;
};
