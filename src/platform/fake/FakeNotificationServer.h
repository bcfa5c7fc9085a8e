#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A stand-in for the desktop's notification service, for tests: it owns the name
// org.freedesktop.Notifications on a bus (normally a private one the test started), keeps every
// notification it is sent and answers GetCapabilities with the capabilities it was given.
class FakeNotificationServer : public QObject
{
    Q_OBJECT

public:
    struct Received
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit FakeNotificationServer(const QStringList &capabilities, QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Connects to the bus at `busAddress` on a connection of its own and takes the service
    // name. False when either fails.
    bool start(const QString &busAddress);

    QList<Received> received;
    int capabilityQueries = 0;
    // When set, every Notify call is answered with an error, and counted here.
    bool refuse = false;
    int refused = 0;
    // When set before start(), the server has Plasma's "Inhibited" property (Do Not Disturb).
    bool inhibitable = false;

    bool inhibited() const { return m_inhibited; }
    // The name of its connection, once started.
    QString connectionName() const { return m_connectionName; }
    // Moves the Do Not Disturb switch and announces it with PropertiesChanged, as Plasma does.
    void setInhibited(bool inhibited);

signals:
    void notified();

private:
    friend class FakeNotificationsAdaptor;

    QStringList m_capabilities;
    QString m_connectionName;
    QPointer<QObject> m_adaptor;
    uint m_lastId = 0;
    bool m_inhibited = false;
};
