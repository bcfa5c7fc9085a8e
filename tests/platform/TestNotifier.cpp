/*
 * Follows a notification from Notifier::post through its sink to a server on D-Bus, and checks
 * that a missing link on the way stays silent. One private bus serves the whole class, and the
 * cases that talk to it start a fake server of their own there. Posting returns before the server
 * has answered, so results are awaited in the event loop. The sink first asks for the server's
 * capabilities and then sends the body escaped or as typed.
 */
#include "PrivateBus.h"
#include "TestSupport.h"

#include "companion/Notifier.h"
#include "platform/NotificationSink.h"
#include "platform/fake/FakeNotificationServer.h"
#include "platform/fake/FakeNotificationSink.h"
#include "platform/linux/NotificationSinkDBus.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

// Holds both markup characters and %1, which a later QString::arg would replace, so the
// comparisons show that neither is altered by accident.
const QString taskBody = QStringLiteral("Back to “Fix <b>parser</b> & ship %1” now.");

} // namespace

class TestNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before each case and each data row. The warning filter is set again here because QtTest
    // drops it when a test function ends.
    void init()
    {
        m_storage = std::make_unique<ScopedStorage>();
        // Posting is quiet in every case: whatever Zy or Qt D-Bus logs fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }
    void cleanup()
    {
        Notifier::setSink(nullptr);
        m_storage.reset();
    }

    void notifierPostsThroughItsSink();
    void escapeMarkup_data();
    void escapeMarkup();
    void postsReachTheServer_data();
    void postsReachTheServer();
    void sessionBusIsUsedByDefault();
    void missingServerIsQuietAndLaterFound();
    void refusedNotificationIsQuiet();
    void noBusIsQuiet();

private:
    void requireBus()
    {
        if (m_address.isEmpty())
            QSKIP("needs dbus-daemon");
    }

    std::unique_ptr<ScopedStorage> m_storage;
    PrivateBus m_bus;
    QString m_address;
};

void TestNotifier::initTestCase()
{
    // Returns instead of skipping: a QSKIP in initTestCase would skip the whole class, also the
    // cases that need no bus.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return;
    QVERIFY(m_bus.start());
    m_address = m_bus.address();
    // What QDBusConnection::sessionBus() connects to in this process.
    m_bus.makeSessionBus();
}

void TestNotifier::cleanupTestCase()
{
    m_bus.stop();
}

void TestNotifier::notifierPostsThroughItsSink()
{
    // Nowhere to post to: nothing happens.
    Notifier::post(QStringLiteral("DONE."), QStringLiteral("25 minutes."));

    auto sink = std::make_unique<FakeNotificationSink>();
    // Notifier gets a bare pointer and the test keeps ownership. Destroying the sink further down
    // has to clear Notifier's pointer, or the last post would reach a deleted object.
    Notifier::setSink(sink.get());
    Notifier::post(QStringLiteral("DONE."), taskBody);
    Notifier::post(QStringLiteral("DONE."), taskBody);
    QCOMPARE(sink->posted.size(), 2);
    QCOMPARE(sink->posted[0].title, QStringLiteral("DONE."));
    QCOMPARE(sink->posted[0].body, taskBody);

    sink.reset();
    QCOMPARE(Notifier::sink(), nullptr);
    Notifier::post(QStringLiteral("DONE."), taskBody);
}

void TestNotifier::escapeMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << "Write the report"
                           << "Write the report";
    QTest::newRow("ampersand") << "Q&A"
                               << "Q&amp;A";
    // If the characters are replaced one after another, the ampersand has to go first: otherwise
    // the one that comes in with a replaced bracket would be escaped again.
    QTest::newRow("tags") << "<b>bold</b>"
                          << "&lt;b&gt;bold&lt;/b&gt;";
    // Text that looks escaped is escaped once more, so that the reader sees the five characters
    // that were typed.
    QTest::newRow("an entity stays as typed") << "&amp;"
                                              << "&amp;amp;";
    QTest::newRow("quotes and placeholders untouched") << "“%1” 'x' \"y\""
                                                       << "“%1” 'x' \"y\"";
    QTest::newRow("empty") << ""
                           << "";
}

void TestNotifier::escapeMarkup()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(NotificationSinkDBus::escapeMarkup(text), escaped);
}

void TestNotifier::postsReachTheServer_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");

    QTest::newRow("server reads markup") << QStringList { "body", "body-markup", "actions" }
                                         << "Back to “Fix &lt;b&gt;parser&lt;/b&gt; &amp; ship %1” now.";
    // Without body-markup the body must go out unescaped, or the user would read the entities
    // themselves. Both rows offer actions, so markup is the one difference.
    QTest::newRow("server shows plain text") << QStringList { "body", "actions" } << taskBody;
}

