/*
 * Exercises FloatingPanel in two ways: table-driven checks of its static geometry functions, and
 * live tests that present, dismiss and resize real windows. Each _data slot fills a table of
 * hand-worked rectangles, and its partner slot feeds the rows to the function under test. The live
 * tests build a panel around a root widget, drive it through present() and dismiss(), then check
 * geometry, opacity and state, either at once or after letting the event loop run. Tests that
 * depend on the compositor, the active window or how a window is dressed install a fake desktop
 * first, and a scope guard removes it again. Reduced motion is switched on where a test needs the
 * panel at its final frame without waiting for a slide.
 */
#include "companion/views/PanelChrome.h"
#include "panels/FloatingPanel.h"
#include "platform/fake/FakePanelWindows.h"
#include "MetaTypes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

using Placement = FloatingPanel::Placement;

namespace {

// Installs the desktop's fake for one test, whatever way the test ends.
struct UsingWindows
{
    // The installed pointer is static to FloatingPanel, so it outlasts one test. Declare the fake
    // before this guard: locals are destroyed in reverse order, so the pointer is then cleared
    // while the fake still exists.
    explicit UsingWindows(PanelWindows *windows) { FloatingPanel::setWindows(windows); }
    ~UsingWindows() { FloatingPanel::setWindows(nullptr); }
};

// Builds a root whose size is fixed, so the panel's expected size is known exactly. It has no
// parent here; the tests hand it to a panel and never delete it themselves.
QWidget *fixedRoot(int width, int height)
{
    auto *root = new QWidget;
    root->setFixedSize(width, height);
    return root;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test of its own: it runs before the slot it is named after, which then runs once per row.
class TestFloatingPanel : public QObject
{
    Q_OBJECT

private slots:
    void frameFor_data();
    void frameFor();
    void placesUnderTheAnchorOnItsScreen();
    void withoutAnAnchorNearTheTopRight();
    void presentFadesInAndDismissFadesOut();
    void presentDuringTheFadeOutKeepsItUp();
    void dismissOnlyOnce();
    void presentWhenShownOnlyMoves();
    void followsItsRootsSize();
    void tellsWhenItIsNoLongerActive();

    void slideStart_data();
    void slideStart();
    void screenIndexFor_data();
    void screenIndexFor();
    void slidesInFromItsStartFrame();
    void presentWhileSlidingStartsTheSlideAgain();
    void presentDuringTheFadeOutSlidesInAgain();
    void reducedMotionAppearsInPlace();
    void refits_data();
    void refits();
    void refitsAreCoalesced();
    void withoutACompositorNothingFades();
    void theWindowFollowsTheCompositor();
    void aRootLaidOutAgainIsMeasuredAtOnce();
    void dressedBeforeEveryMap();
    void handsTheKeyboardBack();
    void aNonKeyablePanelNeverTakesTheKeyboard();
    void aClickTakesTheKeyboard();
};

void TestFloatingPanel::frameFor_data()
{
    // Column names and types must match the QFETCH lines in frameFor() exactly, and every row must
    // stream its values in this order. A mismatch shows up only when the test runs, not when it is
    // compiled.
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<std::optional<QRect>>("anchor");
    QTest::addColumn<QRect>("expected");

    // A 1440-wide screen with a 24-pixel top bar.
    const QRect screen(0, 24, 1440, 851);
    const QRect full(0, 0, 1440, 875);
    // A typed empty optional is needed because the row stream checks the value's type against the
    // column; a bare std::nullopt would not match std::optional<QRect>.
    const std::optional<QRect> none;

    // The panel is centred under the item and hangs 6 below it: x is 1200 + 15 - 170 = 1045 and y
    // is 0 + 22 + 6 = 28.
    QTest::newRow("under the item") << Placement::statusItem() << QSize(340, 500) << screen
                                    << std::optional<QRect>(QRect(1200, 0, 30, 22)) << QRect(1045, 28, 340, 500);
    // With no anchor the panel sits 12 from the right and 8 from the top: 1440 - 340 - 12 = 1088,
    // and 24 + 8 = 32.
    QTest::newRow("no item: top right") << Placement::statusItem() << QSize(340, 500) << screen << none
                                        << QRect(1088, 32, 340, 500);
    // Centring would give 1430 - 170 = 1260, which runs past the screen. The panel is held 8 from
    // the right edge instead: 1440 - 340 - 8 = 1092.
    QTest::newRow("item at the right edge stays on screen")
        << Placement::statusItem() << QSize(340, 500) << screen << std::optional<QRect>(QRect(1420, 0, 20, 22))
        << QRect(1092, 28, 340, 500);
    // There is no room below an item that starts at y 852, where the visible area ends. The panel
    // goes above and ends 8 from the bottom edge: 852 - 8 - 500 = 344.
    QTest::newRow("item on a bottom panel: above it")
        << Placement::statusItem() << QSize(340, 500) << QRect(0, 0, 1440, 852)
        << std::optional<QRect>(QRect(1200, 852, 30, 24)) << QRect(1045, 344, 340, 500);
    // A click gives a one-pixel anchor. Six below it would be 10 + 1 + 6 = 17, which lies behind
    // the top bar, so the panel starts at the visible top, 24.
    QTest::newRow("a click point as the anchor")
        << Placement::statusItem() << QSize(340, 500) << screen << std::optional<QRect>(QRect(700, 10, 1, 1))
        << QRect(530, 24, 340, 500);
    // 900 does not fit into 851, so top and bottom cannot both be kept. The panel starts at the
    // visible top and runs over the bottom, which keeps its beginning in view.
    QTest::newRow("taller than the screen: the top wins")
        << Placement::statusItem() << QSize(340, 900) << screen << none << QRect(1088, 24, 340, 900);
    // This placement has its own insets, 14 from the right and 12 from the top: 1440 - 320 - 14 =
    // 1106.
    QTest::newRow("top right") << Placement::topRight() << QSize(320, 120) << full << none << QRect(1106, 12, 320, 120);
    // The inset of 14 would give x = -74. The clamp that keeps 8 free at the right moves it to
    // 1440 - 8 - 1500 = -68, and the left side is the one that runs off.
    QTest::newRow("wider than the screen: the right edge wins")
        << Placement::topRight() << QSize(1500, 120) << full << none << QRect(-68, 12, 1500, 120);
    // Horizontally this is the exact middle, (1440 - 320) / 2 = 560. Vertically the middle would
    // be 377, and the panel sits 70 higher, at 307.
    QTest::newRow("center") << Placement::center() << QSize(320, 120) << full << none << QRect(560, 307, 320, 120);
    QTest::newRow("upper third") << Placement::upperThird() << QSize(520, 76) << full << none
                                 << QRect(460, 227, 520, 76);
    // The panel goes up and to the right of the point: x is 700 + 18 = 718, and its bottom is 14
    // above the point, so y is 400 - 14 - 40 = 346.
    QTest::newRow("near the cursor") << Placement::nearCursorAt(QPoint(700, 400)) << QSize(120, 40) << full << none
                                     << QRect(718, 346, 120, 40);
    // To the right it would end at 1400 + 18 + 120 = 1538, and above it would start at 15 - 14 -
    // 40 = -39. Both sides are mirrored: x is 1400 - 18 - 120 = 1262 and y is 15 + 14 = 29.
    QTest::newRow("near the cursor in the top right corner: both flip")
        << Placement::nearCursorAt(QPoint(1400, 15)) << QSize(120, 40) << full << none << QRect(1262, 29, 120, 40);
    // The inset of 14 counts from the part of the window that is on screen. Its top at -25 is
    // first raised to 0, giving y = 14; adding 14 to -25 and clamping afterwards would give
    // another result. x is 500 - 160 = 340.
    QTest::newRow("over a window reaching above the screen")
        << Placement::overWindowOf(QRect(100, -25, 800, 900)) << QSize(320, 120) << full << none
        << QRect(340, 14, 320, 120);

    // The same cases on a visible frame (0, 0, 1440, 875), turned to y-down: a rectangle whose
    // bottom-left y is b and height h has its top at 875 - b - h.
    QTest::newRow("top right, 320 x 120")
        << Placement::topRight() << QSize(320, 120) << full << none << QRect(1106, 875 - 743 - 120, 320, 120);
    // Only y is turned over between the two systems: 475 from the bottom is 875 - 475 = 400 from
    // the top, and the panel's bottom-left y of 414 becomes 875 - 414 - 40 = 421.
    QTest::newRow("near (700, 400) bottom-left = (700, 475)") << Placement::nearCursorAt(
        QPoint(700, 475)) << QSize(120, 40) << full << none << QRect(718, 875 - 414 - 40, 120, 40);
    QTest::newRow("near (1400, 860) bottom-left: both flip") << Placement::nearCursorAt(
        QPoint(1400, 15)) << QSize(120, 40) << full << none << QRect(1262, 875 - 806 - 40, 120, 40);
    QTest::newRow("over a window (100, 100, 800, 900) bottom-left")
        << Placement::overWindowOf(QRect(100, 875 - 1000, 800, 900)) << QSize(320, 120) << full << none
        << QRect(340, 875 - 741 - 120, 320, 120);
    QTest::newRow("status item anchored at (1200, 875, 30, 22) bottom-left")
        << Placement::statusItem() << QSize(340, 500) << full << std::optional<QRect>(QRect(1200, -22, 30, 22))
        << QRect(1045, 875 - 369 - 500, 340, 500);
    QTest::newRow("status item without an anchor")
        << Placement::statusItem() << QSize(340, 500) << full << none << QRect(1088, 875 - 367 - 500, 340, 500);
    // Near the cursor, each axis flips on its own, only when the panel would cross the margin.
    QTest::newRow("near the right edge only x flips")
        << Placement::nearCursorAt(QPoint(1300, 400)) << QSize(120, 40) << full << none << QRect(1162, 346, 120, 40);
    // The boundary case: 1294 + 18 + 120 = 1432, which leaves exactly the margin of 8. Touching
    // the margin is allowed; in the row before, 1300 ends at 1438 and flips.
    QTest::newRow("exactly at the right margin no flip")
        << Placement::nearCursorAt(QPoint(1294, 400)) << QSize(120, 40) << full << none << QRect(1312, 346, 120, 40);
    // Above the point it would start at 50 - 14 - 40 = -4, so it goes below, at 50 + 14 = 64,
    // while x keeps its usual 18 to the right.
    QTest::newRow("near the top only y flips")
        << Placement::nearCursorAt(QPoint(700, 50)) << QSize(120, 40) << full << none << QRect(718, 64, 120, 40);
    QTest::newRow("a window below the screen's bottom is clamped 8 above it") << Placement::overWindowOf(
        QRect(100, 860, 800, 600)) << QSize(320, 120) << full << none << QRect(340, 875 - 8 - 120, 320, 120);
    // Centred over the window, x would be -300 - 160 = -460, so it is clamped to 8. y still
    // follows the window: 100 + 14 = 114.
    QTest::newRow("a window off the left edge: 8 from it")
        << Placement::overWindowOf(QRect(-700, 100, 800, 600)) << QSize(320, 120) << full << none
        << QRect(8, 114, 320, 120);
    // Guards against arithmetic that forgets the screen's own origin. The result is x = 3026, not
    // the 1586 that the width alone would give.
    QTest::newRow("a screen to the right of another")
        << Placement::topRight() << QSize(320, 120) << QRect(1440, 0, 1920, 1080) << none
        << QRect(1440 + 1920 - 320 - 14, 12, 320, 120);
}

void TestFloatingPanel::frameFor()
{
    QFETCH(Placement, placement);
    QFETCH(QSize, size);
    QFETCH(QRect, visible);
    QFETCH(std::optional<QRect>, anchor);
    QFETCH(QRect, expected);
    QCOMPARE(FloatingPanel::frameFor(placement, size, visible, anchor), expected);
}

void TestFloatingPanel::placesUnderTheAnchorOnItsScreen()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::statusItem(), true);
    panel.setReduceMotion(true);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect anchor(available.left() + 300, available.top(), 20, 20);
    panel.anchorProvider = [anchor]() -> std::optional<QRect> { return anchor; };
    panel.present(true);
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.size(), QSize(200, 100));
    // QRect's center() rounds down and bottom() is the last row inside, hence the two + 1 terms.
    // For a 20-pixel anchor they give the true middle, left + 10, and the first row below it, top
    // + 20; the panel is then 100 to the left and 6 further down.
    QCOMPARE(panel.geometry().topLeft(), QPoint(anchor.center().x() + 1 - 100, anchor.bottom() + 1 + 6));
}

