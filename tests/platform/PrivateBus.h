#pragma once

// A session bus of the test's own that knows no services, so nothing from the machine (a real
// tray, portal or notification daemon) is ever started or reached. Started with dbus-daemon;
// empty address when that is not installed.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Under AddressSanitizer, the process of a test on a private bus records whole stacks on every
// allocation: Qt D-Bus's process-wide connection manager keeps its connections' objects past
// exit, and once the private bus is gone they may be reported as a cycle, which the suppression
// of allocations inside Qt D-Bus (tests/lsan.supp) matches only in a whole stack. The programs the
// test starts take the options of its environment alone, and unwind quickly. (Each such test is
// one file, which includes this header once; without the sanitizer nothing calls it.)
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus() { stop(); }

    // Starts the daemon; false when it is missing or did not come up.
    bool start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid())
            return false;
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(busConfig).replace("@DIR@", QFile::encodeName(m_dir.path())));
        file.close();

        m_process.start(daemon,
            { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < 5000)
            m_process.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_process.readLine()).trimmed();
        return !m_address.isEmpty();
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    QString address() const { return m_address; }
    // The daemon's process, for a test that stops it for a while.
    qint64 pid() const { return m_process.processId(); }

    // Makes it the session bus of this process (what QDBusConnection::sessionBus() opens).
    // Must happen before anything in the process opened the session bus.
    void makeSessionBus() const { qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8()); }

private:
    static constexpr const char *busConfig
        = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig>\n"
          "  <type>session</type>\n"
          "  <listen>unix:dir=@DIR@</listen>\n"
          "  <auth>EXTERNAL</auth>\n"
          "  <policy context=\"default\">\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n"
          "    <allow own=\"*\"/>\n"
          "  </policy>\n"
          "</busconfig>\n";

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};
