// zy-helper: the program Zy starts for work on other programs' files that may take unbounded
// time inside one library call (HelperProcess). It reads requests from its standard input, a
// socket, and writes each answer back to it; it ends when the socket closes. An empty frame
// first says it is ready. It can start no process of its own.
//
//   zy-helper calendar    expands one .ics file per request (IcsExpansion)
//   zy-helper icon        turns one icon file into pictures per request (IconDecoding)

#include "platform/linux/HelperProcess.h"
#include "platform/linux/IconDecoding.h"
#include "platform/linux/IcsExpansion.h"

#include <QByteArray>
#include <QGuiApplication>

#include <libical/ical.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Moves `size` bytes over the socket a step at a time (`step` is given how many are done and
// reads or writes from there); false at its end or on an error.
template <class Step> bool whole(size_t size, Step step)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool readAll(char *data, size_t size)
{
    return whole(size, [&](size_t done) { return ::read(0, data + done, size - done); });
}

bool writeAll(const char *data, size_t size)
{
    return whole(size, [&](size_t done) { return ::write(0, data + done, size - done); });
}

std::optional<QByteArray> readFrame()
{
    unsigned char header[4];
    if (!readAll(reinterpret_cast<char *>(header), 4))
        return std::nullopt;
    const quint32 length = quint32(header[0]) << 24 | quint32(header[1]) << 16 | quint32(header[2]) << 8 | header[3];
    if (length > HelperProcess::maxRequestBytes)
        return std::nullopt;
    QByteArray frame(qsizetype(length), Qt::Uninitialized);
    if (!readAll(frame.data(), length))
        return std::nullopt;
    return frame;
}

bool writeFrame(const QByteArray &bytes)
{
    const quint32 length = quint32(bytes.size());
    const char header[4] = { char(length >> 24), char(length >> 16), char(length >> 8), char(length) };
    return writeAll(header, 4) && writeAll(bytes.constData(), size_t(bytes.size()));
}

QByteArray answerCalendar(const QByteArray &request)
{
    const std::optional<IcsExpansion::Request> decoded = IcsExpansion::decodeRequest(request);
    return IcsExpansion::encode(decoded ? IcsExpansion::expand(*decoded) : IcsExpansion::Result());
}

QByteArray answerIcon(const QByteArray &request)
{
    const std::optional<IconDecoding::Request> decoded = IconDecoding::decodeRequest(request);
    return IconDecoding::encode(decoded ? IconDecoding::render(*decoded) : QList<QImage>());
}

int serveCalendar()
{
    // A malformed file must never end the helper.
    icalerror_set_errors_are_fatal(0);
    if (!writeFrame({}))
        return 1;
    while (const std::optional<QByteArray> request = readFrame()) {
        if (!writeFrame(answerCalendar(*request)))
            return 1;
    }
    return 0;
}

int serveIcons(int argc, char *argv[])
{
    // Drawings with text need Qt's fonts, which need an application; it shows nothing and talks
    // to no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QGuiApplication application(argc, argv);
    if (!writeFrame({}))
        return 1;
    while (const std::optional<QByteArray> request = readFrame()) {
        if (!writeFrame(answerIcon(*request)))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing of the starter's but the socket; gone with it, and it starts no processes of its
    // own that could outlive it (threads are allowed). In a sanitized build that also stops the
    // leak check at the end, which needs a process of its own; nobody reads the helper's
    // standard error anyway.
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A starter that ended before that line sent no signal, and a request it left behind could
    // keep this helper busy with nobody to stop it. Its end of the socket closed as it ended.
    pollfd starter { 0, POLLRDHUP, 0 };
    if (::poll(&starter, 1, 0) > 0 && (starter.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
        return 1;
    HelperProcess::forbidChildren();
    if (argc == 2 && std::strcmp(argv[1], "calendar") == 0)
        return serveCalendar();
    if (argc == 2 && std::strcmp(argv[1], "icon") == 0)
        return serveIcons(argc, argv);
    return 2;
}
