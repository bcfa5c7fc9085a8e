#pragma once

// What the tests across two network namespaces share: a helper program in a side driven by lines
// on stdin and telling what happens in lines on stdout, and the test's end of it.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace Netns {

// A line of the helper's, at once (stdout is a pipe: no buffering that a crash would lose).
inline void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) < 0)
        ::_exit(3);
}

// Calls back with each line typed on stdin; quits at its end.
inline void onCommand(std::function<void(const QString &)> handle)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [notifier, pending, handle] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            notifier->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending->append(buffer, got);
        for (qsizetype end = pending->indexOf('\n'); end >= 0; end = pending->indexOf('\n')) {
            const QString line = QString::fromUtf8(pending->left(end));
            pending->remove(0, end + 1);
            handle(line);
        }
    });
}

// The rig script, as run-netns.sh tells its program.
inline QString rig()
{
    return qEnvironmentVariable("ZY_NETNS_RIG");
}

inline int rigCommand(const QStringList &arguments)
{
    return QProcess::execute(rig(), arguments);
}

// One helper in one side, its lines kept as they come.
class Helper
{
public:
    Helper(const QString &side, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            rig(), QStringList { QStringLiteral("--in"), side, QCoreApplication::applicationFilePath() } + arguments);
    }
    ~Helper() { finish(); }

    // Asks it to quit; true when it ended by itself with status 0 (under the sanitizers: no leak,
    // no undefined behaviour on the way out).
    bool finish(int timeoutMs = 10000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        send(QStringLiteral("quit"));
        m_process.closeWriteChannel();
        if (m_process.waitForFinished(within(timeoutMs)))
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        m_process.kill();
        m_process.waitForFinished(2000);
        return false;
    }

    void send(const QString &command) { m_process.write(command.toUtf8() + '\n'); }

    // From here on, waits only look at lines that come later: call it before an action.
    void mark()
    {
        readLines();
        m_mark = m_lines.size();
    }

    // How long a wait gives the daemons by default: a loaded machine may take many seconds to
    // resolve a service, and one resolve that fails is tried again only five seconds later.
    static constexpr int waitMs = 120000;

    // The end of the run, which no wait goes past, so that a slow run fails at the wait that ran
    // out rather than at the test's time limit; a test sets it as it begins.
    static inline QDeadlineTimer runEnd { QDeadlineTimer::Forever };
    // At most timeoutMs, and no later than the run's end.
    static int within(int timeoutMs)
    {
        return runEnd.isForever() ? timeoutMs : int(std::min<qint64>(timeoutMs, runEnd.remainingTime()));
    }

    // Waits up to timeoutMs for a line since the mark that matches; lines are not used up, so two
    // things an action brings about can be waited for in either order.
    std::optional<QString> waitFor(const std::function<bool(const QString &)> &matches, int timeoutMs = waitMs)
    {
        timeoutMs = within(timeoutMs);
        QElapsedTimer waited;
        waited.start();
        while (true) {
            readLines();
            for (qsizetype i = m_mark; i < m_lines.size(); ++i)
                if (matches(m_lines.at(i)))
                    return m_lines.at(i);
            if (waited.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(100);
        }
    }
    std::optional<QString> waitForLine(const QString &line, int timeoutMs = waitMs)
    {
        return waitFor([&](const QString &l) { return l == line; }, timeoutMs);
    }
    // The first results line for which accept() holds.
    std::optional<QJsonArray> waitForResults(
        const std::function<bool(const QJsonArray &)> &accept, int timeoutMs = waitMs)
    {
        std::optional<QJsonArray> found;
        waitFor(
            [&](const QString &line) {
                if (!line.startsWith(QLatin1String("results ")))
                    return false;
                const QJsonArray results = QJsonDocument::fromJson(line.mid(8).toUtf8()).array();
                if (!accept(results))
                    return false;
                found = results;
                return true;
            },
            timeoutMs);
        return found;
    }
    QString transcript() const { return m_lines.join(u'\n'); }

private:
    void readLines()
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    }

    QProcess m_process;
    QStringList m_lines;
    qsizetype m_mark = 0;
};

// Runs the test program again under run-netns.sh, with the same arguments; returns only when that
// fails.
inline int runInRig(int argc, char **argv, const char *script)
{
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    std::vector<char *> arguments { const_cast<char *>("bash"), const_cast<char *>(script), self };
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execvp("bash", arguments.data());
    return 1;
}

} // namespace Netns
