#include "app/StatusItemController.h"

#include "TrayRig.h"

#include "companion/views/MenuBarGlyph.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "popover/PopoverRoot.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QThread>

namespace {

// The tray on fakes, with no fades unless a test wants them.
struct Tray : TrayRig
{
    Tray() { model.setReduceMotion(true); }

    void startFocus() { model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {}); }
};

int glyphWidth()
{
    return qRound(MenuBarGlyph::layout(std::nullopt, 0).size.width() * qGuiApp->devicePixelRatio());
}

void closePopupMenus()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace

class TestStatusItemController : public QObject
{
    Q_OBJECT

private slots:
    void redrawsOnlyWhenWhatItShowsChanges();
    void timer_data();
    void timer();
    void theTimerRedrawsEverySecond_data();
    void theTimerRedrawsEverySecond();
    void aPopoverOpenedAgainIsSizedForNow();
    void trayInk_data();
    void trayInk();
    void contextMenu_data();
    void contextMenu();
    void contextMenuShortcuts();
    void contextMenuActions();
    void trayMenuFollowsTheModel();
    void leftClickToggles();
    void aClickWhileFadingOutOpensAgain();
    void placedUnderTheItemOrTheClick();
    void rightClickClosesThePopover();
    void openOnAnOpenPopoverOnlyChangesThePage();
    void escape();
    void aClickElsewhereCloses();
    void aPassingGrabLeavesItOpen();
};

void TestStatusItemController::redrawsOnlyWhenWhatItShowsChanges()
{
    Tray tray;
    tray.item.refresh();
    tray.item.refresh();
    QCOMPARE(tray.icon.imageSets(), 1);
    QCOMPARE(tray.icon.toolTipTitle(), QStringLiteral("ZU!"));
    QVERIFY(!tray.icon.image().isNull());

    tray.model.setBlinking(true);
    tray.item.refresh();
    tray.item.refresh();
    QCOMPARE(tray.icon.imageSets(), 2);

    const QImage shut = tray.icon.image();

    // Ticks that change nothing drawn draw nothing.
    tray.model.setBlinking(false);
    tray.rig.run(3);
    QCOMPARE(tray.icon.imageSets(), 3);
    const QImage open = tray.icon.image();
    QVERIFY(open != shut);

    // Blinking flips between the two pictures already drawn.
    tray.model.setBlinking(true);
    tray.item.refresh();
    QCOMPARE(tray.icon.image().cacheKey(), shut.cacheKey());
    tray.model.setBlinking(false);
    tray.item.refresh();
    QCOMPARE(tray.icon.image().cacheKey(), open.cacheKey());

    // A new ink draws anew.
    tray.item.setInk(Qt::red);
    QVERIFY(tray.icon.image().cacheKey() != open.cacheKey());
}

void TestStatusItemController::timer_data()
{
    QTest::addColumn<bool>("showTimer");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("supportsLabel");
    QTest::addColumn<bool>("shown");

    for (const bool label : { true, false }) {
        const QString tray = label ? QStringLiteral(", label") : QStringLiteral(", tooltip only");
        QTest::newRow(qPrintable(QStringLiteral("focus") + tray)) << true << QStringLiteral("focus") << label << true;
        QTest::newRow(qPrintable(QStringLiteral("break") + tray)) << true << QStringLiteral("rest") << label << true;
        QTest::newRow(qPrintable(QStringLiteral("idle") + tray)) << true << QStringLiteral("idle") << label << false;
        QTest::newRow(qPrintable(QStringLiteral("complete") + tray))
            << true << QStringLiteral("complete") << label << false;
        QTest::newRow(qPrintable(QStringLiteral("focus, setting off") + tray))
            << false << QStringLiteral("focus") << label << false;
    }
}

