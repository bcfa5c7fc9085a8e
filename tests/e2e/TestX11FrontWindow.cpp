#include "X11TestSupport.h"

#include "TestSupport.h"
#include "platform/DesktopEntries.h"
#include "platform/Platform.h"
#include "platform/linux/FrontWindowX11.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/XConnection.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

namespace {

QString toText(const QRect &frame)
{
    return QStringLiteral("frame %1 x %2 at (%3, %4)")
        .arg(frame.width())
        .arg(frame.height())
        .arg(frame.x())
        .arg(frame.y());
}

} // namespace

// The front window read from a real X server: what a window says about itself, application
// switches as the window manager reports them, what a poll costs while the same window stays in
// front, raising a window again, and the frame.
class TestX11FrontWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void snapshot_data();
    void snapshot();
    void applicationSwitchesAreCounted();
    void sameWindowSendsNothing_data();
    void sameWindowSendsNothing();
    void newWindowIsReadWhole();
    void entryWrittenWhileInFrontNamesIt();
    void windowsBehindAreNotFollowed();
    void chattyWindowIsAskedEachTime();
    void reusedWindowIdIsReadWhole();
    void windowClosedInBetweenGivesNoWindow();
    void raiseReturnsToTheRestorePoint();
    void appFrameSkipsSmallWindows();
    void vanishedWindowsGiveNoAnswer();
    void trustedUnderAnEwmhWindowManager();
    void trustFollowsTheWindowManager();

private:
    void writeEntry(const QString &fileName, const QByteArray &body);
    bool makeActive(const X11Test::TestWindow &window);

    // What one reading of m_front cost.
    struct Cost
    {
        quint64 roundTrips = 0;
        quint64 requests = 0;
    };
    FrontWindowInfo readCounting(Cost *cost);
    // What m_x sent from its making on: a switch is read as its event comes, before any poll.
    struct Since
    {
        explicit Since(const XConnection &x)
            : m_x(x)
            , m_roundTrips(x.roundTrips())
            , m_requests(x.requestsSent())
        { }
        Cost cost() const { return Cost { m_x.roundTrips() - m_roundTrips, m_x.requestsSent() - m_requests }; }

    private:
        const XConnection &m_x;
        quint64 m_roundTrips, m_requests;
    };
    // The test's own client, to change windows and the root as other programs would.
    void setText(quint64 window, const char *property, const char *type, const QByteArray &text);
    void setActiveWindow(quint64 window);
    void sync();
    // Lets m_x take in what the server sent it since, as after any later request of the test's:
    // events are read as they come.
    void settle();

    ScopedStorage m_storage;
    Platform m_platform;
    // A front window of the test's own, on a connection whose cost can be counted.
    std::shared_ptr<XConnection> m_x;
    std::shared_ptr<DesktopEntries> m_entries;
    std::unique_ptr<FrontWindowX11> m_front;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
};

FrontWindowInfo TestX11FrontWindow::readCounting(Cost *cost)
{
    const quint64 roundTrips = m_x->roundTrips();
    const quint64 requests = m_x->requestsSent();
    const FrontWindowInfo info = m_front->current();
    *cost = Cost { m_x->roundTrips() - roundTrips, m_x->requestsSent() - requests };
    return info;
}

void TestX11FrontWindow::setText(quint64 window, const char *property, const char *type, const QByteArray &text)
{
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), X11TestWindow::intern(m_c, property),
        X11TestWindow::intern(m_c, type), 8, uint32_t(text.size()), text.constData());
    sync();
}

void TestX11FrontWindow::setActiveWindow(quint64 window)
{
    // As a window manager does; written even when it already names that window.
    const auto value = xcb_window_t(window);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, X11TestWindow::intern(m_c, "_NET_ACTIVE_WINDOW"),
        XCB_ATOM_WINDOW, 32, 1, &value);
    sync();
}