void TestFloatingPanel::withoutAnAnchorNearTheTopRight()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::statusItem(), true);
    panel.setReduceMotion(true);
    panel.anchorProvider = [] { return std::optional<QRect>(); };
    panel.present(false);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // right() is one less than left plus width, so + 1 is needed to reach the edge that the inset
    // of 12 is measured from.
    QCOMPARE(panel.geometry(), QRect(available.right() + 1 - 200 - 12, available.top() + 8, 200, 100));
}

void TestFloatingPanel::presentFadesInAndDismissFadesOut()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), true);
    panel.present(true);
    QVERIFY(panel.isVisible());
    QVERIFY(!panel.isDismissing());
    QTRY_COMPARE(panel.windowOpacity(), 1.0);

    panel.dismiss();
    QVERIFY(panel.isDismissing());
    QVERIFY(panel.isVisible());
    // The fade eases in and out: slow at first, most of the way by the middle.
    const auto running = panel.findChildren<QPropertyAnimation *>();
    // The panel may own several property animations, so the fade is picked out by its property
    // name and by being the one that runs. It is inspected before the event loop turns again,
    // while it is still running.
    const auto fade = std::find_if(running.cbegin(), running.cend(), [](QPropertyAnimation *animation) {
        return animation->propertyName() == "windowOpacity" && animation->state() == QAbstractAnimation::Running;
    });
    QVERIFY(fade != running.cend());
    QCOMPARE((*fade)->duration(), FloatingPanel::fadeMs);
    QCOMPARE((*fade)->easingCurve(), FloatingPanel::fadeCurve());
    QVERIFY(FloatingPanel::fadeCurve().valueForProgress(0.1) < 0.1);
    QVERIFY(qAbs(FloatingPanel::fadeCurve().valueForProgress(0.5) - 0.80) < 0.03);
    // Hiding ends the fade and clears the dismissing state together. The opacity must be back at
    // 1.0 by then, or a later present without a fade-in would show a faint or invisible window.
    QTRY_VERIFY(!panel.isVisible());
    QVERIFY(!panel.isDismissing());
    // Ready to come back fully opaque.
    QCOMPARE(panel.windowOpacity(), 1.0);
}