void TestStatusItemController::timer()
{
    QFETCH(bool, showTimer);
    QFETCH(QString, phase);
    QFETCH(bool, supportsLabel);
    QFETCH(bool, shown);

    Tray tray;
    tray.icon.setSupportsLabel(supportsLabel);
    tray.rig.settings->setShowTimerInMenuBar(showTimer);
    if (phase == QLatin1String("focus"))
        tray.startFocus();
    else if (phase == QLatin1String("rest"))
        tray.model.startBreak();
    else if (phase == QLatin1String("complete"))
        tray.model.setPhase(Phase::complete);
    tray.item.refresh();

    const QString timer = tray.model.timerText();
    if (shown)
        QVERIFY(!timer.isEmpty());
    const bool labelled = shown && supportsLabel;
    QCOMPARE(tray.icon.label(), labelled ? QLatin1Char(' ') + timer : QString());
    // The picture is the eyes alone: a tray without text fits its icons into square cells, where
    // a wider picture would shrink beyond reading.
    QCOMPARE(tray.icon.image().width(), glyphWidth());
    QCOMPARE(tray.icon.toolTipDescription().contains(timer) && shown, shown);
}

void TestStatusItemController::theTimerRedrawsEverySecond_data()
{
    QTest::addColumn<bool>("supportsLabel");
    QTest::newRow("label") << true;
    QTest::newRow("tooltip only") << false;
}

void TestStatusItemController::theTimerRedrawsEverySecond()
{
    QFETCH(bool, supportsLabel);
    Tray tray;
    tray.icon.setSupportsLabel(supportsLabel);
    tray.startFocus();
    tray.item.refresh();
    QCOMPARE(tray.icon.label(), supportsLabel ? QStringLiteral(" 25:00") : QString());
    QVERIFY(tray.icon.toolTipDescription().endsWith(QStringLiteral(" · 25:00")));
    const QString words = tray.icon.toolTipDescription().chopped(QStringLiteral(" · 25:00").size());
    const int before = tray.icon.imageSets();
    const qint64 picture = tray.icon.image().cacheKey();

    // Only the time is new: the picture is neither drawn again nor handed over again.
    tray.rig.run(3);
    QCOMPARE(tray.icon.label(), supportsLabel ? QStringLiteral(" 24:57") : QString());
    QCOMPARE(tray.icon.toolTipDescription(), words + QStringLiteral(" · 24:57"));
    QCOMPARE(tray.icon.imageSets(), before);
    QCOMPARE(tray.icon.image().cacheKey(), picture);

    // A blink is a new picture, with the time still beside it; opening again brings the first
    // picture back without drawing it anew.
    tray.model.setBlinking(true);
    tray.item.refresh();
    QCOMPARE(tray.icon.imageSets(), before + 1);
    QVERIFY(tray.icon.image().cacheKey() != picture);
    QCOMPARE(tray.icon.toolTipDescription(), words + QStringLiteral(" · 24:57"));
    tray.model.setBlinking(false);
    tray.rig.run(1);
    QCOMPARE(tray.icon.imageSets(), before + 2);
    QCOMPARE(tray.icon.image().cacheKey(), picture);
    QCOMPARE(tray.icon.toolTipDescription(), words + QStringLiteral(" · 24:56"));

    // The session's end takes the time away and leaves the picture.
    tray.model.endSession(true);
    tray.item.refresh();
    QVERIFY(!tray.icon.toolTipDescription().contains(QLatin1Char(':')));
}

void TestStatusItemController::aPopoverOpenedAgainIsSizedForNow()
{
    Tray tray;
    tray.item.open(Route::main);
    FloatingPanel *panel = tray.item.panel();
    QVERIFY(panel->isVisible());
    tray.item.close();
    QTRY_VERIFY(!panel->isVisible());

    // The session starts and runs while the popover is closed.
    tray.startFocus();
    tray.rig.run(3);
    tray.item.open(Route::main);
    const QSize opened = panel->size();
    auto *root = qobject_cast<PopoverRoot *>(panel->root());
    QCOMPARE(root->screen(), PopoverRoot::Screen::focus);
    QCOMPARE(opened, root->sizeHint());
    // It came up at the size of the session's page, not at the start screen's to grow after.
    QTest::qWait(50);
    QCOMPARE(panel->size(), opened);
}