void TestX11FrontWindow::sync()
{
    // Once this answer is in, the server has carried out everything sent before it, and every
    // later request of another client comes after it.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

void TestX11FrontWindow::settle()
{
    sync();
    // A round trip on m_x's own connection: every event the server sent it before the answer is
    // in by then, and is handled here as the event loop would have handled it.
    xcb_connection_t *const reader = m_x->connection();
    std::free(xcb_get_input_focus_reply(reader, xcb_get_input_focus(reader), nullptr));
    m_x->readEvents();
    QCoreApplication::processEvents();
}

void TestX11FrontWindow::writeEntry(const QString &fileName, const QByteArray &body)
{
    QVERIFY(X11Test::writeDesktopEntry(m_storage.root() + QStringLiteral("/data"), fileName, body));
}

bool TestX11FrontWindow::makeActive(const X11Test::TestWindow &window)
{
    if (!X11Test::activateAndWait(*m_platform.frontWindow, window.id))
        return false;
    // The window manager may say the active window more than once as it hands the focus over. Each
    // time, the reader under test reads the window again from the event loop, which would take
    // part of a case's counted work into a wait between two counts: the case starts once the
    // window manager has said nothing new for a while.
    const QDeadlineTimer bound(30 * 1000);
    quint64 seen = m_x->activeWindowChanges();
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 300 && !bound.hasExpired()) {
        QTest::qWait(20);
        m_x->readEvents();
        if (const quint64 now = m_x->activeWindowChanges(); now != seen) {
            seen = now;
            still.restart();
        }
    }
    return true;
}

void TestX11FrontWindow::initTestCase()
{
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    // Only the entries written here are installed applications for these tests.
    const QString systemFolder = m_storage.root() + QStringLiteral("/system");
    QDir().mkpath(systemFolder);
    qputenv("XDG_DATA_DIRS", systemFolder.toUtf8());
    writeEntry(QStringLiteral("zytest-editor.desktop"),
        "Name=Zy Test Editor\nStartupWMClass=ZyTestEditor\nExec=zytest-editor %F\n");
    writeEntry(QStringLiteral("zytest-chat.desktop"), "Name=Zy Test Chat\nExec=zytest-chat\n");
    writeEntry(QStringLiteral("org.example.Notes.desktop"), "Name=Notes\nExec=notes\n");
    m_platform = Platform::create();
    // Without the idle alarms, so that the events it reads are the windows' own.
    m_x = std::make_shared<XConnection>(true, nullptr, false);
    QVERIFY(m_x->isConnected());
    m_entries = std::make_shared<DesktopEntries>();
    m_front = std::make_unique<FrontWindowX11>(m_x, m_entries);
    m_c = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(m_c));
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
}

void TestX11FrontWindow::cleanupTestCase()
{
    if (m_c)
        xcb_disconnect(m_c);
    m_front.reset();
    m_x.reset();
    m_platform = Platform();
}

void TestX11FrontWindow::snapshot_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("readTitle"); // empty: absent

    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QTest::newRow("StartupWMClass") << QStringLiteral("Quarterly report") << QStringLiteral("zytest-editor")
                                    << QStringLiteral("ZyTestEditor") << QStringList()
                                    << QStringLiteral("zytest-editor") << QStringLiteral("Zy Test Editor")
                                    << QStringLiteral("Quarterly report");
    QTest::newRow("file name, any case") << QStringLiteral("General – #team ✓") << QStringLiteral("Zytest-Chat")
                                         << QStringLiteral("Zytest-chat") << QStringList()
                                         << QStringLiteral("zytest-chat") << QStringLiteral("Zy Test Chat")
                                         << QStringLiteral("General – #team ✓");
    QTest::newRow("GTK application id first")
        << QStringLiteral("Notes") << QStringLiteral("zytest-editor") << QStringLiteral("ZyTestEditor")
        << QStringList { QStringLiteral("--gtk-id"), QStringLiteral("org.example.Notes") }
        << QStringLiteral("org.example.Notes") << QStringLiteral("Notes") << QStringLiteral("Notes");
    QTest::newRow("no entry: the program")
        << QStringLiteral("Unknown") << QStringLiteral("nosuchapp") << QStringLiteral("NoSuchApp") << QStringList()
        << self << QStringLiteral("NoSuchApp") << QStringLiteral("Unknown");
    QTest::newRow("WM_NAME only") << QStringLiteral("Plain title") << QStringLiteral("zytest-editor")
                                  << QStringLiteral("ZyTestEditor") << QStringList { QStringLiteral("--no-net-name") }
                                  << QStringLiteral("zytest-editor") << QStringLiteral("Zy Test Editor")
                                  << QStringLiteral("Plain title");
    QTest::newRow("control characters") << QStringLiteral("Inbox\x1b[31m\u202E (3)\n") << QStringLiteral("zytest-chat")
                                        << QStringLiteral("x") << QStringList() << QStringLiteral("zytest-chat")
                                        << QStringLiteral("Zy Test Chat") << QStringLiteral("Inbox[31m (3)");
    QTest::newRow("empty title") << QString() << QStringLiteral("zytest-chat") << QStringLiteral("x") << QStringList()
                                 << QStringLiteral("zytest-chat") << QStringLiteral("Zy Test Chat") << QString();
}

