// Whether the discovery daemon is installed: the program where packages put it.
#include "platform/ServiceDiscovery.h"

#include <QFileInfo>
#include <QStringList>

bool ServiceDiscovery::daemonInstalled()
{
    const QStringList places { QStringLiteral("/usr/sbin/avahi-daemon"), QStringLiteral("/sbin/avahi-daemon"),
        QStringLiteral("/usr/local/sbin/avahi-daemon"), QStringLiteral("/usr/bin/avahi-daemon") };
    for (const QString &place : places) {
        const QFileInfo program(place);
        if (program.isFile() && program.isExecutable())
            return true;
    }
    return false;
}
