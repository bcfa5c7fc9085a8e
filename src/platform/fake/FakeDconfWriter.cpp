/*
 * Broadcasts a dconf change notice as a signal on one named bus connection.
 */
#include "platform/fake/FakeDconfWriter.h"

#include <QDBusConnection>
#include <QDBusMessage>

QString FakeDconfWriter::connectionName()
{
    return QStringLiteral("zy-fake-dconf-writer");
}

void FakeDconfWriter::announce(const QString &busAddress, const QString &prefix, const QStringList &changes)
{
    // Later calls get the connection already open under this name, so `busAddress` counts only
    // when there is none.
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName());
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/ca/desrt/dconf/Writer/user"),
        QStringLiteral("ca.desrt.dconf.Writer"), QStringLiteral("Notify"));
    signal << prefix << changes << QStringLiteral("zy-test");
    bus.send(signal);
}