void TestFloatingPanel::presentDuringTheFadeOutKeepsItUp()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), true);
    panel.setReduceMotion(true);
    panel.present(true);
    panel.dismiss();
    // A third of the fade leaves the panel visibly faded but still up, so the next present() has a
    // running fade-out to call off.
    QTest::qWait(FloatingPanel::fadeMs / 3);
    panel.present(true);
    QVERIFY(!panel.isDismissing());
    // The fade-out's time runs out while the event loop is held; the loop's next pass finds it
    // over, and the panel presented again.
    QThread::msleep(FloatingPanel::fadeMs * 2);
    QCoreApplication::processEvents();
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.windowOpacity(), 1.0);
}

void TestFloatingPanel::dismissOnlyOnce()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), true);
    // Dismissing a panel that was never shown must do nothing. Were it marked as dismissing, no
    // fade would be there to clear the mark.
    panel.dismiss();
    QVERIFY(!panel.isDismissing());

    panel.setReduceMotion(true);
    panel.present(false);
    panel.dismiss();
    QTest::qWait(FloatingPanel::fadeMs / 2);
    // The opacity partway through is the yardstick: a fade started over from full opacity would
    // read higher than this right after the second dismissal.
    const double halfway = panel.windowOpacity();
    // A second dismissal neither restarts the fade nor stops it.
    panel.dismiss();
    QVERIFY(panel.windowOpacity() <= halfway);
    QTRY_VERIFY(!panel.isVisible());
}

