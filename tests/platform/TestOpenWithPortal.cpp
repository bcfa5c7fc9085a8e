#include "PrivateBus.h"

#include "platform/fake/FakeOpenUriPortal.h"
#include "platform/linux/OpenWithPortal.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The "open with" chooser through the desktop portal, on a private bus with a fake portal.
class TestOpenWithPortal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noPortal();
    void portalWithoutOpenUri();
    void chooserGetsTheFile();

private:
    PrivateBus m_bus;
};

void TestOpenWithPortal::initTestCase()
{
    if (!m_bus.start())
        QSKIP("dbus-daemon is not installed");
    // The facility talks on the session bus: make it this test's own.
    m_bus.makeSessionBus();
}

void TestOpenWithPortal::noPortal()
{
    OpenWithPortal openWith;
    QSignalSpy changed(&openWith, &OpenWith::availableChanged);
    // The bus says at once that nobody owns the name; nothing changes.
    QTest::qWait(300);
    QVERIFY(!openWith.available());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!openWith.openFile(QStringLiteral("/nonexistent")));
}

void TestOpenWithPortal::portalWithoutOpenUri()
{
    FakeOpenUriPortal portal;
    QVERIFY(portal.start(m_bus.address(), false));
    OpenWithPortal openWith;
    QTest::qWait(300);
    QVERIFY(!openWith.available());
}

void TestOpenWithPortal::chooserGetsTheFile()
{
    FakeOpenUriPortal portal;
    QVERIFY(portal.start(m_bus.address(), true));
    OpenWithPortal openWith;
    QSignalSpy changed(&openWith, &OpenWith::availableChanged);
    QTRY_VERIFY(openWith.available());
    QCOMPARE(changed.count(), 1);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("receipt.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG picture");
    file.close();

    QVERIFY(openWith.openFile(path));
    QTRY_COMPARE(portal.received().size(), 1);
    QCOMPARE(portal.received().constFirst(), QByteArray("\x89PNG picture"));
    // Always the chooser, never a silent default application.
    QCOMPARE(portal.options().constFirst().value(QStringLiteral("ask")).toBool(), true);

    QVERIFY(!openWith.openFile(folder.filePath(QStringLiteral("gone.png"))));
}

QTEST_GUILESS_MAIN(TestOpenWithPortal)
#include "TestOpenWithPortal.moc"