void TestX11FrontWindow::snapshot()
{
    QFETCH(QString, title);
    QFETCH(QString, instance);
    QFETCH(QString, windowClass);
    QFETCH(QStringList, extra);
    QFETCH(QString, appId);
    QFETCH(QString, appName);
    QFETCH(QString, readTitle);

    X11Test::TestWindow window;
    QVERIFY(window.open(title, instance, windowClass, extra));
    QVERIFY(makeActive(window));

    const FrontWindowInfo info = m_platform.frontWindow->current();
    QCOMPARE(info.windowId, window.id);
    QCOMPARE(info.appId, appId);
    QCOMPARE(info.appName, appName);
    QCOMPARE(info.pid, window.pid);
    QCOMPARE(info.title, readTitle.isEmpty() ? std::nullopt : std::optional<QString>(readTitle));
    QVERIFY(!info.documentPath);
    // The poll leaves the frame out; it is read when asked for. It holds the 320 x 240 window
    // and the decorations openbox puts around it.
    QVERIFY(!info.frame);
    // Each reading gives up after a quarter second; on a loaded machine the first may.
    std::optional<QRect> frame;
    QTRY_VERIFY_WITH_TIMEOUT((frame = m_platform.frontWindow->appFrame()).has_value(), 30000);
    QVERIFY2(frame->width() >= 320 && frame->height() > 240, qPrintable(toText(*frame)));
    QVERIFY2(frame->width() < 400 && frame->height() < 320, qPrintable(toText(*frame)));

    // Pipelining changes the cost, never the answer: neither for the window read whole, nor
    // for the same window read again.
    FrontWindowX11 fresh(m_x, m_entries);
    QCOMPARE(fresh.currentOneRequestAtATime(), info);
    QCOMPARE(fresh.currentOneRequestAtATime(), info);
    QCOMPARE(fresh.current(), info);
}