void TestFloatingPanel::presentWhenShownOnlyMoves()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::statusItem(), true);
    QRect anchor(100, 0, 20, 20);
    // The anchor is captured by reference, so moving the local rectangle below changes what the
    // panel is told at its next present().
    panel.anchorProvider = [&anchor]() -> std::optional<QRect> { return anchor; };
    panel.present(true);
    QTRY_COMPARE(panel.windowOpacity(), 1.0);

    anchor.moveLeft(300);
    panel.present(true);
    // No second fade-in.
    QCOMPARE(panel.windowOpacity(), 1.0);
    // The anchor now spans 300 to 320 with its middle at 310, and half of the 200-wide panel is
    // 100, which gives 210.
    QCOMPARE(panel.geometry().left(), 210);
}

void TestFloatingPanel::followsItsRootsSize()
{
    QWidget *root = fixedRoot(200, 100);
    FloatingPanel panel(root, Placement::statusItem(), true);
    panel.setReduceMotion(true);
    panel.anchorProvider = [] { return std::optional<QRect>(QRect(300, 0, 20, 20)); };
    panel.present(true);
    const int top = panel.geometry().top();

    // Nothing calls the panel here: it has to notice the change in its root by itself. The checks
    // wait for the event loop, since the new fit is not promised inside setFixedSize().
    root->setFixedSize(240, 180);
    QTRY_COMPARE(panel.size(), QSize(240, 180));
    // Still centred under the item, hanging from the same top.
    QTRY_COMPARE(panel.geometry().left(), 310 - 120);
    QCOMPARE(panel.geometry().top(), top);
}

void TestFloatingPanel::tellsWhenItIsNoLongerActive()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), true);
    QSignalSpy resigned(&panel, &FloatingPanel::resignedKey);
    // The event is sent straight to the panel, so the signal can be checked without a shown window
    // or a window manager that moves the focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&panel, &deactivate);
    QCOMPARE(resigned.size(), 1);
}

void TestFloatingPanel::slideStart_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<int>("dy");
    // Hung from the top edge it drops 12 into place; elsewhere it rises 8.
    QTest::newRow("top right") << Placement::topRight() << -12;
    QTest::newRow("status item") << Placement::statusItem() << -12;
    QTest::newRow("over a window") << Placement::overWindowOf(QRect(0, 0, 100, 100)) << -12;
    QTest::newRow("near the cursor") << Placement::nearCursorAt(QPoint(5, 5)) << 8;
    QTest::newRow("center") << Placement::center() << 8;
    QTest::newRow("upper third") << Placement::upperThird() << 8;
}

void TestFloatingPanel::slideStart()
{
    QFETCH(Placement, placement);
    QFETCH(int, dy);
    const QRect target(100, 200, 300, 120);
    // Only y differs between start and target. The size and x stay the same, so a slide never
    // resizes the panel or moves it sideways.
    QCOMPARE(FloatingPanel::slideStart(placement, target), target.translated(0, dy));
}