void TestStatusItemController::trayInk_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<int>("scheme"); // -1 unknown, 0 light, 1 dark
    QTest::addColumn<bool>("light");

    QTest::newRow("GNOME, light scheme: the bar is dark") << QStringLiteral("GNOME") << 0 << true;
    QTest::newRow("Ubuntu's GNOME") << QStringLiteral("ubuntu:GNOME") << -1 << true;
    QTest::newRow("Plasma, light scheme") << QStringLiteral("KDE") << 0 << false;
    QTest::newRow("Plasma, dark scheme") << QStringLiteral("KDE") << 1 << true;
    QTest::newRow("Plasma, scheme unknown") << QStringLiteral("KDE") << -1 << true;
    QTest::newRow("Xfce") << QStringLiteral("XFCE") << 0 << true;
    QTest::newRow("nothing known") << QString() << -1 << true;
}

void TestStatusItemController::trayInk()
{
    QFETCH(QString, desktop);
    QFETCH(int, scheme);
    QFETCH(bool, light);
    const std::optional<bool> dark = scheme < 0 ? std::nullopt : std::optional<bool>(scheme == 1);
    QCOMPARE(StatusItemController::trayInk(desktop, dark),
        light ? StatusItemController::lightInk() : StatusItemController::darkInk());
}

void TestStatusItemController::contextMenu_data()
{
    QTest::addColumn<bool>("dailyPlan");
    QTest::addColumn<bool>("justGo");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("planShown");
    QTest::addColumn<bool>("justGoShown");

    QTest::newRow("plain") << false << false << int(Phase::idle) << false << false;
    QTest::newRow("plan the day") << true << false << int(Phase::idle) << true << false;
    QTest::newRow("just go, idle") << false << true << int(Phase::idle) << false << true;
    QTest::newRow("just go, focus") << false << true << int(Phase::focus) << false << false;
    QTest::newRow("just go, break") << false << true << int(Phase::rest) << false << true;
    QTest::newRow("just go, complete") << true << true << int(Phase::complete) << true << true;
}

void TestStatusItemController::contextMenu()
{
    QFETCH(bool, dailyPlan);
    QFETCH(bool, justGo);
    QFETCH(int, phase);
    QFETCH(bool, planShown);
    QFETCH(bool, justGoShown);

    Tray tray;
    tray.rig.settings->setStoredDailyPlan(dailyPlan);
    tray.rig.settings->setStoredJustGo(justGo);
    tray.model.setPhase(Phase(phase));

    QStringList expected { QStringLiteral("Open ZU!"), QStringLiteral("Throw it in the jar…"),
        QStringLiteral("Distraction Jar"), QStringLiteral("Today's crimes") };
    if (planShown)
        expected << QStringLiteral("Today's plan");
    expected << QStringLiteral("Buddies");
    if (justGoShown)
        expected << QStringLiteral("Just go");
    // Separators are the empty titles; no updater, so Settings follows the first at once.
    expected << QString() << QStringLiteral("Settings…") << QString() << QStringLiteral("Quit ZU!");
    QCOMPARE(tray.item.contextMenuTitles(), expected);
}

void TestStatusItemController::contextMenuShortcuts()
{
    Tray tray;
    std::unique_ptr<QMenu> menu(tray.item.buildContextMenu());
    QCOMPARE(QAccessible::queryAccessibleInterface(menu.get())->text(QAccessible::Name), QStringLiteral("ZU!"));
    QStringList titles;
    QList<QKeySequence> shortcuts;
    int separators = 0;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            ++separators;
            continue;
        }
        if (!action->shortcut().isEmpty()) {
            titles << action->text();
            shortcuts << action->shortcut();
        }
    }
    QCOMPARE(separators, 2);
    QCOMPARE(titles, (QStringList { QStringLiteral("Settings…"), QStringLiteral("Quit ZU!") }));
    QCOMPARE(shortcuts,
        (QList<QKeySequence> { QKeySequence(QStringLiteral("Ctrl+,")), QKeySequence(QStringLiteral("Ctrl+Q")) }));
}

