#pragma once

#include <QString>
#include <QStringList>

// The announcement the dconf service sends to everyone after a write, for tests: the folder or
// key written, and the names changed under it. Sent on a connection of its own to the bus at
// `busAddress` (normally a private one the test started).
namespace FakeDconfWriter {

void announce(const QString &busAddress, const QString &prefix, const QStringList &changes);
// The name of the one connection every announcement goes out on, in order.
QString connectionName();

} // namespace FakeDconfWriter