void TestFloatingPanel::screenIndexFor_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<std::optional<QRect>>("anchor");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("expected");
    const std::optional<QRect> none;
    // Left: 0..1439, right: 1440..3359.
    QTest::newRow("the pointer's screen") << Placement::topRight() << none << QPoint(2000, 10) << 0 << 1;
    // The anchor's screen is 0 while both the pointer and the primary screen are 1, so falling
    // back to either one would fail this row.
    QTest::newRow("the anchor's screen, not the pointer's")
        << Placement::statusItem() << std::optional<QRect>(QRect(1400, 0, 30, 20)) << QPoint(2000, 10) << 1 << 0;
    QTest::newRow("no anchor: the pointer's") << Placement::statusItem() << none << QPoint(2000, 10) << 0 << 1;
    // The window starts on the left screen at x = 1000, but its top middle is at 1000 + 500 =
    // 1500, which is on the right one.
    QTest::newRow("a window belongs to the screen of its top middle")
        << Placement::overWindowOf(QRect(1000, 100, 1000, 500)) << none << QPoint(10, 10) << 0 << 1;
    QTest::newRow("beside the point, wherever the pointer is now")
        << Placement::nearCursorAt(QPoint(100, 100)) << none << QPoint(3000, 10) << 1 << 0;
    // The point lies on neither screen. The primary is 1 here, so that an answer of 0, the first
    // in the list, would not pass.
    QTest::newRow("nowhere: the primary screen") << Placement::topRight() << none << QPoint(-50, -50) << 1 << 1;
}

void TestFloatingPanel::screenIndexFor()
{
    QFETCH(Placement, placement);
    QFETCH(std::optional<QRect>, anchor);
    QFETCH(QPoint, pointer);
    QFETCH(int, primary);
    QFETCH(int, expected);
    const QList<QRect> screens { QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080) };
    QCOMPARE(FloatingPanel::screenIndexFor(screens, primary, placement, anchor, pointer), expected);
    // With no screens at all the answer is -1, whatever the placement, so callers must check the
    // index before they use it.
    QCOMPARE(FloatingPanel::screenIndexFor({}, 0, placement, anchor, pointer), -1);
}

void TestFloatingPanel::slidesInFromItsStartFrame()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), false);
    // Read before presenting, so that the start and end frames are compared with the resting place
    // and not with wherever the slide happens to be.
    const QRect target = panel.targetFrame();
    panel.present(false);
    QVERIFY(panel.isSliding());
    // The start frame and zero opacity are in place when present() returns, before the event loop
    // runs. Otherwise the panel could flash at its target for a moment.
    QCOMPARE(panel.geometry(), target.translated(0, -FloatingPanel::dropFrom));
    QCOMPARE(panel.windowOpacity(), 0.0);
    QTRY_VERIFY(!panel.isSliding());
    QCOMPARE(panel.geometry(), target);
    QCOMPARE(panel.windowOpacity(), 1.0);
}

void TestFloatingPanel::presentWhileSlidingStartsTheSlideAgain()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::center(), false);
    const QRect target = panel.targetFrame();
    // Caught partway in. A busy machine may let a whole slide go by between two looks: then the
    // panel is taken away and slides in again.
    bool partway = false;
    for (int attempt = 0; attempt < 20 && !partway; ++attempt) {
        // Hiding first makes each attempt a fresh showing. Without it, an attempt after a finished
        // slide would find the panel already up, and present() would only move it.
        panel.hide();
        panel.present(false);
        QVERIFY(QTest::qWaitFor([&panel] { return panel.windowOpacity() > 0.0; }));
        // Above 0 and below 0.99 means that the slide has begun and is not yet over, which is the
        // state the next present() has to interrupt.
        partway = panel.windowOpacity() < 0.99;
    }
    if (!partway)
        QSKIP("the machine was too busy to catch a slide partway");
    panel.present(false);
    QCOMPARE(panel.geometry(), target.translated(0, FloatingPanel::riseFrom));
    QCOMPARE(panel.windowOpacity(), 0.0);
    QTRY_COMPARE(panel.geometry(), target);
}

void TestFloatingPanel::presentDuringTheFadeOutSlidesInAgain()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), false);
    // Reduced motion puts the panel up at full opacity at once, so the fade-out starts from a
    // settled panel. It is switched off again so that the second present() slides.
    panel.setReduceMotion(true);
    panel.present(false);
    panel.setReduceMotion(false);
    panel.dismiss();
    QTest::qWait(FloatingPanel::fadeMs / 2);
    panel.present(false);
    QVERIFY(!panel.isDismissing());
    QVERIFY(panel.isSliding());
    // The slide starts from nothing again, not from the opacity that the interrupted fade had
    // reached.
    QCOMPARE(panel.windowOpacity(), 0.0);
    // The fade-out's end finds it presented again and leaves it up: its time runs out while the
    // event loop is held, and the loop's next pass ends it. The slide goes on to its end.
    QThread::msleep(FloatingPanel::fadeMs + 50);
    QCoreApplication::processEvents();
    QVERIFY(panel.isVisible());
    QTRY_COMPARE(panel.windowOpacity(), 1.0);
    QVERIFY(panel.isVisible());
}