void TestX11FrontWindow::applicationSwitchesAreCounted()
{
    X11Test::TestWindow editor, chat1, chat2;
    QSignalSpy opening(m_platform.frontWindow.get(), &FrontWindow::activeWindowChanged);
    QVERIFY(editor.open(QStringLiteral("Draft"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(chat1.open(QStringLiteral("Chat one"), QStringLiteral("zytest-chat"), QStringLiteral("Zytest-chat")));
    QVERIFY(chat2.open(QStringLiteral("Chat two"), QStringLiteral("zytest-chat"), QStringLiteral("Zytest-chat")));
    QVERIFY(makeActive(chat2));
    // The notices of the opening are read from the event loop: the last one names chat2.
    QTRY_VERIFY_WITH_TIMEOUT(!opening.isEmpty() && opening.constLast().at(0).value<quint64>() == chat2.id, 10000);

    QSignalSpy windows(m_platform.frontWindow.get(), &FrontWindow::activeWindowChanged);
    QSignalSpy apps(m_platform.frontWindow.get(), &FrontWindow::applicationActivated);
    // editor, chat, another chat window (no switch), editor
    QVERIFY(makeActive(editor));
    QTRY_COMPARE(windows.count(), 1);
    QVERIFY(makeActive(chat1));
    QTRY_COMPARE(windows.count(), 2);
    QVERIFY(makeActive(chat2));
    QTRY_COMPARE(windows.count(), 3);
    QVERIFY(makeActive(editor));
    QTRY_COMPARE(windows.count(), 4);
    settle();

    QCOMPARE(apps.count(), 3);
    QCOMPARE(apps.at(0).at(0).toString(), QStringLiteral("zytest-editor"));
    QCOMPARE(apps.at(1).at(0).toString(), QStringLiteral("zytest-chat"));
    QCOMPARE(apps.at(1).at(1).value<qint32>(), chat1.pid);
    QCOMPARE(apps.at(2).at(0).toString(), QStringLiteral("zytest-editor"));
    QCOMPARE(windows.at(2).at(0).value<quint64>(), chat2.id);
}

void TestX11FrontWindow::sameWindowSendsNothing_data()
{
    QTest::addColumn<bool>("netName");
    QTest::newRow("_NET_WM_NAME") << true;
    QTest::newRow("WM_NAME only") << false;
}

// While the same window stays in front with the same title a poll asks the server nothing; a new
// title, announced by its event, is read in one round trip of one request.
void TestX11FrontWindow::sameWindowSendsNothing()
{
    QFETCH(bool, netName);
    X11Test::TestWindow window;
    QVERIFY(window.open(QStringLiteral("Chapter 1"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor"),
        netName ? QStringList() : QStringList { QStringLiteral("--no-net-name") }));
    QVERIFY(makeActive(window));
    const quint64 activeAtStart = m_x->activeWindowChanges();
    Cost cost;
    const FrontWindowInfo first = readCounting(&cost);
    QCOMPARE(first.windowId, window.id);
    QCOMPARE(first.title, QStringLiteral("Chapter 1"));
    settle();

    for (int i = 0; i < 5; ++i) {
        QCOMPARE(readCounting(&cost), first);
        QCOMPARE(cost.requests, quint64(0));
    }

    if (netName)
        setText(window.id, "_NET_WM_NAME", "UTF8_STRING", "Chapter 2 – draft");
    else
        setText(window.id, "WM_NAME", "STRING", "Chapter 2");
    settle();
    const FrontWindowInfo retitled = readCounting(&cost);
    QCOMPARE(retitled.title, netName ? QStringLiteral("Chapter 2 – draft") : QStringLiteral("Chapter 2"));
    QCOMPARE(cost.roundTrips, quint64(1));
    QCOMPARE(cost.requests, quint64(1));
    QCOMPARE(retitled.windowId, window.id);
    QCOMPARE(retitled.appId, QStringLiteral("zytest-editor"));
    QCOMPARE(retitled.appName, QStringLiteral("Zy Test Editor"));
    QCOMPARE(retitled.pid, window.pid);
    QCOMPARE(readCounting(&cost), retitled);
    QCOMPARE(cost.requests, quint64(0));

    if (netName) {
        // WM_NAME does not name a window that has _NET_WM_NAME: its change asks for nothing,
        // until _NET_WM_NAME goes and it is read after all.
        setText(window.id, "WM_NAME", "STRING", "Legacy");
        settle();
        QCOMPARE(readCounting(&cost), retitled);
        QCOMPARE(cost.requests, quint64(0));
        xcb_delete_property(m_c, xcb_window_t(window.id), X11TestWindow::intern(m_c, "_NET_WM_NAME"));
        settle();
        const quint64 activeChanges = m_x->activeWindowChanges();
        QCOMPARE(readCounting(&cost).title, QStringLiteral("Legacy"));
        QVERIFY2(cost.roundTrips == 2,
            qPrintable(QStringLiteral("%1 round trips; the active window was said %2 times since the case began")
                    .arg(cost.roundTrips)
                    .arg(activeChanges - activeAtStart)));
    } else {
        // A _NET_WM_NAME that comes later takes over.
        setText(window.id, "_NET_WM_NAME", "UTF8_STRING", "Chapter 3");
        settle();
        QCOMPARE(readCounting(&cost).title, QStringLiteral("Chapter 3"));
        QCOMPARE(cost.requests, quint64(1));
    }
}

// Another window in front is read whole, in two round trips (the active window, then the window);
// going back to the first one reads it whole again.
void TestX11FrontWindow::newWindowIsReadWhole()
{
    X11Test::TestWindow editor, chat;
    QVERIFY(editor.open(QStringLiteral("Draft"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(chat.open(QStringLiteral("General"), QStringLiteral("zytest-chat"), QStringLiteral("Zytest-chat")));
    QVERIFY(makeActive(editor));
    Cost cost;
    QCOMPARE(readCounting(&cost).appId, QStringLiteral("zytest-editor"));

    const auto expectChat = [&](const FrontWindowInfo &info) {
        QCOMPARE(info.windowId, chat.id);
        QCOMPARE(info.appId, QStringLiteral("zytest-chat"));
        QCOMPARE(info.appName, QStringLiteral("Zy Test Chat"));
        QCOMPARE(info.pid, chat.pid);
        QCOMPARE(info.title, QStringLiteral("General"));
    };
    settle();
    const Since toChat(*m_x);
    QVERIFY(X11Test::activate(chat.id));
    settle();
    const FrontWindowInfo switched = readCounting(&cost);
    expectChat(switched);
    QCOMPARE(toChat.cost().roundTrips, quint64(2));
    settle();
    expectChat(readCounting(&cost));
    QCOMPARE(cost.requests, quint64(0));

    const Since toEditor(*m_x);
    QVERIFY(X11Test::activate(editor.id));
    settle();
    const FrontWindowInfo back = readCounting(&cost);
    QCOMPARE(back.windowId, editor.id);
    QCOMPARE(back.appId, QStringLiteral("zytest-editor"));
    QCOMPARE(back.pid, editor.pid);
    QCOMPARE(back.title, QStringLiteral("Draft"));
    QCOMPARE(toEditor.cost().roundTrips, quint64(2));
}

// An application whose desktop entry is written as its window opens (an installer, a launcher's
// integration) is named by the entry while its window stays in front, through the real reader.
void TestX11FrontWindow::entryWrittenWhileInFrontNamesIt()
{
    X11Test::TestWindow late;
    QVERIFY(late.open(QStringLiteral("Discord"), QStringLiteral("zytestlate"), QStringLiteral("ZyTestLate")));
    QVERIFY(makeActive(late));
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const FrontWindowInfo before = m_front->current();
    QCOMPARE(before.windowId, late.id);
    QCOMPARE(before.appId, self);

    writeEntry(QStringLiteral("zytest-late.desktop"), "Name=Late Chat\nStartupWMClass=ZyTestLate\nExec=zytest-late\n");
    // The entry goes again at the end, and the reading of that is waited for here: left to land
    // later, it would have the next case's window read whole in the middle of its counting.
    const auto removeEntry = qScopeGuard([this, self] {
        QFile::remove(m_storage.root() + QStringLiteral("/data/applications/zytest-late.desktop"));
        QTRY_COMPARE_WITH_TIMEOUT(m_front->current().appId, self, 30000);
    });
    // The reader takes the entry in once the folder has been quiet a moment; a loaded machine may
    // take longer.
    QTRY_COMPARE_WITH_TIMEOUT(m_front->current().appId, QStringLiteral("zytest-late"), 30000);
    const FrontWindowInfo after = m_front->current();
    QCOMPARE(after.windowId, late.id);
    QCOMPARE(after.appName, QStringLiteral("Late Chat"));
    QCOMPARE(after.title, QStringLiteral("Discord"));
}

// A window that is no longer in front is no longer followed: its changes do not reach Zy. One
// that another facility watches for its end still announces it.
void TestX11FrontWindow::windowsBehindAreNotFollowed()
{
    X11Test::TestWindow editor, chat;
    QVERIFY(editor.open(QStringLiteral("Draft"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(chat.open(QStringLiteral("General"), QStringLiteral("zytest-chat"), QStringLiteral("Zytest-chat")));
    QVERIFY(makeActive(editor));
    m_x->watchDestroy(xcb_window_t(editor.id));
    QCOMPARE(m_front->current().windowId, editor.id);
    QVERIFY(m_x->notesOfWindow(xcb_window_t(editor.id)));
    QVERIFY(X11Test::activate(chat.id));
    settle();
    QCOMPARE(m_front->current().windowId, chat.id);
    QVERIFY(!m_x->notesOfWindow(xcb_window_t(editor.id)));

    settle();
    const quint64 events = m_x->eventsRead();
    for (int i = 0; i < 10; ++i)
        setText(editor.id, "_NET_WM_NAME", "UTF8_STRING", "Draft " + QByteArray::number(i));
    settle();
    QCOMPARE(m_x->eventsRead(), events);
    setText(chat.id, "_NET_WM_NAME", "UTF8_STRING", "Random");
    QTRY_COMPARE(m_front->current().title, QStringLiteral("Random"));

    QSignalSpy destroyed(m_x.get(), &XConnection::windowDestroyed);
    xcb_destroy_window(m_c, xcb_window_t(editor.id));
    sync();
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(destroyed.at(0).at(0).value<quint32>(), quint32(editor.id));
}

// A window that changes a property many times a second (as some programs do with their user
// time on every key press) is no longer followed; its title is asked for at each poll instead,
// until another window comes in front.
void TestX11FrontWindow::chattyWindowIsAskedEachTime()
{
    X11Test::TestWindow busy, other;
    QVERIFY(busy.open(QStringLiteral("Typing"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(other.open(QStringLiteral("General"), QStringLiteral("zytest-chat"), QStringLiteral("Zytest-chat")));
    QVERIFY(makeActive(busy));
    QCOMPARE(m_front->current().windowId, busy.id);
    const auto window = xcb_window_t(busy.id);
    const xcb_atom_t userTime = X11TestWindow::intern(m_c, "_NET_WM_USER_TIME");
    quint32 time = 0;
    const auto touch = [&] {
        ++time;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, userTime, XCB_ATOM_CARDINAL, 32, 1, &time);
        xcb_flush(m_c);
    };
    // A short burst is no reason: only second after second of it.
    for (int i = 0; i < 10; ++i)
        touch();
    settle();
    QVERIFY(m_x->notesOfWindow(window) && !m_x->notesOfWindow(window)->chatty);

    // A few changes at each tick: a loaded machine may make the ticks few, and still each second
    // brings plenty of them.
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        for (int i = 0; i < 5; ++i)
            touch();
    });
    QElapsedTimer chatting;
    chatting.start();
    ticking.start(50);
    QTRY_VERIFY_WITH_TIMEOUT(m_x->notesOfWindow(window) && m_x->notesOfWindow(window)->chatty, 30000);
    // More than two seconds of it.
    QVERIFY2(chatting.elapsed() >= 2000, qPrintable(QString::number(chatting.elapsed()) + QStringLiteral(" ms")));
    settle();
    // Its property events have stopped coming, while it goes on: changes made after this are
    // done by the server before settle() asks m_x's connection for an answer.
    const quint64 events = m_x->eventsRead();
    const quint32 changes = time;
    QTRY_VERIFY(time >= changes + 10);
    settle();
    QCOMPARE(m_x->eventsRead(), events);

    Cost cost;
    setText(window, "_NET_WM_NAME", "UTF8_STRING", "Typing more");
    FrontWindowInfo info = readCounting(&cost);
    QCOMPARE(info.windowId, busy.id);
    QCOMPARE(info.title, QStringLiteral("Typing more"));
    QCOMPARE(info.appId, QStringLiteral("zytest-editor"));
    QCOMPARE(cost.roundTrips, quint64(1));
    QCOMPARE(cost.requests, quint64(1));
    QCOMPARE(readCounting(&cost), info);
    QCOMPARE(cost.requests, quint64(1));
    ticking.stop();

    // Back in front after another window, it is followed again.
    QVERIFY(X11Test::activate(other.id));
    QTRY_COMPARE(m_front->current().windowId, other.id);
    QVERIFY(X11Test::activate(busy.id));
    QTRY_COMPARE(m_front->current().windowId, busy.id);
    settle();
    QVERIFY(m_x->notesOfWindow(window) && !m_x->notesOfWindow(window)->chatty);
    QCOMPARE(readCounting(&cost), info);
    QCOMPARE(cost.requests, quint64(0));
}

// A window id is used again once its window is gone. The active window is set anew then, even
// to the same id, and what was known about the old window no longer holds.
void TestX11FrontWindow::reusedWindowIdIsReadWhole()
{
    X11Test::TestWindow window, other;
    QVERIFY(window.open(QStringLiteral("Draft"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(other.open(QStringLiteral("Chat"), QStringLiteral("zytest-chat"), QStringLiteral("Zytest-chat")));
    QVERIFY(makeActive(window));
    Cost cost;
    QCOMPARE(readCounting(&cost).appId, QStringLiteral("zytest-editor"));

    // The same id now shows another program's window: its class and pid are another's.
    const QByteArray chatClass("zytest-chat\0Zytest-chat\0", 24);
    setText(window.id, "WM_CLASS", "STRING", chatClass);
    const auto otherPid = quint32(other.pid);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, xcb_window_t(window.id), X11TestWindow::intern(m_c, "_NET_WM_PID"),
        XCB_ATOM_CARDINAL, 32, 1, &otherPid);
    settle();
    const Since reused(*m_x);
    setActiveWindow(window.id);
    settle();

    const FrontWindowInfo info = readCounting(&cost);
    QCOMPARE(info.windowId, window.id);
    QCOMPARE(info.appId, QStringLiteral("zytest-chat"));
    QCOMPARE(info.pid, other.pid);
    QCOMPARE(reused.cost().roundTrips, quint64(2));
}

// The active-window property may go on naming a window that is gone; read again, the known
// window gives no window at all. A window in front that is unmapped is read afresh.
void TestX11FrontWindow::windowClosedInBetweenGivesNoWindow()
{
    X11Test::TestWindow real;
    QVERIFY(real.open(QStringLiteral("Draft"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(makeActive(real));

    // Left alone by the window manager, so that only this test maps and unmaps it.
    const xcb_window_t window = xcb_generate_id(m_c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(m_c, window);
    setText(window, "_NET_WM_NAME", "UTF8_STRING", "Short-lived");
    setActiveWindow(window);
    settle();
    Cost cost;
    const FrontWindowInfo before = readCounting(&cost);
    QCOMPARE(before.windowId, quint64(window));
    QCOMPARE(before.title, QStringLiteral("Short-lived"));
    settle();
    QCOMPARE(readCounting(&cost), before);
    QCOMPARE(cost.requests, quint64(0));

    xcb_unmap_window(m_c, window);
    settle();
    QCOMPARE(readCounting(&cost), before);
    QCOMPARE(cost.roundTrips, quint64(2));
    settle();
    QCOMPARE(readCounting(&cost), before);
    QCOMPARE(cost.requests, quint64(0));

    xcb_destroy_window(m_c, window);
    settle();
    QCOMPARE(readCounting(&cost), FrontWindowInfo());
    // Known to be gone until the active window changes.
    QCOMPARE(readCounting(&cost), FrontWindowInfo());
    QCOMPARE(cost.requests, quint64(0));

    setActiveWindow(real.id);
    settle();
    QCOMPARE(readCounting(&cost).windowId, real.id);
}

void TestX11FrontWindow::raiseReturnsToTheRestorePoint()
{
    X11Test::TestWindow work, distraction;
    QVERIFY(work.open(QStringLiteral("Thesis.tex"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
    QVERIFY(distraction.open(QStringLiteral("Feed"), QStringLiteral("zytest-chat"), QStringLiteral("Zytest-chat")));
    QVERIFY(makeActive(work));
    const FrontWindowInfo restorePoint = m_platform.frontWindow->current();
    QVERIFY(makeActive(distraction));

    // The window still exists but no longer belongs to that pid: refused.
    QVERIFY(!m_platform.frontWindow->raise(restorePoint.windowId, distraction.pid));
    QVERIFY(!m_platform.frontWindow->raise(0));
    QTest::qWait(200);
    QCOMPARE(m_platform.frontWindow->current().windowId, distraction.id);

    QVERIFY(m_platform.frontWindow->raise(restorePoint.windowId, restorePoint.pid));
    QTRY_COMPARE(m_platform.frontWindow->current().windowId, work.id);
    // The work window is on top of the stack again.
    QTRY_COMPARE(m_platform.frontWindow->clientList().constLast(), work.id);

    // By application, when there is no window to go back to.
    QVERIFY(m_platform.frontWindow->activateApp(QStringLiteral("zytest-chat"), distraction.pid));
    QTRY_COMPARE(m_platform.frontWindow->current().windowId, distraction.id);
    QVERIFY(!m_platform.frontWindow->activateApp(QStringLiteral("zytest-editor"), distraction.pid));
}

void TestX11FrontWindow::appFrameSkipsSmallWindows()
{
    X11Test::TestWindow window;
    QVERIFY(window.open(QStringLiteral("Canvas"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor"),
        { QStringLiteral("--size"), QStringLiteral("500x300"), QStringLiteral("--palette") }));
    QVERIFY(window.paletteId != 0);
    QVERIFY(makeActive(window));
    // The 70-wide palette of the same process is on top, yet too narrow to count.
    QVERIFY(X11Test::xdotool({ QStringLiteral("windowraise"), QString::number(window.paletteId) }));
    QTRY_COMPARE(m_platform.frontWindow->clientList().constLast(), window.paletteId);

    QCOMPARE(m_platform.frontWindow->current().windowId, window.id);
    // Each reading gives up after a quarter second; on a loaded machine the first may.
    std::optional<QRect> frame;
    QTRY_VERIFY_WITH_TIMEOUT((frame = m_platform.frontWindow->appFrame()).has_value(), 30000);
    // The 500 x 300 window below it, with its decorations.
    QVERIFY2(frame->width() >= 500 && frame->width() < 580, qPrintable(toText(*frame)));
    QVERIFY2(frame->height() > 300 && frame->height() < 380, qPrintable(toText(*frame)));
}

void TestX11FrontWindow::vanishedWindowsGiveNoAnswer()
{
    quint64 gone = 0;
    {
        X11Test::TestWindow window;
        QVERIFY(window.open(QStringLiteral("Short-lived"), QStringLiteral("zytest-chat"), QStringLiteral("x")));
        QVERIFY(makeActive(window));
        gone = window.id;
    }
    // The program was killed: its window id now names nothing, and every read of it is an X error.
    QTRY_VERIFY(!m_platform.frontWindow->clientList().contains(gone));
    QVERIFY(!m_platform.frontWindow->raise(gone));
    QVERIFY(!m_platform.frontWindow->raise(0x7ffffff0));
    // The window manager may leave the active-window property naming the dead window.
    QCOMPARE(m_platform.frontWindow->current(), FrontWindowInfo());
    QVERIFY(!m_platform.frontWindow->appFrame());
    QVERIFY(m_platform.trust->isTrusted()); // the connection survived all of it
}

void TestX11FrontWindow::trustedUnderAnEwmhWindowManager()
{
    QVERIFY(m_platform.trust->isTrusted());
    QCOMPARE(m_platform.trust->reason(), QString());
}

// The answer is kept between questions and follows the desktop by its events alone: a stand-in
// window manager takes over the root's check property, goes away without clearing it, and the
// real one is named again.
void TestX11FrontWindow::trustFollowsTheWindowManager()
{
    QVERIFY(m_platform.trust->isTrusted());
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t check = X11TestWindow::intern(c, "_NET_SUPPORTING_WM_CHECK");
    xcb_get_property_reply_t *reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    QVERIFY(reply && xcb_get_property_value_length(reply) == 4);
    const xcb_window_t original = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
    std::free(reply);
    const auto name = [&](xcb_window_t on, xcb_window_t named) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32, 1, &named);
        xcb_flush(c);
    };

    const xcb_window_t standIn = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, standIn, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    // Named by the root before it names itself: not a window manager yet.
    name(root, standIn);
    QTRY_VERIFY(!m_platform.trust->isTrusted());
    QCOMPARE(m_platform.trust->reason(), QString::fromUtf8(LinuxSession::noWindowManagerReason));
    name(standIn, standIn);
    name(root, standIn);
    QTRY_VERIFY(m_platform.trust->isTrusted());

    // It ends without a word; the root still names its window.
    xcb_destroy_window(c, standIn);
    xcb_flush(c);
    QTRY_VERIFY(!m_platform.trust->isTrusted());

    name(root, original);
    QTRY_VERIFY(m_platform.trust->isTrusted());
    QCOMPARE(m_platform.trust->reason(), QString());
    xcb_disconnect(c);
}

ZY_X11_TEST_MAIN(TestX11FrontWindow)
#include "TestX11FrontWindow.moc"