void TestStatusItemController::contextMenuActions()
{
    Tray tray;
    tray.rig.settings->setStoredJustGo(true);
    auto run = [&tray](const QString &title) {
        for (const StatusItemController::MenuItem &item : tray.item.contextMenuItems()) {
            if (item.title == title)
                return item.action();
        }
        QFAIL(qPrintable(QStringLiteral("no item ") + title));
    };

    run(QStringLiteral("Throw it in the jar…"));
    QCOMPARE(tray.rig.panels.calls, QStringList { QStringLiteral("showCapture:files") });

    run(QStringLiteral("Distraction Jar"));
    QVERIFY(tray.item.popoverShowing());
    QVERIFY(tray.model.route() == Route::later);
    run(QStringLiteral("Buddies"));
    QVERIFY(tray.model.route() == Route::buddies);

    run(QStringLiteral("Settings…"));
    QVERIFY(!tray.item.popoverShowing());

    run(QStringLiteral("Just go"));
    QVERIFY(tray.model.phase() == Phase::focus);
    QVERIFY(tray.model.session());
    QVERIFY(tray.model.session()->origin == SessionOrigin::justGo);
    QCOMPARE(tray.model.session()->minutes, 0);
    QCOMPARE(tray.model.session()->task, QString());
}

void TestStatusItemController::trayMenuFollowsTheModel()
{
    Tray tray;
    QMenu *menu = tray.icon.contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu, tray.item.trayMenu());
    // A screen reader names the menu, not "popup menu" alone.
    QCOMPARE(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name), QStringLiteral("ZU!"));
    const auto titles = [menu] {
        QStringList titles;
        for (const QAction *action : menu->actions())
            titles << (action->isSeparator() ? QString() : action->text());
        return titles;
    };
    QCOMPARE(titles(), tray.item.contextMenuTitles());

    // A host about to show it: filled in as it would be built now.
    tray.rig.settings->setStoredJustGo(true);
    QVERIFY(titles().contains(QStringLiteral("Just go")));
    emit menu->aboutToShow();
    QCOMPARE(titles(), tray.item.contextMenuTitles());
    // Nothing changed since: the same actions stay, so a host's ids stay good.
    const QList<QAction *> actions = menu->actions();
    emit menu->aboutToShow();
    tray.item.refresh();
    QCOMPARE(menu->actions(), actions);

    // A session starts; without any showing or tick, the menu no longer offers to start one.
    tray.startFocus();
    QVERIFY(!titles().contains(QStringLiteral("Just go")));
    QCOMPARE(titles(), tray.item.contextMenuTitles());

    // Its items do what the pop-up's do.
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Distraction Jar"))
            action->trigger();
        if (action->text() == QLatin1String("Quit ZU!"))
            QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
    QTRY_VERIFY(tray.item.popoverShowing());
    QVERIFY(tray.model.route() == Route::later);
}

void TestStatusItemController::leftClickToggles()
{
    Tray tray;
    tray.model.setRoute(Route::today);
    tray.icon.click();
    QVERIFY(tray.item.popoverShowing());
    // A plain click always opens the main page.
    QVERIFY(tray.model.route() == Route::main);
    auto *root = qobject_cast<PopoverRoot *>(tray.item.panel()->root());
    QVERIFY(root);
    QCOMPARE(root->model(), &tray.model);

    tray.icon.click();
    QVERIFY(!tray.item.popoverShowing());
    QTRY_VERIFY(!tray.item.panel()->isVisible());

    tray.icon.click();
    QVERIFY(tray.item.popoverShowing());
}

void TestStatusItemController::aClickWhileFadingOutOpensAgain()
{
    Tray tray;
    tray.icon.click();
    tray.icon.click();
    QVERIFY(tray.item.panel()->isDismissing());
    tray.icon.click();
    QVERIFY(tray.item.popoverShowing());
    // The fade-out's time runs out while the event loop is held; the loop's next pass finds it
    // over, and the panel presented again.
    QThread::msleep(FloatingPanel::fadeMs * 2);
    QCoreApplication::processEvents();
    QVERIFY(tray.item.panel()->isVisible());
}