void TestFloatingPanel::reducedMotionAppearsInPlace()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), false);
    panel.setReduceMotion(true);
    panel.present(false);
    QVERIFY(!panel.isSliding());
    QCOMPARE(panel.geometry(), panel.targetFrame());
    QCOMPARE(panel.windowOpacity(), 1.0);
}

void TestFloatingPanel::refits_data()
{
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<QSize>("next");
    QTest::addColumn<bool>("glides");
    // Only growth in height by more than one pixel glides: from 100 to 160 it does, while 101, a
    // smaller height or a change in width alone takes effect at once.
    QTest::newRow("taller by more than one glides") << false << QSize(200, 160) << true;
    QTest::newRow("taller by one snaps") << false << QSize(200, 101) << false;
    QTest::newRow("shorter snaps") << false << QSize(200, 60) << false;
    QTest::newRow("wider only snaps") << false << QSize(260, 100) << false;
    QTest::newRow("reduced motion never glides") << true << QSize(200, 160) << false;
}

void TestFloatingPanel::refits()
{
    QFETCH(bool, reduce);
    QFETCH(QSize, next);
    QFETCH(bool, glides);
    QWidget *root = fixedRoot(200, 100);
    FloatingPanel panel(root, Placement::topRight(), false);
    panel.setReduceMotion(true);
    panel.present(false);
    panel.setReduceMotion(reduce);
    const QRect before = panel.geometry();

    root->setFixedSize(next);
    // fitNow() measures the root at once, so the glide can be checked on the next line without
    // waiting for the event loop.
    panel.fitNow();
    QCOMPARE(panel.isRefitting(), glides);
    QTRY_VERIFY(!panel.isRefitting());
    QCOMPARE(panel.size(), next);
    // Still hanging from the same top, its right edge 14 from the screen's.
    QCOMPARE(panel.geometry().top(), before.top());
    // The right edge is the fixed one for this placement, so growing from 200 to 260 wide moves
    // the left edge 60 to the left.
    QCOMPARE(panel.geometry().right(), before.right());
}

void TestFloatingPanel::refitsAreCoalesced()
{
    QWidget *root = fixedRoot(200, 100);
    FloatingPanel panel(root, Placement::topRight(), false);
    panel.setReduceMotion(true);
    panel.present(false);
    int moves = 0;
    // Counts the resize events that reach the panel. It is installed after the first present(), so
    // that the opening size is not counted, and it returns false so that the panel still handles
    // each event.
    struct Counter : QObject
    {
        int *moves;
        explicit Counter(int *m)
            : moves(m)
        { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                ++*moves;
            return false;
        }
    } counter(&moves);
    panel.installEventFilter(&counter);
    root->setFixedSize(210, 100);
    root->setFixedSize(220, 100);
    root->setFixedSize(230, 100);
    QTRY_COMPARE(panel.size(), QSize(230, 100));
    // The size is already right here. The extra wait gives a second, needless resize time to
    // arrive before the count is taken.
    QTest::qWait(20);
    QCOMPARE(moves, 1);
    // Hidden, it keeps its frame until it is presented again.
    panel.setReduceMotion(false);
    panel.hide();
    root->setFixedSize(300, 100);
    QTest::qWait(20);
    QCOMPARE(panel.size(), QSize(230, 100));
}

void TestFloatingPanel::withoutACompositorNothingFades()
{
    FakePanelWindows windows;
    windows.composited = false;
    UsingWindows using_(&windows);
    {
        FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), false);
        panel.present(false);
        QVERIFY(!panel.isSliding());
        QCOMPARE(panel.windowOpacity(), 1.0);
        QCOMPARE(panel.geometry(), panel.targetFrame());
        panel.dismiss();
        // Checked without waiting: when nothing can fade, dismiss() hides the panel before it
        // returns and never enters the dismissing state.
        QVERIFY(!panel.isVisible());
        QVERIFY(!panel.isDismissing());
        QCOMPARE(panel.windowOpacity(), 1.0);
    }
}