void TestNotifier::postsReachTheServer()
{
    requireBus();
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);

    FakeNotificationServer server(capabilities);
    QVERIFY(server.start(m_address));
    NotificationSinkDBus sink(m_address);

    const QString title = QStringLiteral("BREAK'S OVER. <i>&</i>");
    sink.post(title, taskBody);
    // The second post comes before the event loop has run, while the capability question is still
    // open. Both have to arrive, and the third, sent after the answer, uses what is remembered:
    // three posts, one query.
    sink.post(title, taskBody);
    QTRY_COMPARE(server.received.size(), 2);
    sink.post(QStringLiteral("DONE."), QStringLiteral("Plain."));
    QTRY_COMPARE(server.received.size(), 3);

    for (int i = 0; i < 2; ++i) {
        const FakeNotificationServer::Received &shown = server.received[i];
        // The summary is plain text for every server: never escaped.
        QCOMPARE(shown.summary, title);
        QCOMPARE(shown.body, body);
        QCOMPARE(shown.appName, QStringLiteral("ZU!"));
        // Each post is a notification of its own.
        QCOMPARE(shown.replacesId, 0u);
        // -1 leaves the time on screen to the server.
        QCOMPARE(shown.expireTimeout, -1);
        QVERIFY(shown.actions.isEmpty());
    }
    QCOMPARE(server.received[2].summary, QStringLiteral("DONE."));
    QCOMPARE(server.received[2].body, QStringLiteral("Plain."));
    // Asked once, not on every post.
    QCOMPARE(server.capabilityQueries, 1);
}

void TestNotifier::sessionBusIsUsedByDefault()
{
    requireBus();
    FakeNotificationServer server({ QStringLiteral("body") });
    QVERIFY(server.start(m_address));
    // No address is given, so this reaches the fake server because initTestCase made the private
    // bus the session bus.
    const std::unique_ptr<NotificationSink> sink = NotificationSink::create();
    Notifier::setSink(sink.get());

    QSignalSpy notified(&server, &FakeNotificationServer::notified);
    Notifier::post(QStringLiteral("DONE."), QStringLiteral("25 minutes on “Fix & ship”."));
    QVERIFY(notified.wait(30000));
    QCOMPARE(server.received.size(), 1);
    QCOMPARE(server.received[0].summary, QStringLiteral("DONE."));
    QCOMPARE(server.received[0].body, QStringLiteral("25 minutes on “Fix & ship”."));
}

void TestNotifier::missingServerIsQuietAndLaterFound()
{
    requireBus();
    NotificationSinkDBus sink(m_address);
    const qsizetype children = sink.children().size();
    sink.post(QStringLiteral("DONE."), QStringLiteral("Lost."));
    // The post did not wait for the bus's answer, whatever the machine's load: the question's
    // watcher, a child of the sink, is still there. Once the bus has answered that nobody owns
    // the name, it is gone.
    QVERIFY(sink.children().size() > children);
    // Twice the call's own time limit, so a question that runs into that limit still ends within
    // the wait.
    QTRY_COMPARE_WITH_TIMEOUT(sink.children().size(), children, 2 * NotificationSinkDBus::callTimeoutMs);

    // A notification service that starts later is asked again and used.
    FakeNotificationServer server({ QStringLiteral("body-markup") });
    QVERIFY(server.start(m_address));
    sink.post(QStringLiteral("DONE."), QStringLiteral("Found & shown."));
    QTRY_COMPARE(server.received.size(), 1);
    QCOMPARE(server.received[0].body, QStringLiteral("Found &amp; shown."));
    // This server counts one query of its own: the earlier failure was not remembered as an
    // answer. The lost post is not sent ahead of the new one either.
    QCOMPARE(server.capabilityQueries, 1);
}

void TestNotifier::refusedNotificationIsQuiet()
{
    requireBus();
    FakeNotificationServer server({ QStringLiteral("body") });
    server.refuse = true;
    QVERIFY(server.start(m_address));
    NotificationSinkDBus sink(m_address);

    sink.post(QStringLiteral("DONE."), QStringLiteral("Refused."));
    QTRY_COMPARE(server.refused, 1);
    QCOMPARE(server.capabilityQueries, 1);
    QVERIFY(server.received.isEmpty());

    // Refusals do not stop later posts.
    server.refuse = false;
    sink.post(QStringLiteral("DONE."), QStringLiteral("Shown."));
    QTRY_COMPARE(server.received.size(), 1);
    QCOMPARE(server.received[0].body, QStringLiteral("Shown."));
}

void TestNotifier::noBusIsQuiet()
{
    QTemporaryDir nowhere;
    // The socket path lies in a new, empty folder, so connecting fails. Neither that nor the posts
    // may log a warning, since init() turns warnings into failures.
    NotificationSinkDBus sink(QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")));
    // Without a bus there is nobody to wait for or to ask (a post whose question the bus has
    // not answered yet is missingServerIsQuietAndLaterFound's).
    sink.post(QStringLiteral("DONE."), QStringLiteral("Nobody listens."));
    sink.post(QStringLiteral("DONE."), QStringLiteral("Nobody listens."));
    // Nothing was left behind to answer later.
    QCOMPARE(sink.children().size(), 0);
}

QTEST_GUILESS_MAIN(TestNotifier)
#include "TestNotifier.moc"