void TestStatusItemController::placedUnderTheItemOrTheClick()
{
    Tray tray;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint at(screen.left() + 400, screen.top() + 10);
    tray.icon.click(at);
    QCOMPARE(tray.item.anchorRect(), std::optional<QRect>(QRect(at, QSize(1, 1))));
    const QRect underClick = tray.item.panel()->geometry();
    QCOMPARE(underClick.top(), at.y() + 1 + 6);
    QVERIFY(qAbs(underClick.center().x() - at.x()) <= 1);

    // The tray's own idea of the item wins over the click.
    tray.icon.click();
    const QRect item(screen.left() + 300, screen.top(), 24, 24);
    tray.icon.setGeometry(item);
    tray.icon.click(at);
    QVERIFY(tray.item.popoverShowing());
    QVERIFY(qAbs(tray.item.panel()->geometry().center().x() - item.center().x()) <= 1);
    QCOMPARE(tray.item.panel()->geometry().top(), item.bottom() + 1 + 6);
}

void TestStatusItemController::rightClickClosesThePopover()
{
    Tray tray;
    tray.icon.click();
    QVERIFY(tray.item.popoverShowing());
    tray.icon.rightClick(QPoint(100, 100));
    QVERIFY(!tray.item.popoverShowing());
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    closePopupMenus();

    QTRY_VERIFY(!tray.item.panel()->isVisible());
    tray.icon.click();
    QVERIFY(tray.item.popoverShowing());
}

void TestStatusItemController::openOnAnOpenPopoverOnlyChangesThePage()
{
    Tray tray;
    tray.model.setReduceMotion(false);
    tray.item.open(Route::main);
    QTRY_COMPARE(tray.item.panel()->windowOpacity(), 1.0);

    tray.item.open(Route::later);
    QVERIFY(tray.model.route() == Route::later);
    QVERIFY(tray.item.popoverShowing());
    // Shown already: no second fade-in.
    QCOMPARE(tray.item.panel()->windowOpacity(), 1.0);
}

void TestStatusItemController::escape()
{
    Tray tray;
    tray.item.open(Route::later);
    QTest::keyClick(tray.item.panel(), Qt::Key_Escape);
    QVERIFY(tray.model.route() == Route::main);
    QVERIFY(tray.item.popoverShowing());
    QTest::keyClick(tray.item.panel(), Qt::Key_Escape);
    QVERIFY(!tray.item.popoverShowing());

    // Esc in another window is none of the popover's business.
    tray.item.open(Route::today);
    QWidget elsewhere;
    elsewhere.show();
    QTest::keyClick(&elsewhere, Qt::Key_Escape);
    QVERIFY(tray.model.route() == Route::today);
    QVERIFY(tray.item.popoverShowing());

    // Once closed, Esc is no longer watched for.
    tray.item.close();
    tray.model.setRoute(Route::today);
    QTest::keyClick(tray.item.panel(), Qt::Key_Escape);
    QVERIFY(tray.model.route() == Route::today);
}

void TestStatusItemController::aClickElsewhereCloses()
{
    Tray tray;
    tray.icon.click();
    QTRY_VERIFY(tray.item.panel()->hasKeyboard());
    // Another window takes the keyboard.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(!tray.item.panel()->hasKeyboard());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(tray.item.panel(), &deactivate);
    QTRY_VERIFY(!tray.item.popoverShowing());

    // The click on the tray item that took the focus away was that close; it opens nothing.
    tray.icon.click();
    QVERIFY(!tray.item.popoverShowing());

    // A later click opens as usual.
    QTest::qWait(StatusItemController::clickAfterCloseMs + 50);
    tray.icon.click();
    QVERIFY(tray.item.popoverShowing());
}

void TestStatusItemController::aPassingGrabLeavesItOpen()
{
    // Another program's key press or a menu takes the keyboard for a moment and gives it back
    // within the grace: nothing was clicked elsewhere.
    Tray tray;
    tray.icon.click();
    QTRY_VERIFY(tray.item.panel()->hasKeyboard());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(tray.item.panel(), &deactivate);
    // The grace runs out while the event loop is held; the loop's next pass decides.
    QThread::msleep(StatusItemController::deactivationGraceMs + 50);
    QCoreApplication::processEvents();
    QVERIFY(tray.item.popoverShowing());
}

QTEST_MAIN(TestStatusItemController)
#include "TestStatusItemController.moc"
