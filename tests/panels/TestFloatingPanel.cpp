#include "panels/FloatingPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using Placement = FloatingPanel::Placement;
Q_DECLARE_METATYPE(Placement)
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

QWidget *fixedRoot(int width, int height)
{
    auto *root = new QWidget;
    root->setFixedSize(width, height);
    return root;
}

} // namespace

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
};

void TestFloatingPanel::frameFor_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<std::optional<QRect>>("anchor");
    QTest::addColumn<QRect>("expected");

    // A 1440-wide screen with a 24-pixel top bar.
    const QRect screen(0, 24, 1440, 851);
    const QRect full(0, 0, 1440, 875);
    const std::optional<QRect> none;

    QTest::newRow("under the item") << Placement::statusItem() << QSize(340, 500) << screen
                                    << std::optional<QRect>(QRect(1200, 0, 30, 22)) << QRect(1045, 28, 340, 500);
    QTest::newRow("no item: top right") << Placement::statusItem() << QSize(340, 500) << screen << none
                                        << QRect(1088, 32, 340, 500);
    QTest::newRow("item at the right edge stays on screen")
        << Placement::statusItem() << QSize(340, 500) << screen << std::optional<QRect>(QRect(1420, 0, 20, 22))
        << QRect(1092, 28, 340, 500);
    QTest::newRow("item on a bottom panel: above it")
        << Placement::statusItem() << QSize(340, 500) << QRect(0, 0, 1440, 852)
        << std::optional<QRect>(QRect(1200, 852, 30, 24)) << QRect(1045, 344, 340, 500);
    QTest::newRow("a click point as the anchor")
        << Placement::statusItem() << QSize(340, 500) << screen << std::optional<QRect>(QRect(700, 10, 1, 1))
        << QRect(530, 24, 341, 500);
    QTest::newRow("taller than the screen: the top wins")
        << Placement::statusItem() << QSize(340, 900) << screen << none << QRect(1088, 24, 340, 900);
    QTest::newRow("top right") << Placement::topRight() << QSize(320, 120) << full << none << QRect(1106, 12, 320, 120);
    QTest::newRow("wider than the screen: the right edge wins")
        << Placement::topRight() << QSize(1500, 120) << full << none << QRect(-68, 12, 1500, 120);
    QTest::newRow("center") << Placement::center() << QSize(320, 120) << full << none << QRect(560, 307, 320, 121);
    QTest::newRow("upper third") << Placement::upperThird() << QSize(520, 76) << full << none
                                 << QRect(460, 227, 520, 77);
    QTest::newRow("near the cursor") << Placement::nearCursorAt(QPoint(700, 400)) << QSize(120, 40) << full << none
                                     << QRect(718, 346, 120, 40);
    QTest::newRow("near the cursor in the top right corner: both flip")
        << Placement::nearCursorAt(QPoint(1400, 15)) << QSize(120, 40) << full << none << QRect(1262, 29, 120, 40);
    QTest::newRow("over a window reaching above the screen")
        << Placement::overWindowOf(QRect(100, -25, 800, 900)) << QSize(320, 120) << full << none
        << QRect(340, 14, 320, 120);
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
    QCOMPARE(panel.geometry().topLeft(), QPoint(anchor.center().x() + 1 - 100, anchor.bottom() + 1 + 6));
}

void TestFloatingPanel::withoutAnAnchorNearTheTopRight()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::statusItem(), true);
    panel.setReduceMotion(true);
    panel.anchorProvider = [] { return std::optional<QRect>(); };
    panel.present(false);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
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
    QTest::qWait(FloatingPanel::fadeMs / 3);
    panel.present(true);
    QVERIFY(!panel.isDismissing());
    QTest::qWait(FloatingPanel::fadeMs * 2);
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.windowOpacity(), 1.0);
}

void TestFloatingPanel::dismissOnlyOnce()
{
    FloatingPanel panel(fixedRoot(200, 100), Placement::topRight(), true);
    panel.dismiss();
    QVERIFY(!panel.isDismissing());

    panel.setReduceMotion(true);
    panel.present(false);
    panel.dismiss();
    QTest::qWait(FloatingPanel::fadeMs / 2);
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
    panel.anchorProvider = [&anchor]() -> std::optional<QRect> { return anchor; };
    panel.present(true);
    QTRY_COMPARE(panel.windowOpacity(), 1.0);

    anchor.moveLeft(300);
    panel.present(true);
    // No second fade-in.
    QCOMPARE(panel.windowOpacity(), 1.0);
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
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&panel, &deactivate);
    QCOMPARE(resigned.size(), 1);
}

QTEST_MAIN(TestFloatingPanel)
#include "TestFloatingPanel.moc"
