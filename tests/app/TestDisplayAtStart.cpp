// The X display at start: the probe keeps its connection until Qt has its own, and a server
// that answers the probe but not Qt ends the launch with one line and exit code 1, never an
// abort. A stand-in X server on a socket of the test's own answers only the connection setup.

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "platform/linux/DisplayProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An X server that only sets connections up: the first `welcomed` connections get a valid setup
// with no screens, later ones the refusal a full server sends. It counts the connections open.
class SetupOnlyServer
{
public:
    explicit SetupOnlyServer(int welcomed)
        : m_welcomed(welcomed)
    {
        // Display numbers on the abstract socket xcb tries first; none in use by a real server.
        for (int number = 4700; number < 4800 && m_listener < 0; ++number) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            struct sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
            std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
            const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(fd, 16) == 0
                && !QFile::exists(QString::fromLatin1(path))) {
                m_listener = fd;
                m_display = QStringLiteral(":") + QString::number(number);
            } else {
                ::close(fd);
            }
        }
        if (m_listener >= 0)
            m_thread = std::thread([this] { serve(); });
    }

    ~SetupOnlyServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const int fd : m_clients)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    QString display() const { return m_display; }
    int open() const { return m_open; }
    int accepted() const { return m_accepted; }
    // Rounds of looking at the sockets: two more than now means that whatever a client did
    // before has been seen.
    int sweeps() const { return m_sweeps; }

private:
    void serve()
    {
        while (!m_stop) {
            std::vector<pollfd> watched { { m_listener, POLLIN, 0 } };
            for (const int fd : m_clients)
                watched.push_back({ fd, POLLIN, 0 });
            if (::poll(watched.data(), watched.size(), 20) <= 0) {
                ++m_sweeps;
                continue;
            }
            if (watched[0].revents & POLLIN) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    if (answerSetup(client, m_accepted < m_welcomed)) {
                        m_clients.push_back(client);
                        ++m_open;
                    } else {
                        ::close(client);
                    }
                    ++m_accepted;
                }
            }
            for (size_t i = 1; i < watched.size(); ++i) {
                if (!(watched[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char scrap[256];
                if (::recv(watched[i].fd, scrap, sizeof scrap, MSG_DONTWAIT) == 0) {
                    ::close(watched[i].fd);
                    std::erase(m_clients, watched[i].fd);
                    --m_open;
                }
            }
            ++m_sweeps;
        }
    }

    static bool readAll(int fd, char *data, size_t size)
    {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::recv(fd, data + done, size - done, 0);
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    // Reads the client's setup request and answers it; true when the connection stays.
    static bool answerSetup(int fd, bool welcome)
    {
        unsigned char request[12];
        if (!readAll(fd, reinterpret_cast<char *>(request), sizeof request) || request[0] != 'l')
            return false;
        const auto padded = [](unsigned n) { return (n + 3) & ~3u; };
        const unsigned nameLength = request[6] | request[7] << 8;
        const unsigned dataLength = request[8] | request[9] << 8;
        QByteArray authorization(qsizetype(padded(nameLength) + padded(dataLength)), '\0');
        if (!readAll(fd, authorization.data(), size_t(authorization.size())))
            return false;

        QByteArray answer;
        const auto put16 = [&answer](unsigned v) { answer.append(char(v & 0xff)).append(char(v >> 8)); };
        const auto put32 = [&](unsigned v) {
            put16(v & 0xffff);
            put16(v >> 16);
        };
        if (welcome) {
            answer.append(char(1)).append(char(0));
            put16(11);
            put16(0);
            put16(9); // 36 bytes follow
            put32(1); // release
            put32(0x00200000); // resource id base
            put32(0x001fffff); // resource id mask
            put32(0); // motion buffer
            put16(4); // vendor length
            put16(0xffff); // largest request
            answer.append(char(0)).append(char(0)); // no screens, no pixmap formats
            answer.append(char(0)).append(char(0)).append(char(32)).append(char(32));
            answer.append(char(8)).append(char(255)).append(QByteArray(4, '\0'));
            answer.append("Fake");
        } else {
            const QByteArray reason = "Maximum number of clients reached";
            answer.append(char(0)).append(char(reason.size()));
            put16(11);
            put16(0);
            put16(padded(unsigned(reason.size())) / 4);
            answer.append(reason).append(QByteArray(qsizetype(padded(unsigned(reason.size())) - reason.size()), '\0'));
        }
        return ::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) == answer.size() && welcome;
    }

    const int m_welcomed;
    int m_listener = -1;
    QString m_display;
    std::vector<int> m_clients;
    std::atomic_int m_open = 0;
    std::atomic_int m_accepted = 0;
    std::atomic_int m_sweeps = 0;
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

} // namespace

class TestDisplayAtStart : public QObject
{
    Q_OBJECT

private slots:
    void probeHoldsItsConnectionUntilQtHasOne();
    void aServerThatTakesOnlyTheProbeEndsTheLaunchCleanly();
};

// A server whose last client leaves resets, and drops a connection that comes meanwhile: the
// probe's stays open until Qt has connected.
void TestDisplayAtStart::probeHoldsItsConnectionUntilQtHasOne()
{
    SetupOnlyServer server(100);
    if (server.display().isEmpty())
        QSKIP("no display number free for the stand-in server");
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    std::optional<DisplayProbe::Result> probed = DisplayProbe::probe({ QStringLiteral("zy") }, environment);
    QVERIFY(probed->status == DisplayProbe::Status::reachable);
    int seen = server.sweeps();
    QTRY_VERIFY(server.sweeps() >= seen + 2);
    QCOMPARE(server.accepted(), 1);
    QCOMPARE(server.open(), 1);
    probed.reset();
    QTRY_COMPARE(server.open(), 0);

    // Asking whether a display answers holds nothing.
    QVERIFY(DisplayProbe::canConnect(server.display()));
    seen = server.sweeps();
    QTRY_VERIFY(server.sweeps() >= seen + 2);
    QCOMPARE(server.accepted(), 2);
    QCOMPARE(server.open(), 0);
}

// The probe gets in, Qt's own connection is refused (as by a server full of clients): one line
// that names the display, exit code 1, no abort.
void TestDisplayAtStart::aServerThatTakesOnlyTheProbeEndsTheLaunchCleanly()
{
    const QString program = buildDir() + QStringLiteral("/zy");
    if (!QFileInfo(program).isExecutable())
        QSKIP("zy is not built");
    SetupOnlyServer server(1);
    if (server.display().isEmpty())
        QSKIP("no display number free for the stand-in server");
    ProgramHome home { QString() };
    home.environment.insert(QStringLiteral("DISPLAY"), server.display());
    home.environment.insert(
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.path(QStringLiteral("no-bus")));

    QProcess zy;
    zy.setProcessEnvironment(home.environment);
    zy.start(program, { QStringLiteral("zy://open") });
    QVERIFY(zy.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(zy.readAllStandardError());
    QCOMPARE(zy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zy.exitCode(), 1);
    const QString line = QStringLiteral("zy: ZU! needs an X11 session, and the X display \"") + server.display()
        + QStringLiteral("\" cannot be opened.");
    QVERIFY2(errors.split(QLatin1Char('\n')).contains(line), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("no Qt platform plugin could be initialized")), qPrintable(errors));
    // The probe, then Qt.
    QTRY_COMPARE(server.accepted(), 2);
}

QTEST_GUILESS_MAIN(TestDisplayAtStart)
#include "TestDisplayAtStart.moc"
