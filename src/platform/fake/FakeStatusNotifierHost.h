#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class FakeStatusNotifierWatcherAdaptor;

// A stand-in for a desktop panel that shows StatusNotifierItems, for tests. It owns
// org.kde.StatusNotifierWatcher on a bus (normally a private one the test started) and keeps
// the items that register; the watcher serves from a thread of its own, so that code under test
// may wait for its answer without running the event loop. As the host it reads an item's
// properties, calls its methods and records the signals items send, from the test's thread
// while the event loop runs (the item answers from there).
class FakeStatusNotifierHost : public QObject
{
    Q_OBJECT

public:
    struct Pixmap
    {
        int width = 0;
        int height = 0;
        QByteArray argb;
    };
    struct ToolTip
    {
        QString iconName;
        QList<Pixmap> pixmaps;
        QString title;
        QString description;
    };
    struct Signal
    {
        QString sender; // the unique name of the connection that sent it
        QString name;
        QVariantList arguments;
    };

    explicit FakeStatusNotifierHost(QObject *parent = nullptr);
    ~FakeStatusNotifierHost() override;

    // Connects to the bus and takes the watcher's name. `hostRegistered` is what the watcher
    // answers to IsStatusNotifierHostRegistered. False when the bus or the name cannot be had.
    bool start(const QString &busAddress, bool hostRegistered = true);
    // Gives up the watcher's name (the panel went away); start() again brings a new watcher.
    void stop();

    // The service names items registered with, in order (repeats kept).
    QStringList registrations() const;

    // Reads one property of the item at `service` ("/StatusNotifierItem"). Strings, numbers and
    // booleans as they are; an object path as its text; invalid when the read failed.
    QVariant property(const QString &service, const QString &name);
    // Every property of the item, as property() gives them (pictures and tool tip left out).
    QVariantMap allProperties(const QString &service);
    QList<Pixmap> pixmaps(const QString &service, const QString &name = QStringLiteral("IconPixmap"));
    ToolTip toolTip(const QString &service);
    // D-Bus signature of a property as the item's introspection data gives it; empty if absent.
    QString propertySignature(const QString &service, const QString &name);
    // Calls a method of the item's interface; true when it answered without an error.
    bool call(const QString &service, const QString &method, const QVariantList &arguments);

    // Signals of org.kde.StatusNotifierItem seen on the bus, in order.
    QList<Signal> itemSignals;
    QStringList itemSignalNames() const;

signals:
    void itemRegistered(const QString &service);
    void itemSignal(const QString &name);

private:
    friend class FakeStatusNotifierWatcherAdaptor;
    friend class FakeStatusNotifierSignalReceiver;

    void recordRegistration(const QString &service);
    QVariant rawProperty(const QString &service, const QString &name);

    mutable QMutex m_mutex;
    QStringList m_registrations;
    bool m_hostRegistered = true;
    QString m_busAddress;
    QString m_watcherConnection;
    QString m_hostConnection;
    QThread m_thread;
    FakeStatusNotifierWatcherAdaptor *m_adaptor = nullptr;
    QObject *m_receiver = nullptr;
};
