#include "PrivateBus.h"

#include "platform/fake/FakeOpenUriPortal.h"
#include "platform/linux/OpenWithPortal.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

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

namespace {

// The portal's answer to the question asked at the start has been taken: the call's watcher,
// a child of the facility, goes once it has (within the call's own time limit of 5 s).
bool answerTaken(const OpenWithPortal &openWith)
{
    const auto asking = [&openWith] {
        const QList<QObject *> children = openWith.findChildren<QObject *>(Qt::FindDirectChildrenOnly);
        return std::any_of(children.cbegin(), children.cend(),
            [](const QObject *child) { return child->inherits("QDBusPendingCallWatcher"); });
    };
    // Asked at the start, answered no sooner than the event loop runs.
    return asking() && QTest::qWaitFor([&] { return !asking(); }, 20000);
}

} // namespace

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
    // The bus says that nobody owns the name; once that answer is taken, nothing has changed.
    QVERIFY(answerTaken(openWith));
    QVERIFY(!openWith.available());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!openWith.openFile(QStringLiteral("/nonexistent")));
}

void TestOpenWithPortal::portalWithoutOpenUri()
{
    FakeOpenUriPortal portal;
    QVERIFY(portal.start(m_bus.address(), false));
    OpenWithPortal openWith;
    QVERIFY(answerTaken(openWith));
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