// With a compositor the window has an alpha channel and no shape; without one it is opaque and
// cut to the rounded paper its root paints, whole pixels in and out. A shown panel keeps its
// window until it is next presented after being hidden.
void TestFloatingPanel::theWindowFollowsTheCompositor()
{
    FakePanelWindows windows;
    windows.composited = false;
    UsingWindows using_(&windows);
    auto *paper = new PanelChrome(Qt::white, 16);
    paper->setFixedSize(200, 100);
    FloatingPanel panel(paper, Placement::topRight(), false);
    // Asks both the widget and its native window, since the two have to agree. The handle is
    // fetched anew on each call because the window can change between showings, and it must exist,
    // so call this after present().
    const auto translucent = [&panel] {
        return panel.testAttribute(Qt::WA_TranslucentBackground)
            && panel.windowHandle()->requestedFormat().alphaBufferSize() == 8;
    };

    panel.present(false);
    QVERIFY(!translucent());
    QVERIFY(!panel.testAttribute(Qt::WA_NoSystemBackground));
    const QRegion shape = panel.mask();
    // On a corner arc of radius 16 around (16, 16), the point (2, 2) is about 19.8 from the middle
    // and so cut away, while (8, 8) is about 11.3 from it and kept.
    for (const QPoint &outside : { QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99), QPoint(2, 2) })
        QVERIFY2(!shape.contains(outside), qPrintable(QStringLiteral("%1,%2").arg(outside.x()).arg(outside.y())));
    for (const QPoint &inside :
        { QPoint(100, 0), QPoint(0, 50), QPoint(199, 50), QPoint(100, 99), QPoint(100, 50), QPoint(8, 8) })
        QVERIFY2(shape.contains(inside), qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    // The curve, not a square cut: row 1 starts further in than row 8, which starts further in than row 16.
    const auto firstIn = [&shape](int row) {
        // Finds where a row of the shape begins, looking only at the left half, where the curve is
        // compared; -1 means the row has nothing there.
        for (int x = 0; x < 100; ++x) {
            if (shape.contains(QPoint(x, row)))
                return x;
        }
        return -1;
    };
    QVERIFY(firstIn(1) > firstIn(8));
    QVERIFY(firstIn(8) > firstIn(16));
    QCOMPARE(firstIn(50), 0);

    // A compositor starts while the panel is up: it keeps its window.
    windows.composited = true;
    panel.present(false);
    QVERIFY(!translucent());
    QVERIFY(!panel.mask().isEmpty());
    // Put away and shown again, it is see-through and whole.
    panel.dismiss();
    QTRY_VERIFY(!panel.isVisible());
    panel.present(false);
    QVERIFY(translucent());
    QVERIFY(panel.mask().isEmpty());
    // And back again once the compositor has gone.
    windows.composited = false;
    panel.dismiss();
    QTRY_VERIFY(!panel.isVisible());
    panel.present(false);
    QVERIFY(!translucent());
    // The same root at the same size must give the same cut, so nothing of the see-through window
    // may linger.
    QCOMPARE(panel.mask(), shape);
}

// A root whose fixed-size layout was given a larger child while the panel was away opens at
// that size at once, and a child added to it while it is up counts before the loop turns.
void TestFloatingPanel::aRootLaidOutAgainIsMeasuredAtOnce()
{
    auto *root = new QWidget;
    auto *stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // This constraint makes the layout fix the root's size to what its children need. Qt normally
    // does so when a posted layout request is handled, so present() must bring the layout up to
    // date itself to measure correctly.
    stack->setSizeConstraint(QLayout::SetFixedSize);
    auto *first = new QWidget(root);
    first->setFixedSize(200, 80);
    stack->addWidget(first);
    FloatingPanel panel(root, Placement::topRight(), false);
    panel.setReduceMotion(true);
    panel.present(false);
    QCOMPARE(panel.size(), QSize(200, 80));
    panel.dismiss();
    QTRY_VERIFY(!panel.isVisible());

    stack->removeWidget(first);
    // Taking a widget out of a layout leaves it a child of the root, so it has to be deleted as
    // well.
    delete first;
    auto *second = new QWidget(root);
    second->setFixedSize(240, 150);
    stack->addWidget(second);
    panel.present(false);
    QCOMPARE(panel.size(), QSize(240, 150));

    // Up now: a third widget is added under the second.
    auto *third = new QWidget(root);
    third->setFixedSize(240, 30);
    stack->addWidget(third);
    panel.present(false);
    // The heights add up to 150 + 30 = 180 because margins and spacing were set to 0.
    QCOMPARE(panel.size(), QSize(240, 180));
    // Qt shows a child added to a visible parent's layout through a queued call. No event loop has
    // run since it was added, so it is visible only because present() saw to it.
    QVERIFY(third->isVisible());
}

void TestFloatingPanel::dressedBeforeEveryMap()
{
    FakePanelWindows windows;
    UsingWindows using_(&windows);
    {
        FloatingPanel panel(fixedRoot(200, 100), Placement::statusItem(), true, FloatingPanel::Kind::popover);
        panel.setReduceMotion(true);
        panel.present(false);
        QCOMPARE(windows.dressed.size(), 1);
        QCOMPARE(windows.dressed.first().windowId, quint64(panel.winId()));
        QCOMPARE(windows.dressed.first().kind, PanelWindows::Kind::popover);
        // The fake records whether the window was already mapped when it was dressed. It must not
        // be, so that the window first appears with its settings in place.
        QVERIFY(!windows.dressed.first().mapped);
        // Moving a shown panel asks nothing again; showing it after it was hidden does.
        panel.present(false);
        QCOMPARE(windows.dressed.size(), 1);
        panel.dismiss();
        QTRY_VERIFY(!panel.isVisible());
        panel.present(false);
        QCOMPARE(windows.dressed.size(), 2);
    }
}

