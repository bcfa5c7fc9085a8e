/*
 * Answers questions about a process from its /proc entry, and gives the machine's host name; a
 * failed lookup gives an empty string or false.
 */
#include "platform/linux/ProcessInfo.h"

#include "platform/UntrustedText.h"

#include <QByteArray>
#include <QFile>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcessInfo {

QString executableName(qint32 pid)
{
    if (pid <= 0)
        return {};
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    char target[PATH_MAX];
    // readlink() writes no terminating zero, so the returned length alone bounds the path.
    const ssize_t length = ::readlink((proc + "/exe").constData(), target, sizeof target - 1);
    if (length > 0) {
        QByteArray path(target, length);
        if (path.endsWith(" (deleted)"))
            path.chop(10);
        // Without a slash lastIndexOf() gives -1, and the whole text is taken as the name.
        const QString name
            = UntrustedText::decode(path.mid(path.lastIndexOf('/') + 1), UntrustedText::Encoding::utf8, 255);
        if (!name.isEmpty())
            return name;
    }
    // Another user's process hides its exe link but still shows its (shortened) name.
    QFile comm(QString::fromLatin1(proc + "/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return UntrustedText::decode(comm.read(64).trimmed(), UntrustedText::Encoding::utf8, 64);
}

bool exists(qint32 pid)
{
    if (pid <= 0)
        return false;
    struct stat info
    {
    };
    return ::stat(("/proc/" + QByteArray::number(pid)).constData(), &info) == 0;
}

QString hostName()
{
    // The last byte is kept out of the call and stays zero, so the name is terminated even if it
    // was cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

} // namespace ProcessInfo
