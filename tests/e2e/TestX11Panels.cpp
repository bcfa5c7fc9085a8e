// The real Zy on an X server with openbox: a session started by a link in an editor, a drift to a
// distracting window whose desktop entry appears as it comes to the front, and the drift
// escalating. The "hmm." bubble's window and then the
// intervention card's window appear at the top right, the distracting window keeps the keyboard,
// and both panels are on every workspace, above everything and out of the taskbar. "BACK TO WORK"
// closes the card and gives the editor the keyboard again, clicked or answered by key.

#include "BuildDir.h"
#include "X11TestSupport.h"
#include "X11WidgetMain.h"

#include "panels/FloatingPanel.h"
#include "platform/PanelWindows.h"
#include "storage/SettingsStore.h"
#include "storage/SettingsTypes.h"
#include "storage/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");

// What another program prints for one command; empty when it failed.
QString output(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

// The test's own connection to the display, for the questions asked over and over while a test
// waits: each costs a round trip here, where a tool started for it costs a whole process.
xcb_connection_t *display()
{
    static xcb_connection_t *const connection = xcb_connect(nullptr, nullptr);
    return connection;
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(display())).data->root;
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(display(), xcb_intern_atom(display(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// The property's bytes; empty when the window or the property is missing.
QByteArray property(xcb_window_t window, xcb_atom_t name)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        display(), xcb_get_property(display(), 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    QByteArray bytes;
    if (reply)
        bytes = QByteArray(
            static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

quint32 cardinal(xcb_window_t window, xcb_atom_t name)
{
    const QByteArray bytes = property(window, name);
    quint32 value = 0;
    if (bytes.size() >= qsizetype(sizeof value))
        std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

bool viewable(quint64 window)
{
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        display(), xcb_get_window_attributes(display(), xcb_window_t(window)), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return shown;
}

// The first shown window under `parent`, at any depth, whose name matches.
quint64 shownWindowUnder(xcb_window_t parent, const QRegularExpression &name, xcb_atom_t netName)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(display(), xcb_query_tree(display(), parent), nullptr);
    if (!tree)
        return 0;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    quint64 found = 0;
    for (int i = 0; i < count && !found; ++i) {
        const xcb_window_t child = children[i];
        if (viewable(child)
            && (name.match(QString::fromUtf8(property(child, netName))).hasMatch()
                || name.match(QString::fromUtf8(property(child, XCB_ATOM_WM_NAME))).hasMatch()))
            found = child;
        else
            found = shownWindowUnder(child, name, netName);
    }
    std::free(tree);
    return found;
}

// The shown window called `name`; 0 while there is none. Qt writes the title alone as WM_NAME
// and follows it with the program's name in _NET_WM_NAME ("Hint — ZU!"): either reading will do.
quint64 shownWindow(const QString &name)
{
    static const xcb_atom_t netName = atom("_NET_WM_NAME");
    const QRegularExpression pattern(QLatin1Char('^') + name + QStringLiteral("( .+ ZU!)?$"));
    return shownWindowUnder(rootWindow(), pattern, netName);
}

// The processor time a process has used, in the kernel's ticks.
qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // After the name in parentheses: state is the first field, utime the 12th, stime the 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// What the X server tells of the windows shown since the test began to listen, on its
// connection's queue: a window up only a moment is seen even when a loaded machine has the test
// look too late for it to be up still. The root's children are what is mapped there: a window
// the window manager takes is put in a frame of its own (the window leaving the root is told),
// which is mapped as the window shows; a window it does not take is mapped there itself.
struct ShownWindows
{
    QHash<xcb_window_t, xcb_window_t> frameOf;
    QList<xcb_window_t> shown;
    // Those before it were looked at by an earlier wait, which ended when it found its window.
    qsizetype looked = 0;
};

ShownWindows &shownWindows()
{
    static ShownWindows windows;
    return windows;
}

void listenForShownWindows()
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display(), rootWindow(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(display());
}

void readShownWindows()
{
    ShownWindows &windows = shownWindows();
    while (xcb_generic_event_t *event = xcb_poll_for_event(display())) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY) {
            const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            windows.frameOf.insert(reparent->window, reparent->parent);
        } else if (type == XCB_MAP_NOTIFY) {
            const xcb_window_t mapped = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
            windows.shown.append(mapped);
            for (auto it = windows.frameOf.cbegin(); it != windows.frameOf.cend(); ++it) {
                if (it.value() == mapped)
                    windows.shown.append(it.key());
            }
        }
        std::free(event);
    }
}

// The window called `name` that is shown, or was shown since the last wait found its window
// and is still there (hidden or not); 0 while there is none.
quint64 waitForWindow(const QString &name, int timeoutMs)
{
    static const xcb_atom_t netName = atom("_NET_WM_NAME");
    const QRegularExpression pattern(QLatin1Char('^') + name + QStringLiteral("( .+ ZU!)?$"));
    ShownWindows &windows = shownWindows();
    const auto found = [&windows](quint64 window) {
        readShownWindows();
        windows.looked = windows.shown.size();
        return window;
    };
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (const quint64 window = shownWindow(name))
            return found(window);
        readShownWindows();
        for (qsizetype i = windows.looked; i < windows.shown.size(); ++i) {
            const xcb_window_t window = windows.shown.at(i);
            if (pattern.match(QString::fromUtf8(property(window, netName))).hasMatch()
                || pattern.match(QString::fromUtf8(property(window, XCB_ATOM_WM_NAME))).hasMatch())
                return found(window);
        }
        QTest::qWait(50);
    }
    return 0;
}

quint64 activeWindow()
{
    static const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    return cardinal(rootWindow(), active);
}

// The window's outer rectangle on the screen; empty when there is no such window.
QRect geometry(quint64 window)
{
    xcb_get_geometry_reply_t *size
        = xcb_get_geometry_reply(display(), xcb_get_geometry(display(), xcb_window_t(window)), nullptr);
    xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
        display(), xcb_translate_coordinates(display(), xcb_window_t(window), rootWindow(), 0, 0), nullptr);
    const QRect rectangle = size && at ? QRect(at->dst_x, at->dst_y, size->width, size->height) : QRect();
    std::free(size);
    std::free(at);
    return rectangle;
}

// Waits until the window manager has handled every request that reached the server before this
// call: it handles them in order, so once it has changed the number of workspaces as asked
// here, all of them are done. The number goes up by one and back at the next call.
bool windowManagerCaughtUp()
{
    static const xcb_atom_t number = atom("_NET_NUMBER_OF_DESKTOPS");
    const auto desktops = [] { return int(cardinal(rootWindow(), number)); };
    static int extra = 1;
    const int now = desktops();
    if (now <= 0)
        return false;
    const int wanted = now + extra;
    extra = -extra;
    if (!X11Test::xdotool({ QStringLiteral("set_num_desktops"), QString::number(wanted) }))
        return false;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (desktops() == wanted)
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

class TestX11Panels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
        if (!QFileInfo(program).isExecutable())
            QSKIP("zy is not built");
    }

    void driftShowsTheBubbleThenTheCardWithoutTakingTheKeyboard()
    {
        QTemporaryDir home;
        const auto path = [&home](const QString &name) { return home.filePath(name); };
        QDir().mkpath(path(QStringLiteral("run")));
        QFile::setPermissions(
            path(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        {
            QDir().mkpath(path(QStringLiteral("config/Zy")));
            UserDefaults defaults(path(QStringLiteral("config/Zy/settings.json")));
            SettingsStore settings(defaults);
            settings.setHasOnboarded(true);
            settings.setStoredAllowAutomation(true);
            // A short road to the card: a hint after about four seconds, the card after eight,
            // and the firmer card eight seconds after it, time enough to answer it by key.
            settings.setNagIntensity(1.0);
            settings.setSuspiciousDelay(1.0);
            settings.setInterventionDelay(16.0);
            AppRuleList distracting = settings.distractingApps();
            distracting.append(AppRule { QStringLiteral("zytest-distract"), QStringLiteral("Zy Test Distract") });
            settings.setDistractingApps(distracting);
        }

        // The session starts in the editor; "Back to work" must bring it back to the front.
        X11Test::TestWindow editor;
        QVERIFY(editor.open(
            QStringLiteral("intro.md - Editor"), QStringLiteral("zytest-editor"), QStringLiteral("ZyTestEditor")));
        X11Test::TestWindow distraction;
        QVERIFY(distraction.open(
            QStringLiteral("Feed"), QStringLiteral("zytest-distract"), QStringLiteral("ZyTestDistract")));
        QVERIFY(X11Test::activate(editor.id));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), editor.id, 30000);

        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        environment.insert(
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/zy-no-bus"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));

        listenForShownWindows();
        QProcess zy;
        zy.setProcessEnvironment(environment);
        zy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zy.start(program, { QStringLiteral("zy://start?task=Write%20intro&minutes=25") });
        QVERIFY(zy.waitForStarted());
        const auto stop = qScopeGuard([&zy] {
            zy.terminate();
            if (!zy.waitForFinished(10000)) {
                zy.kill();
                zy.waitForFinished();
            }
        });

        // The session's first look sees the editor; then the user drifts to the feed. Zy takes its
        // single-instance lock early in the start that also opens the link's session; a couple of
        // heartbeats after it the editor is where "Back to work" returns to.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("data/Zy/zy.lock"))), 20000);
        // The rest of the start may take a loaded machine many seconds: it is over once zy stops
        // using the processor, and the heartbeats come on time from then on.
        qint64 ticks = 0;
        QVERIFY(X11Test::waitUntilStill([&zy] { return processorTicks(zy.processId()); }, &ticks, 500, 60000));
        QTest::qWait(2000);
        QCOMPARE(activeWindow(), editor.id);
        // The distraction is an application of its own, known by its desktop entry, which is
        // written as its window comes to the front (as an installer or a launcher's integration
        // does when the program first starts): the window in front is named anew once Zy reads it.
        QVERIFY(X11Test::writeDesktopEntry(path(QStringLiteral("data")), QStringLiteral("zytest-distract.desktop"),
            "Name=Zy Test Distract\nExec=true\nStartupWMClass=ZyTestDistract\n"));
        QVERIFY(X11Test::activate(distraction.id));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), distraction.id, 30000);

        // Read while each is up: a window manager drops a window's states once it is hidden.
        // Openbox keeps no sticky state: for it a window on desktop 0xFFFFFFFF is on all of them.
        const bool sticky
            = output(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED") })
                  .contains(QLatin1String("_NET_WM_STATE_STICKY"));
        // All three properties in one reading, so a window up only a moment is read while up.
        const auto hintsOf = [](quint64 window) {
            return output(QStringLiteral("xprop"),
                { QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE"),
                    QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_DESKTOP") });
        };
        const auto checkHints = [sticky](const QString &said) {
            QVERIFY2(said.contains(QLatin1String("_NET_WM_STATE_ABOVE")), qPrintable(said));
            if (sticky)
                QVERIFY2(said.contains(QLatin1String("_NET_WM_STATE_STICKY")), qPrintable(said));
            QVERIFY2(said.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(said));
            QVERIFY2(said.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")), qPrintable(said));
            QVERIFY2(said.contains(QLatin1String("_NET_WM_WINDOW_TYPE_NOTIFICATION")), qPrintable(said));
            QVERIFY2(said.contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295")), qPrintable(said));
        };

        // The drift comes to a bubble in about half a minute, and to the card after it; a
        // loaded machine's heartbeats may come late.
        const quint64 hint = waitForWindow(QStringLiteral("Hint"), 120000);
        QVERIFY2(hint != 0, "the hint bubble never showed");
        // The bubble is up under three seconds: on a loaded machine it may be gone before it is
        // read, and a window gone has no states left to check (the card's are checked below).
        const QString hintSaid = hintsOf(hint);
        if (viewable(hint) || hintSaid.contains(QLatin1String("_NET_WM_STATE_ABOVE")))
            checkHints(hintSaid);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(activeWindow(), distraction.id);
        const quint64 card = waitForWindow(QStringLiteral("Intervention"), 120000);
        QVERIFY2(card != 0, "the intervention card never showed");
        // Where the card stops, once its slide (if any) and the window manager are done with it.
        QRect frame;
        QVERIFY2(X11Test::waitUntilStill([card] { return geometry(card); }, &frame),
            qPrintable(QStringLiteral("the card never stayed put: last at %1, %2").arg(frame.x()).arg(frame.y())));
        QCOMPARE(activeWindow(), distraction.id);

        const QRect screen(0, 0, 1280, 1024);
        checkHints(hintsOf(card));
        if (QTest::currentTestFailed())
            return;

        // The card hangs in the top-right corner: 14 from the right edge, 12 from the top.
        QVERIFY2(frame.width() > 0, "the card has no size");
        QCOMPARE(frame.right() + 1, screen.right() + 1 - 14);
        QCOMPARE(frame.top(), 12);

        // "BACK TO WORK" is the card's wide button, above the row of links at its foot (18 of
        // margin, the row and its 11 of room, then half the button's 38): a click there closes
        // the card, and the card never took the keyboard on its way.
        const QPoint button(frame.center().x(), frame.bottom() - 64);
        QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove"), QString::number(button.x()),
            QString::number(button.y()), QStringLiteral("click"), QStringLiteral("1") }));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(card), 30000);
        // The user is back where the session started, not left in the feed.
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), editor.id, 30000);

        // Caught again, the card is answered from the keyboard alone: the card key gives it the
        // keyboard, its first button "BACK TO WORK" focused, and Return presses it. The card
        // closing with the keyboard leaves it where the answer takes the user: the editor.
        QVERIFY(X11Test::activate(distraction.id));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), distraction.id, 30000);
        const quint64 again = waitForWindow(QStringLiteral("Intervention"), 40000);
        QVERIFY2(again != 0, "the intervention card never came back");
        QCOMPARE(activeWindow(), distraction.id);
        // The key is held from the moment the card is up, which the window's mapping does not
        // prove: the key is pressed until the card has the keyboard.
        QDeadlineTimer reach(20000);
        while (activeWindow() != again && !reach.hasExpired()) {
            QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+z") }));
            for (QDeadlineTimer press(1000); !press.hasExpired() && activeWindow() != again;)
                QTest::qWait(50);
        }
        QCOMPARE(activeWindow(), again);
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(again), 30000);
        QVERIFY(windowManagerCaughtUp());
        QCOMPARE(activeWindow(), editor.id);
    }

    // Quick capture and the popover take the keyboard when shown and, closed while they have it,
    // give it back to the window that had it; a card shown meanwhile takes nothing.
    void keyablePanelsTakeTheKeyboardAndGiveItBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("quick capture") << int(PanelWindows::Kind::capture);
        QTest::newRow("popover") << int(PanelWindows::Kind::popover);
    }

    void keyablePanelsTakeTheKeyboardAndGiveItBack()
    {
        QFETCH(int, kind);
        std::unique_ptr<PanelWindows> windows = PanelWindows::create();
        FloatingPanel::setWindows(windows.get());
        const auto unset = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });

        X11Test::TestWindow work;
        QVERIFY(work.open(QStringLiteral("Work"), QStringLiteral("zytest-work"), QStringLiteral("ZyTestWork")));
        QVERIFY(X11Test::activate(work.id));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), work.id, 30000);

        auto *root = new QWidget;
        root->setFixedSize(300, 80);
        FloatingPanel panel(root, FloatingPanel::Placement::upperThird(), true, PanelWindows::Kind(kind));
        panel.setReduceMotion(true);
        panel.present(true);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(panel.winId()), 30000);

        auto *cardRoot = new QWidget;
        cardRoot->setFixedSize(200, 80);
        FloatingPanel card(cardRoot, FloatingPanel::Placement::topRight(), true, PanelWindows::Kind::card);
        card.present(false);
        QTest::qWait(300);
        QCOMPARE(activeWindow(), quint64(panel.winId()));

        panel.dismiss();
        QTRY_VERIFY(!panel.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), work.id, 30000);
    }
};

// Qt draws on the test's X display: the keyboard test shows panels of its own.
ZY_X11_WIDGET_TEST_MAIN(TestX11Panels, qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zy-no-bus"))
#include "TestX11Panels.moc"