void TestFloatingPanel::handsTheKeyboardBack()
{
    FakePanelWindows windows;
    // The number stands for whichever window had the keyboard before the panel; the fake reports
    // it as active and lists the windows it is asked to activate.
    windows.active = 4242;
    UsingWindows using_(&windows);
    {
        FloatingPanel panel(fixedRoot(200, 100), Placement::upperThird(), true, FloatingPanel::Kind::capture);
        panel.setReduceMotion(true);
        panel.present(true);
        QTRY_VERIFY(panel.hasKeyboard());
        panel.dismiss();
        QTRY_VERIFY(!panel.isVisible());
        // The whole list is compared, so handing the keyboard back twice would fail as well.
        QTRY_COMPARE(windows.activated, QList<quint64>({ 4242 }));
    }
    {
        // Lost to a click elsewhere first: the keyboard stays where the user put it.
        windows.activated.clear();
        // The earlier window is on offer again, so an empty list at the end shows that the panel
        // chose not to hand the keyboard back, not that it had nowhere to send it.
        windows.active = 4242;
        FloatingPanel panel(fixedRoot(200, 100), Placement::upperThird(), true, FloatingPanel::Kind::capture);
        panel.setReduceMotion(true);
        panel.present(true);
        QTRY_VERIFY(panel.hasKeyboard());
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!panel.hasKeyboard());
        panel.dismiss();
        QTRY_VERIFY(!panel.isVisible());
        QCOMPARE(windows.activated, QList<quint64>());
    }
}

void TestFloatingPanel::aNonKeyablePanelNeverTakesTheKeyboard()
{
    // Whether the desktop then leaves the keyboard alone is the X11 end-to-end test's to show;
    // here: what the window asks for.
    FloatingPanel bubble(fixedRoot(200, 100), Placement::topRight(), false, FloatingPanel::Kind::bubble);
    // These are settled in the constructor, so they hold before the first showing. A card also
    // shows without activating but, unlike the bubble, can still receive focus and clicks.
    QVERIFY(bubble.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(bubble.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(bubble.windowFlags().testFlag(Qt::WindowTransparentForInput));
    FloatingPanel card(fixedRoot(200, 100), Placement::topRight(), true, FloatingPanel::Kind::card);
    QVERIFY(card.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!card.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(!card.windowFlags().testFlag(Qt::WindowTransparentForInput));
    // Not even when asked.
    FakePanelWindows windows;
    windows.active = 7;
    UsingWindows using_(&windows);
    bubble.setReduceMotion(true);
    bubble.present(true);
    bubble.dismiss();
    QTRY_VERIFY(!bubble.isVisible());
    QCOMPARE(windows.activated, QList<quint64>());
}

// A keyable card shown beside a window with the keyboard takes it when its field is clicked, and
// the field gets the typing; the press goes through the window as the server's would.
void TestFloatingPanel::aClickTakesTheKeyboard()
{
    FakePanelWindows windows;
    windows.active = 4242;
    UsingWindows using_(&windows);
    QWidget popover;
    auto *task = new QLineEdit(&popover);
    popover.show();
    // Whatever a platform does as a window shows, the keyboard is the popover's before the click.
    const auto keyboardToThePopover = [&popover, task] {
        QCoreApplication::processEvents();
        popover.activateWindow();
        task->setFocus();
        return QTest::qWaitFor([&popover] { return QGuiApplication::focusWindow() == popover.windowHandle(); });
    };

    QWidget *root = fixedRoot(200, 100);
    auto *field = new QLineEdit(root);
    field->setGeometry(20, 40, 160, 24);
    FloatingPanel card(root, Placement::topRight(), true);
    card.setReduceMotion(true);
    card.present(false);
    QTRY_VERIFY(card.isVisible());
    QVERIFY(keyboardToThePopover());
    QVERIFY(!card.hasKeyboard());
    // The field's position within the root is used as a position in the window, which works
    // because the root fills the panel from its top left corner.
    QTest::mouseClick(card.windowHandle(), Qt::LeftButton, {}, field->geometry().center());
    QTRY_VERIFY(card.hasKeyboard());
    QTRY_VERIFY(field->hasFocus());
    // The keys go to whichever widget has the focus, not to the field by name, so the two text
    // checks prove where typing really lands.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("plan"));
    QCOMPARE(field->text(), QStringLiteral("plan"));
    QCOMPARE(task->text(), QString());

    // A panel that may not take the keyboard stays without it.
    FloatingPanel still(fixedRoot(200, 100), Placement::center(), false);
    still.setReduceMotion(true);
    still.present(false);
    QTRY_VERIFY(still.isVisible());
    QVERIFY(keyboardToThePopover());
    QTest::mouseClick(still.windowHandle(), Qt::LeftButton, {}, QPoint(100, 50));
    QCoreApplication::processEvents();
    QVERIFY(!still.hasKeyboard());
    QCOMPARE(QGuiApplication::focusWindow(), popover.windowHandle());
}

// Supplies main() with a QApplication, which widgets need. The .moc include below it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFloatingPanel)
#include "TestFloatingPanel.moc"
