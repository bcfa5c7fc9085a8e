// Zy changes its environment only while no thread of its own reads it. A launch from a desktop's
// menu carries DESKTOP_STARTUP_ID, which Qt's X11 connection takes out of the environment as the
// application object is made, and the font library's reading, on a thread of its own, reads the
// environment: it must begin after that. A library put under the launched program
// (StartOrder.cpp, LD_PRELOAD) notes each change of the environment and whether the reading had
// begun by then.

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "e2e/X11TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");

} // namespace

class TestX11StartEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QByteArray reason = X11Test::programSkipReason(program); !reason.isEmpty())
            QSKIP(reason.constData());
    }

    void theEnvironmentSettlesBeforeTheFontsAreRead()
    {
        ProgramHome home { QString() };
        home.environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        home.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + home.path(QStringLiteral("no-bus")));
        home.environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("zy-test-launch_TIME0"));
        const QString order = home.path(QStringLiteral("start-order"));
        home.environment.insert(QStringLiteral("ZY_TEST_START_ORDER"), order);
        home.environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZY_START_ORDER));

        QProcess zy;
        zy.setProcessEnvironment(home.environment);
        zy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zy.setStandardOutputFile(QProcess::nullDevice());
        zy.start(program, {});
        QVERIFY(zy.waitForStarted());
        // Up once its first window shows, with text in it: the onboarding of a fresh home.
        QTRY_VERIFY_WITH_TIMEOUT(
            !X11Test::shownWindowsNamed(QStringLiteral("^ZU!$")).isEmpty(), X11Test::TestWindow::startMs);
        zy.terminate();
        QVERIFY(zy.waitForFinished(30000));

        QFile noted(order);
        QVERIFY(noted.open(QIODevice::ReadOnly));
        const QByteArray all = noted.readAll();
        const QList<QByteArray> changes = all.split('\n');
        // No change of the environment came once the reading had begun, and the launcher's
        // variable was taken out (the connection did what a desktop's launch has it do).
        for (const QByteArray &change : changes) {
            if (!change.isEmpty())
                QVERIFY2(change.endsWith(" 0"), ("changed while the fonts were read: " + change).constData());
        }
        QVERIFY2(changes.contains("DESKTOP_STARTUP_ID 0"), all.constData());
    }
};

ZY_X11_TEST_MAIN(TestX11StartEnvironment)
#include "TestX11StartEnvironment.moc"
