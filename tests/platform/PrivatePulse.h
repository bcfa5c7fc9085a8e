#pragma once

// A PulseAudio server of the test's own with null devices, reached through XDG_RUNTIME_DIR set
// to a folder of its own for as long as it lives, so no real sound card or user's server is
// touched. Needs the pulseaudio program; start() says whether it came up.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

class PrivatePulse
{
public:
    PrivatePulse() = default;
    PrivatePulse(const PrivatePulse &) = delete;
    PrivatePulse &operator=(const PrivatePulse &) = delete;
    ~PrivatePulse()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
        if (m_environmentSet) {
            restore("XDG_RUNTIME_DIR", m_savedRuntime);
            restore("XDG_CACHE_HOME", m_savedCache);
            restore("PULSE_SERVER", m_savedServer);
        }
    }

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

    // Starts the server with a null output and the given extra modules (each "-Lmodule… args"),
    // and points this process at it. False when it is missing or did not come up in time.
    bool start(const QStringList &extraModules = {})
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (server.isEmpty() || !m_runtime.isValid())
            return false;
        m_savedRuntime = saved("XDG_RUNTIME_DIR");
        m_savedCache = saved("XDG_CACHE_HOME");
        m_savedServer = saved("PULSE_SERVER");
        m_environmentSet = true;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_runtime.path()));
        qunsetenv("PULSE_SERVER");

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), m_runtime.path());
        m_daemon.setProcessEnvironment(m_environment);
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        m_program = server;
        m_arguments = QStringList { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
            QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
            QStringLiteral("-Lmodule-native-protocol-unix"), QStringLiteral("-Lmodule-null-sink") }
            + extraModules;
        m_daemon.start(m_program, m_arguments);
        // Up once its socket is there; a server that ends first has failed. A loaded machine may
        // take many seconds to start one.
        const QString socket = m_runtime.path() + QStringLiteral("/pulse/native");
        (void)QTest::qWaitFor([&] { return QFile::exists(socket) || m_daemon.state() == QProcess::NotRunning; }, 60000);
        return QFile::exists(socket);
    }

    // Ends the server as a crash would: its clients lose it at once.
    void kill()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(30000);
    }
    // Starts the server again where it was, as a desktop session's service manager does after it
    // went away, and waits until it answers (the socket a killed server left is there before
    // that). A server that ends as it starts, which a loaded machine showed now and then, is
    // started again, as the service manager would. False when it did not come back in time.
    bool startAgain()
    {
        if (m_program.isEmpty() || m_daemon.state() != QProcess::NotRunning)
            return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_daemon.start(m_program, m_arguments);
            if (QTest::qWaitFor([this] { return answers() || m_daemon.state() == QProcess::NotRunning; }, 60000)
                && m_daemon.state() == QProcess::Running)
                return true;
            m_daemon.waitForFinished(10000);
        }
        return false;
    }
    // Whether the server answers `pactl info`; false without pactl.
    bool answers() const
    {
        const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
        if (pactl.isEmpty())
            return false;
        QProcess info;
        info.setProcessEnvironment(m_environment);
        info.start(pactl, { QStringLiteral("info") });
        if (!info.waitForFinished(10000)) {
            info.kill();
            info.waitForFinished();
            return false;
        }
        return info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    }

    // For programs the test starts against the same server.
    QProcessEnvironment environment() const { return m_environment; }
    QString folder() const { return m_runtime.path(); }

private:
    static std::optional<QByteArray> saved(const char *name)
    {
        return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    static void restore(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_runtime;
    QProcess m_daemon;
    QString m_program;
    QStringList m_arguments;
    QProcessEnvironment m_environment;
    bool m_environmentSet = false;
    std::optional<QByteArray> m_savedRuntime;
    std::optional<QByteArray> m_savedCache;
    std::optional<QByteArray> m_savedServer;
};
