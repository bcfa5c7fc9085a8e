// The popover against a real X server and window manager: what closes it and what does not.
// Offscreen, activation is whatever the test says; here it is what openbox does with real
// clicks and keys.
#include "X11TestSupport.h"

#include "app/StatusItemController.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "platform/fake/FakeStatusIcon.h"
#include "popover/FooterNav.h"
#include "popover/GearMenu.h"
#include "popover/PopoverRoot.h"

#include <QLabel>
#include <QMenu>

namespace {

// The tray item at the top right of the 1280 × 1024 screen; the popover hangs under it, well
// away from the other windows of these tests (at 40, 40).
const QRect itemGeometry(1180, 0, 24, 24);

struct Tray
{
    Tray()
        : model(rig.build())
        , item(model, icon)
    {
        model.setStatusItem(&item);
        model.setPanels(&rig.panels);
        model.setReduceMotion(true);
        icon.setGeometry(itemGeometry);
    }

    // Opens on a page (it has a header and a line on every branch) and waits for the keyboard.
    bool openActive()
    {
        item.open(Route::later);
        return QTest::qWaitForWindowActive(item.panel(), 5000);
    }

    bool click(const QPoint &at)
    {
        return X11Test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                   QString::number(at.y()) })
            && X11Test::xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    }

    ModelRig rig;
    AppModel &model;
    FakeStatusIcon icon;
    StatusItemController item;
};

} // namespace

class TestX11Popover : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
    }

    void opensUnderTheItemWithTheKeyboard()
    {
        Tray tray;
        QVERIFY(tray.openActive());
        FloatingPanel *panel = tray.item.panel();
        // Where the panel put itself: under the item, within the screen.
        QTRY_VERIFY2(panel->geometry().top() >= itemGeometry.bottom() && panel->geometry().top() < itemGeometry.bottom() + 30,
            qPrintable(QStringLiteral("%1,%2").arg(panel->geometry().x()).arg(panel->geometry().y())));
        QVERIFY(panel->geometry().right() < 1280);
        QVERIFY(panel->geometry().left() > 1280 / 2);
    }

    void escapeGoesBackThenCloses()
    {
        Tray tray;
        QVERIFY(tray.openActive());
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY(tray.model.route() == Route::main);
        // A main screen still to be written is empty, and X maps no window of no height.
        auto *root = qobject_cast<PopoverRoot *>(tray.item.panel()->root());
        if (root->sizeHint().height() <= 0)
            QSKIP("the main screen has no content yet");
        QVERIFY(tray.item.popoverShowing());
        // Back on main the popover keeps the keyboard; the second Escape closes it.
        QTRY_VERIFY(tray.item.panel()->isActiveWindow());
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY(!tray.item.popoverShowing());
    }

    void itsOwnMenusLeaveItOpen()
    {
        Tray tray;
        QVERIFY(tray.openActive());
        GearMenu gear(tray.model);
        FooterNav footer(tray.model);
        for (QMenu *menu : { gear.buildMenu(tray.item.panel()), footer.buildPersonalityMenu(tray.item.panel()) }) {
            menu->popup(tray.item.panel()->geometry().center());
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QTest::qWait(300);
            QVERIFY(tray.item.popoverShowing());
            // Escape closes the menu, not the popover, and leaves the page as it is.
            QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
            QTRY_VERIFY(!menu->isVisible());
            QTest::qWait(300);
            QVERIFY(tray.item.popoverShowing());
            QVERIFY(tray.model.route() == Route::later);
            delete menu;
        }
    }

    void aClickOnACardLeavesItOpen()
    {
        Tray tray;
        auto *label = new QLabel(QStringLiteral("A card"));
        label->setFixedSize(300, 120);
        label->setAutoFillBackground(true);
        FloatingPanel card(label, FloatingPanel::Placement::center(), false);
        card.setReduceMotion(true);
        card.present(false);
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(tray.openActive());

        QVERIFY(tray.click(card.geometry().center()));
        QTest::qWait(500);
        QVERIFY(tray.item.popoverShowing());
        QVERIFY(tray.item.panel()->isActiveWindow());
    }

    void aClickInAnotherWindowClosesIt()
    {
        X11Test::TestWindow other;
        QVERIFY(other.open(QStringLiteral("Editor"), QStringLiteral("zytest-editor"), QStringLiteral("Zytest")));
        Tray tray;
        QVERIFY(tray.openActive());
        QTest::qWait(200);
        QVERIFY(tray.click(QPoint(120, 140)));
        QTRY_VERIFY_WITH_TIMEOUT(!tray.item.popoverShowing(), 3000);
        // The next plain open shows main again.
        tray.item.open(Route::main);
        QVERIFY(tray.model.route() == Route::main);
    }
};

int main(int argc, char *argv[])
{
    int status = 0;
    if (X11Test::handOff(argc, argv, &status))
        return status;
    if (X11Test::skipReason().isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestX11Popover test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestX11Popover.moc"
