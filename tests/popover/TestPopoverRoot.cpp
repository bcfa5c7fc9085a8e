/*
 * Tests the popover's root and the parts around it: the choice of screen, the back header, the
 * gear menu, the footer and the drawn wordmark. Pure choices are checked as static functions on
 * data tables; the rest builds real widgets over a model on fakes, changes the model or sends keys
 * and clicks, and compares what the widgets and the model then say. Two fixtures carry much of
 * this: a bare root widget with a model, and a whole tray with its panel. A hidden root follows
 * nothing, so it has to catch up or be shown before its screen can be trusted.
 */
#include "popover/PopoverRoot.h"

#include "TrayRig.h"

#include "app/StatusItemController.h"
#include "companion/views/AccessiblePopups.h"
#include "companion/views/BackHeader.h"
#include "companion/views/Environment.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "companion/views/Wordmark.h"
#include "dayviews/JarView.h"
#include "dayviews/PatternsView.h"
#include "dayviews/PlanView.h"
#include "dayviews/ReceiptView.h"
#include "dayviews/TodayView.h"
#include "dayviews/TrophiesView.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "popover/BreakView.h"
#include "popover/CompleteView.h"
#include "popover/FocusView.h"
#include "popover/FooterNav.h"
#include "popover/GearMenu.h"
#include "popover/StartScreen.h"
#include "popover/SuspiciousView.h"
#include "popover/WrapUpForm.h"
#include "storage/JarStore.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(PopoverRoot::Screen)
Q_DECLARE_METATYPE(BuddyRole::Kind)

namespace {

// The popover wrapped with a model on fakes, laid out as the panel lays it out and shown.
struct Popover
{
    // The root has neither a model nor a screen until zyEnvironment() hands it the model, so
    // measuring and showing come after that.
    Popover()
        : model(rig.build())
    {
        zyEnvironment(&root, model);
        root.adjustSize();
        // Screens still to be written are empty; the card still needs some room to be seen.
        root.resize(PopoverRoot::fixedWidth, std::max(root.height(), minimumHeight));
        root.show();
    }

    // The colour behind the screen, taken from a real drawing: 4 pixels in from the left edge at
    // half height. The root is first brought to the height of the screen it shows now, since a
    // change of screen changes the size.
    QColor ground()
    {
        root.resize(PopoverRoot::fixedWidth, std::max(root.sizeHint().height(), minimumHeight));
        return root.grab().toImage().pixelColor(4, root.height() / 2);
    }
    static constexpr int minimumHeight = 60;
    void startFocus() { model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {}); }

    // Declared in the order of their making: model is the reference that rig.build() returns, and
    // root is destroyed first, while the model it follows still exists.
    ModelRig rig;
    AppModel &model;
    PopoverRoot root;
};

// The tray on fakes, with no fades.
struct Tray : TrayRig
{
    Tray() { model.setReduceMotion(true); }
    // The panel is built by the first opening or by the preparation ahead of it, so this may be
    // called only after one of them.
    PopoverRoot *root() { return qobject_cast<PopoverRoot *>(item.panel()->root()); }
};

// Runs the entry of a gear menu with that title; false when the menu has none.
bool choose(GearMenu &gear, const QString &title)
{
    // The action is called directly, without a menu on the screen, so a test need not deal with an
    // open popup. The first entry with exactly that title wins.
    for (const GearMenu::Item &item : gear.items()) {
        if (item.title == title) {
            item.action();
            return true;
        }
    }
    return false;
}

QStringList linkTitles(const FooterNav &footer)
{
    QStringList titles;
    for (FooterLink *link : footer.links())
        titles << link->text();
    return titles;
}

// Counts what a widget and everything in it ask of the screen: repaints and layouts. (Screen
// readers' news cannot be watched here: the offscreen platform has no accessibility bridge.)
class ScreenWork : public QObject
{
public:
    // Watches the root and the widgets that are in it now. One created later is not watched, so a
    // test that expects counts of 0 has to make sure as well that no screen was swapped.
    explicit ScreenWork(QWidget &root)
    {
        root.installEventFilter(this);
        for (QWidget *child : root.findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    int repaints = 0;
    int layouts = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        // A request for an update counts like a painting, so work that is only queued shows up
        // too.
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
            ++repaints;
            break;
        case QEvent::LayoutRequest:
            ++layouts;
            break;
        default:
            break;
        }
        // The base class answers false, so the event still reaches the widget: counting changes
        // nothing for it.
        return QObject::eventFilter(watched, event);
    }
};

// The grid point (u, v) of the wordmark drawn in `rect`.
QPointF onGrid(const QRectF &rect, qreal u, qreal v)
{
    // The mark's grid is 132 wide and 100 high, whatever size it is drawn in: in a rectangle of
    // 264 × 200 at the origin the point (66, 50) lands on (132, 100).
    return QPointF(rect.x() + u * rect.width() / 132, rect.y() + v * rect.height() / 100);
}

} // namespace

class TestPopoverRoot : public QObject
{
    Q_OBJECT

private slots:
    // As main does, before anything asks for the application's accessible interface.
    void initTestCase() { exposePopupsToAccessibility(); }
    void buildsOnceTheEnvironmentComes();
    void tabReachesTheWayOut_data();
    void tabReachesTheWayOut();
    void screenChoice_data();
    void screenChoice();
    void screenOnTheCard_data();
    void screenOnTheCard();
    void theMainScreenFollowsThePhaseBehindAPage();
    void suspicionSwapsTheFocusScreen();
    void coolGroundOnlyForTheBreakScreen();
    void longTasksKeepThePopoverShort_data();
    void longTasksKeepThePopoverShort();
    void aClosedPopoverDoesNoWork_data();
    void aClosedPopoverDoesNoWork();
    void escapeGoesBackThenCloses();
    void returnBelongsToTheScreenShown_data();
    void returnBelongsToTheScreenShown();
    void returnPressesTheButtonTabbedTo_data();
    void returnPressesTheButtonTabbedTo();
    void builtAheadOfTheFirstClick();

    void backHeader();
    void backHeaderShowsTheTitleAsGiven();

    void gearMenuItems_data();
    void gearMenuItems();
    void gearMenuPagesKeepThePopoverOpen();
    void gearMenuClosesThePopoverBeforeCapture_data();
    void gearMenuClosesThePopoverBeforeCapture();
    void gearMenuWithoutTrayOrPanels();
    void openMenusReachScreenReaders_data();
    void openMenusReachScreenReaders();
    void eachScreenOpensOnANamedControl_data();
    void eachScreenOpensOnANamedControl();
    void everyButtonShowsTheKeyboard_data();
    void everyButtonShowsTheKeyboard();

    void footerLinks_data();
    void footerLinks();
    void footerSpacing_data();
    void footerSpacing();
    void footerLinksSetTheRoute();
    void laterBadgeCountsOpenJarItems();
    void buddiesCount_data();
    void buddiesCount();
    void personalityMenu();

    void wordmarkSize_data();
    void wordmarkSize();
    void wordmarkExclamation();
    void wordmarkCountersAndSeams();
    void wordmarkFollowsItsRectangle();
};

// Only some entries are listed: a menu may hold more, and the test looks for these among them.
void TestPopoverRoot::openMenusReachScreenReaders_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("gear menu") << false << QStringList { QStringLiteral("Settings…"), QStringLiteral("Quit ZU!") };
    QTest::newRow("tray menu") << true
                               << QStringList { QStringLiteral("Open ZU!"), QStringLiteral("Settings…"),
                                      QStringLiteral("Quit ZU!") };
}

// A screen reader's client walks the tree down from the application, as it reads the
// accessibility bus: an open menu is there, with its entries as items it can press.
void TestPopoverRoot::openMenusReachScreenReaders()
{
    QFETCH(bool, tray);
    QFETCH(QStringList, entries);
    Tray rig;
    GearMenu gear(rig.model);
    gear.resize(gear.sizeHint());
    gear.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gear));
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(application);
    // Named as the user knows it, whatever the folders are called.
    const QString folderName = QApplication::applicationName();
    const QString shownName = QApplication::applicationDisplayName();
    // Two different names for this check alone, so that the one a screen reader hears can only
    // come from the display name. The earlier pair is put back before a menu opens.
    QApplication::setApplicationName(QStringLiteral("Zy"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZU!"));
    QCOMPARE(application->text(QAccessible::Name), QStringLiteral("ZU!"));
    QApplication::setApplicationName(folderName);
    QApplication::setApplicationDisplayName(shownName);
    // Counted with the gear's window already up, so the one more found below is the menu. It is
    // expected at the end of the children, at index windows.
    const int windows = application->childCount();

    if (tray)
        rig.icon.rightClick(QPoint(200, 10));
    else
        QTest::mouseClick(&gear, Qt::LeftButton);
    QMenu *menu = nullptr;
    // A menu may open a moment after the click, so the search over the top-level windows is
    // repeated until a visible QMenu turns up.
    QTRY_VERIFY((menu = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *open = qobject_cast<QMenu *>(window); open && open->isVisible())
                return open;
        }
        return static_cast<QMenu *>(nullptr);
    }()));

    QCOMPARE(application->childCount(), windows + 1);
    QAccessibleInterface *shown = application->child(windows);
    QVERIFY(shown);
    QVERIFY(shown->object() == menu);
    QCOMPARE(shown->role(), QAccessible::PopupMenu);
    QCOMPARE(application->indexOfChild(shown), windows);
    QStringList items;
    for (int i = 0; i < shown->childCount(); ++i) {
        QAccessibleInterface *item = shown->child(i);
        // Separators are children of the menu too, with another role, and there is nothing to
        // press on them.
        if (!item || item->role() != QAccessible::MenuItem)
            continue;
        items << item->text(QAccessible::Name);
        QVERIFY(item->actionInterface());
        QVERIFY(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    for (const QString &entry : entries)
        QVERIFY2(items.contains(entry), qPrintable(items.join(QStringLiteral(", "))));

    // Closed, it is gone from the tree again.
    menu->close();
    QTRY_COMPARE(application->childCount(), windows);
}

void TestPopoverRoot::buildsOnceTheEnvironmentComes()
{
    PopoverRoot bare;
    QVERIFY(!bare.model());
    QVERIFY(!bare.screenWidget());

    Popover popover;
    QCOMPARE(popover.root.model(), &popover.model);
    QCOMPARE(popover.root.width(), PopoverRoot::fixedWidth);
    QVERIFY(qobject_cast<StartScreen *>(popover.root.screenWidget()));
}

// Three tests run over this table: the pure choice, the real screen on the card and the keyboard's
// first place, so a new row has to hold for all of them. Suspicion matters only on the main route
// during focus, and the cool ground belongs to main with rest alone.
void TestPopoverRoot::screenChoice_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("suspicious");
    QTest::addColumn<PopoverRoot::Screen>("screen");
    QTest::addColumn<bool>("cool");

    using S = PopoverRoot::Screen;
    QTest::newRow("main, idle") << Route::main << Phase::idle << false << S::start << false;
    QTest::newRow("main, focus") << Route::main << Phase::focus << false << S::focus << false;
    QTest::newRow("main, focus, suspicious") << Route::main << Phase::focus << true << S::suspicious << false;
    QTest::newRow("main, complete") << Route::main << Phase::complete << false << S::complete << false;
    QTest::newRow("main, rest") << Route::main << Phase::rest << false << S::rest << true;
    // A page wins over the phase, and a page during a break is on plain paper.
    QTest::newRow("today during focus") << Route::today << Phase::focus << false << S::today << false;
    QTest::newRow("today while suspicious") << Route::today << Phase::focus << true << S::today << false;
    QTest::newRow("jar during a break") << Route::later << Phase::rest << false << S::later << false;
    QTest::newRow("plan, idle") << Route::plan << Phase::idle << false << S::plan << false;
    QTest::newRow("patterns, complete") << Route::patterns << Phase::complete << false << S::patterns << false;
    QTest::newRow("receipt, rest") << Route::receipt << Phase::rest << false << S::receipt << false;
    QTest::newRow("trophies, idle") << Route::trophies << Phase::idle << false << S::trophies << false;
    QTest::newRow("buddies, focus") << Route::buddies << Phase::focus << false << S::buddies << false;
}

void TestPopoverRoot::screenChoice()
{
    QFETCH(Route, route);
    QFETCH(Phase, phase);
    QFETCH(bool, suspicious);
    QFETCH(PopoverRoot::Screen, screen);
    QFETCH(bool, cool);

    // Both functions are static and take the state as arguments, so no widget is needed. The fill
    // is not told of suspicion: the route and the phase decide it.
    QCOMPARE(PopoverRoot::screenFor(route, phase, suspicious), screen);
    QCOMPARE(PopoverRoot::fillFor(route, phase), cool ? Palette::coolPaper() : Palette::paper());
}

void TestPopoverRoot::eachScreenOpensOnANamedControl_data()
{
    screenChoice_data();
}

// As the popover opens, the keyboard is on the screen's first control with a name, which a
// screen reader says, never on the nameless screen itself.
void TestPopoverRoot::eachScreenOpensOnANamedControl()
{
    QFETCH(Route, route);
    QFETCH(Phase, phase);
    QFETCH(bool, suspicious);

    Popover popover;
    // Hidden, the root does not follow the model, so the state can be put together in steps;
    // catchUp() then builds the screen for the last of them, and showing it places the keyboard as
    // an opening does.
    popover.root.hide();
    // Focus and rest go through the calls that start them, which also give the model its session
    // or its break; the other phases are set directly.
    if (phase == Phase::focus)
        popover.startFocus();
    else if (phase == Phase::rest)
        popover.model.startBreak();
    else
        popover.model.setPhase(phase);
    if (suspicious)
        popover.model.setDriftLevel(DriftLevel::suspicious);
    popover.model.setRoute(route);
    popover.root.catchUp();
    popover.root.show();
    popover.root.activateWindow();
    // An inactive window has no focus widget to ask for, so its activation is awaited.
    QVERIFY(QTest::qWaitForWindowActive(&popover.root));

    QWidget *keyboard = QApplication::focusWidget();
    QVERIFY(keyboard);
    QVERIFY2(popover.root.screenWidget()->isAncestorOf(keyboard), keyboard->metaObject()->className());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(keyboard);
    QVERIFY(face);
    // The ancestor check above also passes for the screen itself; a name that is not empty is what
    // rules the screen out.
    QVERIFY2(!face->text(QAccessible::Name).trimmed().isEmpty(), keyboard->metaObject()->className());
    // The gear in a screen's header is the popover's menu: Tab reaches it, the screen does not
    // open on it.
    QVERIFY(!qobject_cast<GearMenu *>(keyboard));
}

void TestPopoverRoot::everyButtonShowsTheKeyboard_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("suspicious");
    QTest::newRow("start") << Phase::idle << false;
    QTest::newRow("focus") << Phase::focus << false;
    QTest::newRow("suspicious") << Phase::focus << true;
    QTest::newRow("done, with the wrap-up") << Phase::complete << false;
    QTest::newRow("break") << Phase::rest << false;
}

// Each button and choice of a main-road screen that Tab stops at is drawn otherwise while the
// keyboard is on it, so a keyboard user sees where it is.
void TestPopoverRoot::everyButtonShowsTheKeyboard()
{
    QFETCH(Phase, phase);
    QFETCH(bool, suspicious);
    Popover popover;
    // Both settings are on so that what they add to the screens is looked at too, such as the
    // wrap-up form on the completion screen.
    popover.model.settings().setStoredBreadcrumbs(true);
    popover.model.settings().setStoredTaskKinds(true);
    popover.model.setDraftTask(QStringLiteral("Write"));
    // The completion and break rows begin with a session as well: the one is ended after some time
    // at work, the other is interrupted by the break.
    if (phase != Phase::idle)
        popover.startFocus();
    if (phase == Phase::complete) {
        popover.rig.run(120);
        popover.model.endSession(true);
    } else if (phase == Phase::rest) {
        popover.model.startBreak();
    }
    if (suspicious)
        popover.model.setDriftLevel(DriftLevel::suspicious);
    popover.root.catchUp();
    popover.root.adjustSize();
    popover.root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&popover.root));
    QWidget *screen = popover.root.screenWidget();
    QVERIFY(screen);

    int looked = 0;
    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
        // A button that is hidden, disabled, outside the Tab order or without width is passed
        // over: either the keyboard does not stop there or there is nothing to compare.
        if (!button->isVisible() || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus)
            || button->width() == 0)
            continue;
        const QString name = QString::fromLatin1(button->metaObject()->className()) + u' ' + button->text();
        // Moves the keyboard off the button first. Otherwise the picture taken next could already
        // show the focus, and the two pictures would be equal however well it is drawn.
        screen->setFocus(Qt::OtherFocusReason);
        QVERIFY2(!button->hasFocus(), qPrintable(name));
        const QImage away = button->grab().toImage();
        // With Tab's own reason, so that the button gets the focus as it does from the keyboard.
        button->setFocus(Qt::TabFocusReason);
        QVERIFY2(button->hasFocus(), qPrintable(name));
        QVERIFY2(button->grab().toImage() != away, qPrintable(name));
        ++looked;
    }
    // A screen on which no button qualifies would pass the loop unchecked.
    QVERIFY(looked > 0);
}

void TestPopoverRoot::screenOnTheCard_data()
{
    screenChoice_data();
}

// Builds the real card for each row of the table and checks what screenFor() only names: a widget
// of the right type, alone on the card, on the right ground and filling its height. No catchUp()
// is needed, as a visible root follows each change of the model at once.
void TestPopoverRoot::screenOnTheCard()
{
    QFETCH(Route, route);
    QFETCH(Phase, phase);
    QFETCH(bool, suspicious);
    QFETCH(PopoverRoot::Screen, screen);
    QFETCH(bool, cool);

    Popover popover;
    if (phase == Phase::focus)
        popover.startFocus();
    else if (phase == Phase::rest)
        popover.model.startBreak();
    else
        popover.model.setPhase(phase);
    if (suspicious)
        popover.model.setDriftLevel(DriftLevel::suspicious);
    popover.model.setRoute(route);

    QCOMPARE(popover.root.screen(), screen);
    QWidget *shown = popover.root.screenWidget();
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    // Only one screen on the card at a time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int screens = 0;
    for (QWidget *child :
        popover.root.findChild<PanelChrome *>()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The screens of the main road are known by their type, the pages by the back header
        // inside them. Other children of the card are not screens and do not count.
        const bool isScreen = qobject_cast<StartScreen *>(child) || qobject_cast<FocusView *>(child)
            || qobject_cast<SuspiciousView *>(child) || qobject_cast<CompleteView *>(child)
            || qobject_cast<BreakView *>(child) || child->findChild<BackHeader *>();
        // Adds 1 or 0, as both sides are bool.
        screens += isScreen && child->isVisibleTo(&popover.root);
    }
    QCOMPARE(screens, 1);
    switch (screen) {
    case PopoverRoot::Screen::start:
        QVERIFY(qobject_cast<StartScreen *>(shown));
        break;
    case PopoverRoot::Screen::focus:
        QVERIFY(qobject_cast<FocusView *>(shown));
        break;
    case PopoverRoot::Screen::suspicious:
        QVERIFY(qobject_cast<SuspiciousView *>(shown));
        break;
    case PopoverRoot::Screen::complete:
        QVERIFY(qobject_cast<CompleteView *>(shown));
        break;
    case PopoverRoot::Screen::rest:
        QVERIFY(qobject_cast<BreakView *>(shown));
        break;
    case PopoverRoot::Screen::patterns:
        QVERIFY(qobject_cast<PatternsView *>(shown));
        break;
    case PopoverRoot::Screen::trophies:
        QVERIFY(qobject_cast<TrophiesView *>(shown));
        break;
    case PopoverRoot::Screen::later:
        QVERIFY(qobject_cast<JarView *>(shown));
        break;
    case PopoverRoot::Screen::plan:
        QVERIFY(qobject_cast<PlanView *>(shown));
        break;
    case PopoverRoot::Screen::today:
        QVERIFY(qobject_cast<TodayView *>(shown));
        break;
    case PopoverRoot::Screen::receipt:
        QVERIFY(qobject_cast<ReceiptView *>(shown));
        break;
    default:
        // The pages still to come: the header with the way back, and a line that says so.
        QVERIFY(shown->findChild<BackHeader *>());
        QVERIFY(shown->findChild<BackHeader *>()->titleLabel());
        break;
    }
    QCOMPARE(popover.root.fill(), cool ? Palette::coolPaper() : Palette::paper());
    // The card is exactly as tall as its screen, and 340 wide whatever the screen asks.
    QCOMPARE(popover.root.sizeHint().width(), PopoverRoot::fixedWidth);
    popover.root.adjustSize();
    QCOMPARE(popover.root.width(), PopoverRoot::fixedWidth);
    QCOMPARE(shown->height(), popover.root.height());
}

// A page covers the main screen without holding it still. The phase goes on changing behind the
// page, and Back only sets the route, so the screen is worked out anew from the phase at that
// moment.
void TestPopoverRoot::theMainScreenFollowsThePhaseBehindAPage()
{
    Popover popover;
    popover.startFocus();
    popover.model.setRoute(Route::today);
    // The session ends while the page is shown: the page stays.
    popover.model.endSession(true);
    QCOMPARE(popover.root.screen(), PopoverRoot::Screen::today);

    popover.startFocus();
    popover.model.setRoute(Route::today);
    BackHeader *header = popover.root.screenWidget()->findChild<BackHeader *>();
    QVERIFY(header);
    header->backButton()->click();
    QVERIFY(popover.model.route() == Route::main);
    // Back leads to the screen of the phase now, not always to the start screen.
    QVERIFY(qobject_cast<FocusView *>(popover.root.screenWidget()));
    QVERIFY(popover.model.phase() == Phase::focus);
}

void TestPopoverRoot::suspicionSwapsTheFocusScreen()
{
    Popover popover;
    popover.startFocus();
    // Held in a QPointer because the swap destroys the widget: a plain pointer would dangle by the
    // time the test asks about it.
    QPointer<QWidget> focus = popover.root.screenWidget();
    QVERIFY(qobject_cast<FocusView *>(focus.data()));
    popover.model.setDriftLevel(DriftLevel::suspicious);
    QVERIFY(qobject_cast<SuspiciousView *>(popover.root.screenWidget()));
    // Gone from sight at once; deleted once control is back in the loop.
    QVERIFY(!focus || !focus->isVisible());
    QTRY_VERIFY(!focus);
    // A fall from suspicious to drifting leaves the suspicious screen up; the focus screen returns
    // with focused.
    popover.model.setDriftLevel(DriftLevel::drifting);
    QVERIFY(qobject_cast<SuspiciousView *>(popover.root.screenWidget()));
    popover.model.setDriftLevel(DriftLevel::focused);
    QVERIFY(qobject_cast<FocusView *>(popover.root.screenWidget()));
}

// Looks at drawn pixels rather than asking fill(), so the painting is covered too. The break goes
// on throughout: the ground turns to plain paper for the jar and cool again on the way back to
// main.
void TestPopoverRoot::coolGroundOnlyForTheBreakScreen()
{
    Popover popover;
    QCOMPARE(popover.ground(), Palette::paper());
    popover.model.startBreak();
    QCOMPARE(popover.ground(), Palette::coolPaper());
    popover.model.setRoute(Route::later);
    QCOMPARE(popover.ground(), Palette::paper());
    popover.model.setRoute(Route::main);
    QCOMPARE(popover.ground(), Palette::coolPaper());
}

void TestPopoverRoot::longTasksKeepThePopoverShort_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("breadcrumbs");
    QTest::addColumn<int>("lines"); // how many lines the task may take

    QTest::newRow("completion") << Phase::complete << false << 3;
    QTest::newRow("completion with the wrap-up form") << Phase::complete << true << 3;
    QTest::newRow("focus") << Phase::focus << false << 2;
}

// A task of any length takes a few lines: the popover stays as tall as for a short one, give
// or take those lines, and far from the height of a screen.
void TestPopoverRoot::longTasksKeepThePopoverShort()
{
    QFETCH(Phase, phase);
    QFETCH(bool, breadcrumbs);
    QFETCH(int, lines);
    // Gathered rather than checked on the spot: a failing QVERIFY returns without a value, which a
    // lambda that returns a height cannot do.
    QStringList outside;
    const auto heightFor = [&](const QString &task) {
        // A new popover for each task, so nothing laid out for the first length can affect the
        // second.
        Popover popover;
        popover.model.settings().setStoredBreadcrumbs(breadcrumbs);
        if (phase == Phase::focus) {
            popover.model.startSession(task, 25, {}, {}, SessionOrigin::typed, {});
        } else {
            // The finished session is put in by hand, 25 minutes and their 1500 seconds, so no
            // time has to be run.
            CompletedSession done;
            done.task = task;
            done.minutes = 25;
            done.focusedSeconds = 1500;
            popover.model.setLastCompleted(done);
            popover.model.setPhase(Phase::complete);
        }
        popover.root.catchUp();
        const int height = popover.root.sizeHint().height();
        // Laid out at that height, the buttons at the bottom are inside.
        popover.root.resize(PopoverRoot::fixedWidth, height);
        // Layouts run on posted requests; until these are delivered the buttons may still have
        // their earlier places.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QAbstractButton *button : popover.root.findChildren<QAbstractButton *>()) {
            // Mapped into the root's coordinates, as a button's own position is relative to its
            // parent.
            const QRect area(button->mapTo(&popover.root, QPoint()), button->size());
            if (button->isVisible() && !popover.root.rect().contains(area))
                outside << button->text();
        }
        return height;
    };
    const int shortHeight = heightFor(QStringLiteral("Write the report"));
    QString longTask;
    // Adds 19 characters a time until there are at least 2000: 106 repeats, 2014 characters.
    while (longTask.size() < 2000)
        longTask += QStringLiteral("budget calculation ");
    const int longHeight = heightFor(longTask);
    const int line = QFontMetrics(Fonts::ui(15, QFont::DemiBold)).lineSpacing();
    // The short task already takes one line, so the long one may add lines - 1 of them: two line
    // heights on the completion screen, one on the focus screen, with 2 pixels of slack.
    QVERIFY2(longHeight <= shortHeight + (lines - 1) * line + 2,
        qPrintable(QStringLiteral("%1 against %2").arg(longHeight).arg(shortHeight)));
    QVERIFY(longHeight < 900);
    QCOMPARE(outside, QStringList());
}

void TestPopoverRoot::aClosedPopoverDoesNoWork_data()
{
    QTest::addColumn<QString>("phase");
    QTest::newRow("a session") << QStringLiteral("focus");
    QTest::newRow("a break") << QStringLiteral("rest");
}

// Runs five seconds of a session or a break behind a hidden popover and counts what its widgets
// ask for. Ticks, blinks and changes of level must not cost a painting or a layout while nobody
// sees them; in return, opening has to catch up before the first painting.
void TestPopoverRoot::aClosedPopoverDoesNoWork()
{
    QFETCH(QString, phase);

    // Opened once on the start screen, then closed, as the tray leaves it.
    Popover popover;
    QVERIFY(QTest::qWaitForWindowExposed(&popover.root));
    popover.root.hide();
    // Hiding can leave events of its own in the queue; they are worked off before the counting
    // starts.
    QCoreApplication::processEvents();

    ScreenWork work(popover.root);
    QWidget *start = popover.root.screenWidget();
    if (phase == QLatin1String("focus"))
        popover.startFocus();
    else
        popover.model.startBreak();
    for (int second = 0; second < 5; ++second) {
        popover.rig.run(1);
        // A blink every other second, as lively as the eyes ever get.
        popover.model.setBlinking(second % 2 == 0);
        // Seconds 0, 2 and 4 set suspicious along with a blink, 1 and 3 take them back, so the
        // loop ends on suspicious. That is the screen expected when the session row is opened
        // again.
        popover.model.setDriftLevel(second % 2 == 0 ? DriftLevel::suspicious : DriftLevel::focused);
        QCoreApplication::processEvents();
    }
    QCOMPARE(work.repaints, 0);
    QCOMPARE(work.layouts, 0);
    // Not even the screen was changed behind the closed door.
    QCOMPARE(popover.root.screenWidget(), start);

    // Opened again it shows the screen of now at once, before anything is painted.
    popover.root.show();
    // Painting waits for the event loop, and show() has swapped the screen by then, so the
    // outdated start screen is not drawn first.
    QCOMPARE(work.repaints, 0);
    if (phase == QLatin1String("focus"))
        QVERIFY(qobject_cast<SuspiciousView *>(popover.root.screenWidget()));
    else
        QVERIFY(qobject_cast<BreakView *>(popover.root.screenWidget()));
    QCOMPARE(popover.root.fill(), phase == QLatin1String("rest") ? Palette::coolPaper() : Palette::paper());
}

// Escape has two steps: on a page it sets the route back to main and leaves the popover open, on
// the main screen it closes the popover. The key goes once to a widget inside the page and once to
// the panel, and has to work from both places.
void TestPopoverRoot::escapeGoesBackThenCloses()
{
    Tray tray;
    tray.item.open(Route::main);
    // A menu of its own on the same model can stand in for the one on the screen, since choosing a
    // page works through the model's route.
    GearMenu gear(tray.model);
    QVERIFY(choose(gear, QStringLiteral("Distraction Jar")));
    QCOMPARE(tray.root()->screen(), PopoverRoot::Screen::later);

    // Escape where the keyboard is in the popover: the page's back button's window.
    QWidget *inside = tray.root()->screenWidget()->findChild<BackHeader *>();
    QTest::keyClick(inside, Qt::Key_Escape);
    QVERIFY(tray.model.route() == Route::main);
    QCOMPARE(tray.root()->screen(), PopoverRoot::Screen::start);
    QVERIFY(tray.item.popoverShowing());
    QTest::keyClick(tray.item.panel(), Qt::Key_Escape);
    QVERIFY(!tray.item.popoverShowing());

    // Reopened on a page by a caller, it shows that page; a plain open shows main.
    tray.item.open(Route::trophies);
    QCOMPARE(tray.root()->screen(), PopoverRoot::Screen::trophies);
    tray.item.close();
    tray.icon.click();
    QTRY_VERIFY(tray.item.popoverShowing());
    QCOMPARE(tray.root()->screen(), PopoverRoot::Screen::start);
}

void TestPopoverRoot::returnBelongsToTheScreenShown_data()
{
    // What brings the screen, where the keyboard is when Return comes (nothing: where the screen
    // opens; "type …": that typed where the screen opens; else the control of that name, tabbed
    // to), the screen, and the phase Return leads to. On a choice or in the start screen's field,
    // Return presses the screen's main button ("DO THE THING", "Get back to it", "I'M BACK",
    // "TAKE A BREAK") and chooses nothing; in the wrap-up's fields it saves the form.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("on");
    QTest::addColumn<PopoverRoot::Screen>("screen");
    QTest::addColumn<Phase>("after");

    QTest::newRow("start, in the task field") << "draft"
                                              << "" << PopoverRoot::Screen::start << Phase::focus;
    QTest::newRow("start, on a length") << "draft"
                                        << "45 minutes" << PopoverRoot::Screen::start << Phase::focus;
    QTest::newRow("start, on the open timer") << "draft"
                                              << "No timer" << PopoverRoot::Screen::start << Phase::focus;
    QTest::newRow("Take a break, clicked") << "click Take a break"
                                           << "" << PopoverRoot::Screen::rest << Phase::focus;
    QTest::newRow("a break from a command") << "command"
                                            << "" << PopoverRoot::Screen::rest << Phase::focus;
    QTest::newRow("suspicion") << "drift"
                               << "" << PopoverRoot::Screen::suspicious << Phase::focus;
    QTest::newRow("End session, on Done") << "click End session"
                                          << "" << PopoverRoot::Screen::complete << Phase::rest;
    QTest::newRow("End session, on Partly") << "click End session"
                                            << "Partly" << PopoverRoot::Screen::complete << Phase::rest;
    QTest::newRow("the session runs out") << "time"
                                          << "" << PopoverRoot::Screen::complete << Phase::rest;
    QTest::newRow("an unnamed session, its name typed")
        << "unnamed"
        << "type Budget" << PopoverRoot::Screen::complete << Phase::complete;
}

// Opens the popover, makes the change while it is open, puts the keyboard where the row says and
// sends Return to the window. Each change is a small command in a string: "click " and "type "
// carry their argument after the space, and an empty "on" leaves the keyboard where the screen put
// it.
void TestPopoverRoot::returnBelongsToTheScreenShown()
{
    QFETCH(QString, change);
    QFETCH(QString, on);
    QFETCH(PopoverRoot::Screen, screen);
    QFETCH(Phase, after);
    Tray tray;
    // With breadcrumbs a stopped session ends on the completion screen, with its wrap-up form;
    // without, a session with no name asks for its name alone.
    tray.model.settings().setStoredBreadcrumbs(change != u"unnamed");
    if (change == u"draft")
        tray.model.setDraftTask(QStringLiteral("Write"));
    else if (change == u"unnamed")
        tray.model.startSession(QString(), 0, {}, {}, SessionOrigin::justGo, {});
    else
        tray.model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    tray.item.open(Route::main);
    FloatingPanel *panel = tray.item.panel();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel));

    if (change.startsWith(QLatin1String("click ")) || change == u"unnamed") {
        // mid(6) cuts off "click ", so "click Take a break" looks for the button "Take a break".
        // The unnamed row has no such argument and presses "End session".
        const QString title = change == u"unnamed" ? QStringLiteral("End session") : change.mid(6);
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : tray.root()->screenWidget()->findChildren<QAbstractButton *>()) {
            if (candidate->text() == title)
                button = candidate;
        }
        QVERIFY(button);
        // A mouse click at the button's middle rather than click(): the real event can move the
        // keyboard as well, as it does for a user.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    } else if (change == u"time") {
        // 1501 seconds, one more than the 25 minutes, so the next tick finds the time used up.
        tray.rig.clock.advance(25 * 60 + 1);
        tray.model.tick();
    } else if (change == u"command") {
        tray.model.startBreak();
    } else if (change == u"drift") {
        tray.model.setDriftLevel(DriftLevel::suspicious);
    }
    QCOMPARE(tray.root()->screen(), screen);
    QVERIFY(tray.item.popoverShowing());

    // The screen gives its first control the keyboard once the change is done.
    QTRY_VERIFY(QApplication::focusWidget() && tray.root()->screenWidget()->isAncestorOf(QApplication::focusWidget()));
    // A control is found by the name a screen reader would say. No widget, or one without an
    // accessible interface, gives an empty name, so the lambda can be asked while nothing has the
    // focus.
    const auto nameOf = [](QWidget *widget) {
        QAccessibleInterface *face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    };
    if (on.startsWith(QLatin1String("type "))) {
        QVERIFY2(
            qobject_cast<QLineEdit *>(QApplication::focusWidget()), qPrintable(nameOf(QApplication::focusWidget())));
        // mid(5) drops "type ", so "type Budget" enters "Budget", the name the completed session
        // is expected to carry at the end.
        QTest::keyClicks(QApplication::focusWidget(), on.mid(5));
    } else if (!on.isEmpty()) {
        // At most 30 presses, so a name that Tab does not reach fails at the comparison below
        // instead of looping for ever.
        for (int tab = 0; tab < 30 && nameOf(QApplication::focusWidget()) != on; ++tab)
            QTest::keyClick(panel->windowHandle(), Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), on);
    }
    const QString focused = nameOf(QApplication::focusWidget());
    // Noted before Return, because a Return that chose the length under the keyboard would change
    // it: on "45 minutes" the session still has to start with the length drafted before.
    const int minutes = tray.model.draftMinutes();

    // Return as the keyboard sends it: to the popover's window, which hands it to its focus.
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    QVERIFY2(tray.model.phase() == after,
        qPrintable(QStringLiteral("on \"") + focused + QStringLiteral("\": ") + toString(tray.model.phase())));
    // The phase alone would not catch every wrong Return. In the suspicious row it is focus before
    // and after, and in the unnamed row it is complete both times, so other state of the model is
    // looked at as well.
    if (screen == PopoverRoot::Screen::start) {
        // The length the keyboard was on was not chosen by Return.
        QVERIFY(tray.model.session());
        QCOMPARE(tray.model.session()->minutes, minutes);
    } else if (screen == PopoverRoot::Screen::suspicious) {
        QVERIFY(tray.model.driftLevel() == DriftLevel::focused);
        QVERIFY(!tray.item.popoverShowing());
    } else if (after == Phase::complete) {
        QVERIFY(tray.model.wrapUpSaved());
        QCOMPARE(tray.model.lastCompleted()->task, on.mid(5));
    }
}

void TestPopoverRoot::returnPressesTheButtonTabbedTo_data()
{
    // What brings the screen, the button Tab is pressed until, the phase its press leads to.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("target");
    QTest::addColumn<Phase>("after");
    QTest::addColumn<bool>("keypad");
    // Each row comes twice, as Return and the keypad's Enter are different keys in Qt. The key is
    // part of the row's name, which keeps the names apart.
    for (const bool keypad : { false, true }) {
        const QString key = keypad ? QStringLiteral(", keypad Enter") : QStringLiteral(", Return");
        QTest::newRow(qPrintable(QStringLiteral("DONE, Finish") + key)) << "time"
                                                                        << "Finish" << Phase::idle << keypad;
        QTest::newRow(qPrintable(QStringLiteral("STOP, Finish") + key)) << "stop"
                                                                        << "Finish" << Phase::idle << keypad;
        QTest::newRow(qPrintable(QStringLiteral("STOP, Save") + key)) << "stop"
                                                                      << "Save" << Phase::complete << keypad;
        QTest::newRow(qPrintable(QStringLiteral("break, Done for now") + key))
            << "break"
            << "Done for now" << Phase::idle << keypad;
        QTest::newRow(qPrintable(QStringLiteral("break, +5 min") + key)) << "break"
                                                                         << "+5 min" << Phase::rest << keypad;
        QTest::newRow(qPrintable(QStringLiteral("focus, Take a break") + key))
            << "focus"
            << "Take a break" << Phase::rest << keypad;
        QTest::newRow(qPrintable(QStringLiteral("focus, End session") + key)) << "focus"
                                                                              << "End session" << Phase::idle << keypad;
        QTest::newRow(qPrintable(QStringLiteral("suspicious, the claim") + key))
            << "drift"
            << "I swear it's work" << Phase::focus << keypad;
    }
}

// Tab to a button of the screen the popover shows, then Return or the keypad's Enter as the
// keyboard sends them: that button is pressed, not the screen's main action.
void TestPopoverRoot::returnPressesTheButtonTabbedTo()
{
    QFETCH(QString, change);
    QFETCH(QString, target);
    QFETCH(Phase, after);
    QFETCH(bool, keypad);
    Tray tray;
    tray.model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    // The state is made before the popover opens, so each row starts on its own screen as a fresh
    // opening shows it. A row that names none of these changes stays in the running session.
    if (change == u"time") {
        tray.rig.clock.advance(25 * 60 + 1);
        tray.model.tick();
    } else if (change == u"stop") {
        tray.model.settings().setStoredBreadcrumbs(true);
        tray.rig.clock.advance(60);
        tray.model.tick();
        tray.model.endSession(true);
    } else if (change == u"break") {
        tray.model.startBreak();
    } else if (change == u"drift") {
        tray.model.setDriftLevel(DriftLevel::suspicious);
    }
    tray.item.open(Route::main);
    FloatingPanel *panel = tray.item.panel();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel));
    // The "+5 min" row stays in the break, so a longer rest than this is the sign that the button
    // was pressed.
    const double breakLength = tray.model.rest() ? tray.model.rest()->length : 0;

    const auto onTarget = [&] {
        // No focus at all, or a focus that is no button, gives false: qobject_cast() passes null
        // through.
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        return button && button->text() == target;
    };
    if (target == u"Save") {
        // Save takes the keyboard once how it went is told.
        auto *complete = qobject_cast<CompleteView *>(tray.root()->screenWidget());
        QVERIFY(complete && complete->wrapUp());
        complete->wrapUp()->chip(Outcome::done)->click();
    }
    // Goes on from wherever the keyboard is and gives up after 30 presses; the check that follows
    // then fails.
    for (int tab = 0; tab < 30 && !onTarget(); ++tab)
        QTest::keyClick(panel->windowHandle(), Qt::Key_Tab);
    QVERIFY(onTarget());
    if (keypad)
        QTest::keyClick(panel->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    // Compared as text, so that a failure shows the names of the phases.
    QCOMPARE(toString(tray.model.phase()), toString(after));
    if (target == u"+5 min")
        QVERIFY(tray.model.rest() && tray.model.rest()->length > breakLength);
    // Saving leaves the phase at complete, so only the saved flag tells it from a Return that did
    // nothing.
    if (target == u"Save")
        QVERIFY(tray.model.wrapUpSaved());
    if (change == u"drift")
        QVERIFY(tray.model.driftLevel() == DriftLevel::focused);
}

// Without an opening the panel does not exist at first; a refresh of the tray item sets off its
// building after a delay, so that the first click finds it ready. The test keeps the panel's
// pointer to see that open() and a second preparation use the same one.
void TestPopoverRoot::builtAheadOfTheFirstClick()
{
    Tray tray;
    QVERIFY(!tray.item.panel());
    // The launch's first redraw; a moment later the popover is built, hidden.
    tray.item.refresh();
    // The build comes after prepareDelayMs; the two seconds on top leave room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(tray.item.panel(), StatusItemController::prepareDelayMs + 2000);
    FloatingPanel *panel = tray.item.panel();
    QVERIFY(!panel->isVisible());
    QVERIFY(!tray.item.popoverShowing());
    QVERIFY(tray.root()->screenWidget());
    // Built, it still follows nothing while closed.
    QWidget *start = tray.root()->screenWidget();
    tray.model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    QCOMPARE(tray.root()->screenWidget(), start);

    // The first click uses it, caught up with the session.
    tray.item.open(Route::main);
    QCOMPARE(tray.item.panel(), panel);
    QVERIFY(tray.item.popoverShowing());
    QCOMPARE(tray.root()->screen(), PopoverRoot::Screen::focus);
    // Preparing again changes nothing.
    tray.item.preparePopover();
    QCOMPARE(tray.item.panel(), panel);
    QVERIFY(tray.item.popoverShowing());
}

void TestPopoverRoot::backHeader()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.setRoute(Route::patterns);
    // Made without a parent: the header takes it in, as the parent check below shows, and a Qt
    // parent deletes its children.
    auto *trailing = new QLabel(QStringLiteral("7 days"));
    BackHeader header(model, QStringLiteral("Patterns"), trailing);
    header.resize(304, 30);
    header.show();

    QCOMPARE(header.backButton()->accessibleName(), QStringLiteral("Back"));
    QCOMPARE(header.backButton()->size(), QSize(26, 26));
    auto *wordmark = header.findChild<Wordmark *>();
    QVERIFY(wordmark);
    QCOMPARE(wordmark->markHeight(), 20.0);
    // Left to right: back, wordmark, title, then the trailing view at the right end.
    QVERIFY(header.backButton()->x() < wordmark->x());
    QVERIFY(wordmark->geometry().right() < header.titleLabel()->x());
    QCOMPARE(trailing->parentWidget(), &header);
    // QRect::right() is x + width - 1, so in a header 304 wide the last pixel column is 303.
    QCOMPARE(trailing->geometry().right(), header.width() - 1);

    header.backButton()->click();
    QVERIFY(model.route() == Route::main);
    // Back is back to main and nothing else: the phase is untouched.
    QVERIFY(model.phase() == Phase::idle);

    // Without a title no label is made at all, rather than an empty one.
    BackHeader bare(model, std::nullopt);
    QVERIFY(!bare.titleLabel());
    QVERIFY(!bare.trailing());
    QVERIFY(bare.findChildren<QLabel *>().isEmpty());
}

void TestPopoverRoot::backHeaderShowsTheTitleAsGiven()
{
    ModelRig rig;
    AppModel &model = rig.build();
    const QString title = QStringLiteral("<b>Today's</b> & “crimes”");
    BackHeader header(model, title);
    QCOMPARE(header.titleLabel()->text(), title);
    // The format has to be set to plain: the automatic one of a QLabel would take "<b>" for
    // markup.
    QCOMPARE(header.titleLabel()->textFormat(), Qt::PlainText);
}

void TestPopoverRoot::gearMenuItems_data()
{
    QTest::addColumn<bool>("plan");
    QTest::addColumn<bool>("patterns");
    QTest::addColumn<bool>("achievements");
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<QStringList>("titles");

    const QString settings = QStringLiteral("Settings…");
    const QString today = QStringLiteral("Today's crimes");
    const QString jar = QStringLiteral("Distraction Jar");
    // The entries after the optional pages. The null string is the divider, which has no title.
    const QString tail[]
        = { QStringLiteral("Buddies"), QStringLiteral("Quick capture"), QString(), QStringLiteral("Quit ZU!") };
    // Puts the pages that are switched on between the fixed start and the fixed end. With no page
    // there are seven entries: three, then the four of tail.
    const auto titles = [&](const QStringList &pages) {
        QStringList all { settings, today, jar };
        all << pages;
        for (const QString &title : tail)
            all << title;
        return all;
    };
    // No update item: the divider is followed directly by "Quit ZU!".
    QTest::newRow("all four off") << false << false << false << false << titles({});
    QTest::newRow("receipt only") << false << false << false << true << titles({ QStringLiteral("Today's receipt") });
    QTest::newRow("trophies and receipt")
        << false << false << true << true
        << titles({ QStringLiteral("Trophy cabinet"), QStringLiteral("Today's receipt") });
    QTest::newRow("all four on") << true << true << true << true
                                 << titles({ QStringLiteral("Today's plan"), QStringLiteral("Patterns"),
                                        QStringLiteral("Trophy cabinet"), QStringLiteral("Today's receipt") });
}

// The list from titles() and the menu that pops up are held against the same expected titles, so
// the two cannot drift apart. The settings are in place before the gear is made.
void TestPopoverRoot::gearMenuItems()
{
    QFETCH(bool, plan);
    QFETCH(bool, patterns);
    QFETCH(bool, achievements);
    QFETCH(bool, receipt);
    QFETCH(QStringList, titles);

    ModelRig rig;
    AppModel &model = rig.build();
    SettingsStore &settings = *rig.settings;
    settings.setStoredDailyPlan(plan);
    settings.setStoredPatterns(patterns);
    settings.setStoredAchievements(achievements);
    settings.setReceipt(receipt);
    GearMenu gear(model);
    QCOMPARE(gear.titles(), titles);
    QCOMPARE(gear.accessibleName(), QStringLiteral("ZU! menu"));

    // The menu that pops up holds the same entries, the divider as a separator.
    std::unique_ptr<QMenu> menu(gear.buildMenu());
    QStringList shown;
    for (QAction *action : menu->actions())
        shown << (action->isSeparator() ? QString() : action->text());
    QCOMPARE(shown, titles);
    for (QAction *action : menu->actions())
        QVERIFY(action->shortcut().isEmpty());
}

// Pages open inside the popover, so choosing one changes the route and nothing else: the popover
// is not closed, no panel is called for and the session goes on.
void TestPopoverRoot::gearMenuPagesKeepThePopoverOpen()
{
    ModelRig rig;
    AppModel &model = rig.build();
    // Records what it is asked instead of showing anything. It counts as showing, so an attempt to
    // close the popover would turn up in closes.
    RecordingStatusItem item;
    item.showing = true;
    model.setStatusItem(&item);
    model.setPanels(&rig.panels);
    rig.settings->setStoredDailyPlan(true);
    rig.settings->setStoredPatterns(true);
    rig.settings->setStoredAchievements(true);
    rig.settings->setReceipt(true);
    model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    // A copy taken before the menu is used, to see at the end that looking at pages left the
    // running session as it was.
    const FocusSession session = *model.session();
    // Starting the session may already have closed the popover or called for panels, so both
    // records are emptied before the menu is used.
    item.closes = 0;
    rig.panels.calls.clear();

    GearMenu gear(model);
    const QList<QPair<QString, Route>> pages { { QStringLiteral("Today's crimes"), Route::today },
        { QStringLiteral("Distraction Jar"), Route::later }, { QStringLiteral("Today's plan"), Route::plan },
        { QStringLiteral("Patterns"), Route::patterns }, { QStringLiteral("Trophy cabinet"), Route::trophies },
        { QStringLiteral("Today's receipt"), Route::receipt }, { QStringLiteral("Buddies"), Route::buddies } };
    for (const auto &[title, route] : pages) {
        QVERIFY2(choose(gear, title), qPrintable(title));
        QVERIFY2(model.route() == route, qPrintable(title));
    }
    QCOMPARE(item.closes, 0);
    QVERIFY(rig.panels.calls.isEmpty());
    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(*model.session(), session);
}

namespace {

// Notes how many times the popover had been closed when capture was asked for.
class CapturePanels : public RecordingPanels
{
public:
    explicit CapturePanels(RecordingStatusItem &item)
        : m_item(item)
    { }
    void showCapture(bool startsSession) override
    {
        // Taken before the call is passed on, so the number says how often the popover had been
        // closed by the time capture was asked for. A popover closed too late would leave it one
        // short.
        closesBefore << m_item.closes;
        RecordingPanels::showCapture(startsSession);
    }
    QList<int> closesBefore;

private:
    RecordingStatusItem &m_item;
};

} // namespace

void TestPopoverRoot::gearMenuClosesThePopoverBeforeCapture_data()
{
    QTest::addColumn<bool>("inSession");
    QTest::addColumn<QString>("call");
    QTest::newRow("idle: a capture starts a session") << false << QStringLiteral("showCapture:starts");
    QTest::newRow("in a session: into the jar") << true << QStringLiteral("showCapture:files");
}

void TestPopoverRoot::gearMenuClosesThePopoverBeforeCapture()
{
    QFETCH(bool, inSession);
    QFETCH(QString, call);

    ModelRig rig;
    AppModel &model = rig.build();
    // With this setting a capture starts a session while none is running; inside one it goes to
    // the jar, and the recorded call tells the two apart.
    rig.settings->setStoredCaptureStarts(true);
    RecordingStatusItem item;
    item.showing = true;
    CapturePanels panels(item);
    model.setStatusItem(&item);
    model.setPanels(&panels);
    if (inSession)
        model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    panels.calls.clear();
    // Starting a session may have closed the popover already, so the count up to here is only the
    // base for the ones below.
    const int closesBefore = item.closes;
    QCOMPARE(model.captureStartsSession(), !inSession);

    GearMenu gear(model);
    // Twice in a row: each asks for an empty field again.
    QVERIFY(choose(gear, QStringLiteral("Quick capture")));
    QVERIFY(choose(gear, QStringLiteral("Quick capture")));
    QCOMPARE(panels.calls, QStringList({ call, call }));
    // The popover was closed before the capture panel was asked for, each time.
    QCOMPARE(panels.closesBefore, QList<int>({ closesBefore + 1, closesBefore + 2 }));

    // Settings closes the popover as well, which makes three, and it is no page: the route stays
    // at main.
    QVERIFY(choose(gear, QStringLiteral("Settings…")));
    QCOMPARE(item.closes, closesBefore + 3);
    QVERIFY(model.route() == Route::main);
}

void TestPopoverRoot::gearMenuWithoutTrayOrPanels()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.setStatusItem(nullptr);
    model.setPanels(nullptr);
    GearMenu gear(model);
    // Nothing to close and nothing to show: both are skipped quietly.
    QVERIFY(choose(gear, QStringLiteral("Quick capture")));
    QVERIFY(choose(gear, QStringLiteral("Settings…")));
    QVERIFY(choose(gear, QStringLiteral("Buddies")));
    QVERIFY(model.route() == Route::buddies);
}

// A dot stands between neighbouring links, so there is one dot fewer than there are links.
void TestPopoverRoot::footerLinks_data()
{
    QTest::addColumn<bool>("plan");
    QTest::addColumn<bool>("buddies");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<int>("dots");

    QTest::newRow("plan and buddies off") << false << false << QStringList { "Later", "Today" } << 1;
    QTest::newRow("plan on") << true << false << QStringList { "Later", "Today", "Plan" } << 2;
    QTest::newRow("buddies on") << false << true << QStringList { "Later", "Today", "Buddies" } << 2;
    QTest::newRow("both on") << true << true << QStringList { "Later", "Today", "Plan", "Buddies" } << 3;
}

void TestPopoverRoot::footerLinks()
{
    QFETCH(bool, plan);
    QFETCH(bool, buddies);
    QFETCH(QStringList, links);
    QFETCH(int, dots);

    ModelRig rig;
    AppModel &model = rig.build();
    FooterNav footer(model);
    footer.resize(304, footer.sizeHint().height());
    footer.setFixedWidth(304);
    footer.show();
    // Switched while the footer is up: it follows at once.
    rig.settings->setStoredDailyPlan(plan);
    rig.settings->setBuddiesEnabled(buddies);
    QCOMPARE(linkTitles(footer), links);
    int shownDots = 0;
    // A dot may still exist as a hidden label while its link is switched off, so only the visible
    // ones count. The bool adds 1 or 0.
    for (QLabel *label : footer.findChildren<QLabel *>())
        shownDots += label->isVisibleTo(&footer) && label->text() == QStringLiteral("\u00B7");
    QCOMPARE(shownDots, dots);
    // The personality switch sits at the right end, whole, even with the longest short title.
    rig.settings->setPersonality(Personality::passiveAggressive);
    // The longer title asks for a new layout through posted events. Unless they are delivered and
    // the layout is run, the places checked below could be the old ones.
    QCoreApplication::sendPostedEvents();
    footer.layout()->activate();
    PersonalityButton *personality = footer.personalityButton();
    QVERIFY(personality->x() > footer.links().last()->geometry().right());
    // As wide as its hint asks, so the text was not squeezed; the links are held to the same
    // below.
    QCOMPARE(personality->width(), personality->sizeHint().width());
    QVERIFY(personality->geometry().right() < footer.width());
    for (FooterLink *link : footer.links())
        QCOMPARE(link->width(), link->sizeHint().width());
}

// What the items leave free is shared among the gaps and held between 6 and 14. 304 - 200 leaves
// 104, or 13 for each of 8 gaps; 304 - 150 would give 19, cut to 14; 304 - 290 gives less than 2,
// raised to 6.
void TestPopoverRoot::footerSpacing_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("spacing");
    // Eight gaps between nine items.
    QTest::newRow("room to spare") << 304 << 150 << 14;
    QTest::newRow("just fits") << 304 << 192 << 14;
    QTest::newRow("a little short") << 304 << 200 << 13;
    QTest::newRow("narrow") << 304 << 240 << 8;
    QTest::newRow("never below 6") << 304 << 290 << 6;
}

void TestPopoverRoot::footerSpacing()
{
    QFETCH(int, available);
    QFETCH(int, items);
    QFETCH(int, spacing);
    QCOMPARE(FooterNav::rowSpacing(available, items, 8), spacing);
}

void TestPopoverRoot::footerLinksSetTheRoute()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.settings->setStoredDailyPlan(true);
    rig.settings->setBuddiesEnabled(true);
    FooterNav footer(model);
    footer.show();
    const QList<Route> routes { Route::later, Route::today, Route::plan, Route::buddies };
    // The loop pairs links and routes by position, so the sizes have to agree first. The order is
    // the one the links stand in from left to right.
    QCOMPARE(footer.links().size(), routes.size());
    for (int i = 0; i < routes.size(); ++i) {
        model.setRoute(Route::main);
        footer.links().at(i)->click();
        QVERIFY2(model.route() == routes.at(i), qPrintable(footer.links().at(i)->text()));
    }
}

void TestPopoverRoot::laterBadgeCountsOpenJarItems()
{
    ModelRig rig;
    AppModel &model = rig.build();
    FooterNav footer(model);
    footer.show();
    FooterLink *later = footer.links().first();
    QCOMPARE(later->badgeText(), QString());
    // The width without a badge, to which the link has to return once nothing is open.
    const int bare = later->sizeHint().width();

    JarStore &jar = model.jar();
    jar.add(QStringLiteral("Email Sam"));
    jar.add(QStringLiteral("Look up flights"));
    jar.add(QStringLiteral("Water the plant"));
    jar.add(QStringLiteral("Renew the library book"));
    jar.toggle(jar.items().first());
    // Three open, one done: done ones do not count.
    QCOMPARE(later->badgeText(), QStringLiteral("3"));
    // The hint has to make room for the badge, at least 21 pixels beyond the bare link; otherwise
    // the footer would lay the badge out over its neighbours.
    QVERIFY(later->sizeHint().width() >= bare + 5 + 16);
    for (const JarItem &item : jar.open())
        jar.toggle(item);
    QCOMPARE(later->badgeText(), QString());
    QCOMPARE(later->sizeHint().width(), bare);
}

// No count and a count of 0 are different results. While off or joining there is none, whatever
// number is passed in (2 in the joining row), but a host alone has a count of 0.
void TestPopoverRoot::buddiesCount_data()
{
    QTest::addColumn<BuddyRole::Kind>("role");
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("count"); // -1: no count

    QTest::newRow("off") << BuddyRole::Kind::off << 0 << -1;
    QTest::newRow("joining") << BuddyRole::Kind::joining << 2 << -1;
    QTest::newRow("hosting alone") << BuddyRole::Kind::hosting << 0 << 0;
    QTest::newRow("hosting two guests") << BuddyRole::Kind::hosting << 2 << 2;
    QTest::newRow("joined") << BuddyRole::Kind::joined << 3 << 3;
}

void TestPopoverRoot::buddiesCount()
{
    QFETCH(BuddyRole::Kind, role);
    QFETCH(int, members);
    QFETCH(int, count);

    BuddyRole buddyRole;
    buddyRole.kind = role;
    const std::optional<int> got = FooterNav::buddiesCount(buddyRole, members);
    QCOMPARE(got.value_or(-1), count);

    // A count of 0 draws no badge: hosting alone shows plain "Buddies".
    FooterLink link(QStringLiteral("Buddies"));
    link.setCount(got);
    QCOMPARE(link.badgeText(), count > 0 ? QString::number(count) : QString());
}

void TestPopoverRoot::personalityMenu()
{
    ModelRig rig;
    AppModel &model = rig.build();
    SettingsStore &settings = *rig.settings;
    settings.setPersonality(Personality::passiveAggressive);
    FooterNav footer(model);
    footer.show();
    PersonalityButton *button = footer.personalityButton();
    // The button shows the short title, while a screen reader gets the full one.
    QCOMPARE(button->text(), QStringLiteral("Passive Agg."));
    QCOMPARE(button->accessibleName(), QStringLiteral("Personality: Passive Aggressive"));

    const auto entries = [&footer] {
        // Built anew at each call and owned by the caller, so it shows the settings as they are
        // now and is deleted at the end of the lambda.
        std::unique_ptr<QMenu> menu(footer.buildPersonalityMenu());
        QStringList titles;
        QString checked;
        for (QAction *action : menu->actions()) {
            titles << action->text();
            if (action->isChecked())
                checked = action->text();
        }
        return std::make_pair(titles, checked);
    };
    const QStringList eight { "Supportive", "Passive Aggressive", "Gremlin", "Deadpan", "Unhinged", "Grandpa",
        "Drill Sergeant", "The Duchess" };
    QCOMPARE(entries().first, eight);
    QCOMPARE(entries().second, QStringLiteral("Passive Aggressive"));
    // The ninth personality is offered once it has been found; until then the list has eight.
    settings.setPaperclipFound(true);
    QCOMPARE(entries().first, eight + QStringList { "Paperclip" });

    // Choosing an item sets the setting; the button and the check follow it.
    std::unique_ptr<QMenu> menu(footer.buildPersonalityMenu());
    QCOMPARE(QAccessible::queryAccessibleInterface(menu.get())->text(QAccessible::Name), QStringLiteral("Personality"));
    // Index 7 is the eighth entry, "The Duchess". trigger() does what a choice in the open menu
    // would do.
    menu->actions().at(7)->trigger();
    QVERIFY(settings.personality() == Personality::duchess);
    QCOMPARE(button->text(), QStringLiteral("Duchess"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Personality: The Duchess"));
    QCOMPARE(entries().second, QStringLiteral("The Duchess"));
}

// Each width is 1.32 times the height, as 132 to 100 on the grid: 14 gives 18.48, which the size
// hint rounds up to 19.
void TestPopoverRoot::wordmarkSize_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("width");
    QTest::newRow("guest frame, 14") << 14.0 << 18.48;
    QTest::newRow("card, 16") << 16.0 << 21.12;
    QTest::newRow("page header, 20") << 20.0 << 26.4;
}

void TestPopoverRoot::wordmarkSize()
{
    QFETCH(qreal, height);
    QFETCH(qreal, width);

    Wordmark mark(height, Palette::ink());
    QCOMPARE(mark.accessibleName(), QStringLiteral("ZU!"));
    // The outline fills exactly the rectangle of 1.32 × its height that the mark is drawn in.
    const QRectF bounds = Wordmark::path(QRectF(0, 0, height * 1.32, height)).boundingRect();
    QVERIFY(qAbs(bounds.left()) < 1e-9);
    QVERIFY(qAbs(bounds.top()) < 1e-9);
    QVERIFY(qAbs(bounds.width() - width) < 1e-9);
    QVERIFY(qAbs(bounds.height() - height) < 1e-9);
    QCOMPARE(mark.sizeHint(), QSize(qCeil(width), qCeil(height)));
    // The letters stay in their columns, clear of the exclamation mark.
    const QRectF rect(0, 0, 132, 100);
    QPainterPath letters;
    // A strip over the full height between the U and the exclamation mark, 0.01 inside each
    // border, so that shapes reaching just to 92 or 98 do not count as crossing it.
    letters.addRect(QRectF(onGrid(rect, 92.01, 0), onGrid(rect, 97.99, 100)));
    QVERIFY(!Wordmark::path(rect).intersects(letters));
}

// Points stand in pairs, one just inside an edge and one just outside, so each pair pins that edge
// to a unit or less. The top edge slopes: at u 131.5 the mark begins between 1.2 and 1.8, while at
// 98.5 it is already there at 0.5.
void TestPopoverRoot::wordmarkExclamation()
{
    const QRectF rect(0, 0, 132, 100);
    const QPainterPath path = Wordmark::path(rect);
    // The bar narrows from 34 at the top to 16 at its level foot.
    QVERIFY(path.contains(onGrid(rect, 98.5, 0.5)));
    QVERIFY(path.contains(onGrid(rect, 131.5, 1.8)));
    QVERIFY(!path.contains(onGrid(rect, 131.5, 1.2)));
    // At the foot the edges lie between 105.5 and 106.5 on the left and between 121.5 and 122.5 on
    // the right: 16 units around the middle at 114.
    QVERIFY(path.contains(onGrid(rect, 106.5, 69.8)));
    QVERIFY(path.contains(onGrid(rect, 121.5, 69.8)));
    QVERIFY(!path.contains(onGrid(rect, 105.5, 69.8)));
    QVERIFY(!path.contains(onGrid(rect, 122.5, 69.8)));
    // Seven units of clear space between the foot and the dot, right across.
    for (qreal v = 70.2; v < 77; v += 0.4) {
        // From 98 to 132 is the full width of the bar at its top, so a stray link to the dot would
        // be met on either side, not just under the foot.
        for (qreal u = 98; u <= 132; u += 0.5)
            QVERIFY2(!path.contains(onGrid(rect, u, v)), qPrintable(QStringLiteral("%1, %2").arg(u).arg(v)));
    }
    // The dot: 22 × 23 from (103, 77), its centre under the middle of the foot, down to the bottom.
    QVERIFY(path.contains(onGrid(rect, 114, 88.5)));
    QVERIFY(path.contains(onGrid(rect, 114, 77.3)));
    QVERIFY(path.contains(onGrid(rect, 114, 99.7)));
    QVERIFY(path.contains(onGrid(rect, 103.3, 88.5)));
    QVERIFY(path.contains(onGrid(rect, 124.7, 88.5)));
    // A corner of the dot's box is empty, so the dot is round: (104, 78) lies 10 across and 10.5
    // up from the centre, with half axes of 11 and 11.5, and 0.83 + 0.83 is more than 1.
    QVERIFY(!path.contains(onGrid(rect, 104, 78)));
}

// contains() answers on the outline itself. The drawn image further down catches what single
// points cannot: a thin light line where two strokes meet.
void TestPopoverRoot::wordmarkCountersAndSeams()
{
    const QRectF rect(0, 0, 132, 100);
    const QPainterPath path = Wordmark::path(rect);
    // The U: two stems and the bowl make one form; the counter between the stems is open.
    QVERIFY(path.contains(onGrid(rect, 56, 40)));
    QVERIFY(path.contains(onGrid(rect, 84, 40)));
    QVERIFY(path.contains(onGrid(rect, 69, 88)));
    QVERIFY(!path.contains(onGrid(rect, 69, 40)));
    QVERIFY(!path.contains(onGrid(rect, 69, 2)));
    QVERIFY(!path.contains(onGrid(rect, 47, 99)));
    // The Z's three strokes meet without a gap: across each seam it is solid.
    QVERIFY(path.contains(onGrid(rect, 30, 22.5)));
    QVERIFY(path.contains(onGrid(rect, 30, 24.5)));
    QVERIFY(path.contains(onGrid(rect, 10, 75.5)));
    QVERIFY(path.contains(onGrid(rect, 10, 77.5)));
    QVERIFY(!path.contains(onGrid(rect, 5, 50)));
    QVERIFY(!path.contains(onGrid(rect, 36, 50)));

    // Drawn large, the seams leave no hairline: every pixel along them is (all but) full ink.
    QImage image(264, 200, QImage::Format_ARGB32_Premultiplied);
    // The picture is twice the grid in each direction, which is why grid units are doubled below.
    // It starts transparent, so the alpha of a pixel tells how much ink it got.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(Wordmark::path(QRectF(image.rect())));
    }
    // 250 of 255 leaves a little room for the antialiasing. Two separate strokes that each cover
    // half a pixel would blend to about three quarters, far below this, and show as a hairline.
    const auto solid = [&image](qreal u, qreal v) { return qAlpha(image.pixel(int(u * 2), int(v * 2))) >= 250; };
    // Follows the upper seam, which is slightly tilted: v goes from about 23.56 at u = 18 to 23.04
    // at u = 37.
    for (qreal u = 18; u <= 37; u += 0.5)
        QVERIFY2(solid(u, 23 + (38.5 - u) / 36.5), qPrintable(QString::number(u)));
    // The lower seam is tilted too: v goes from about 76.92 at u = 2 to 76.23 at u = 20.
    for (qreal u = 2; u <= 20; u += 0.5)
        QVERIFY2(solid(u, 77 - u * 1.5 / 39), qPrintable(QString::number(u)));
}

void TestPopoverRoot::wordmarkFollowsItsRectangle()
{
    const QRectF square(0, 0, 132, 100);
    const QPainterPath base = Wordmark::path(square);
    // Another origin moves the outline and changes nothing else.
    const QPainterPath moved = Wordmark::path(square.translated(40, -7));
    // The number of elements comes first, since the loop compares point by point, with the control
    // points of the curves among them.
    QCOMPARE(moved.elementCount(), base.elementCount());
    for (int i = 0; i < base.elementCount(); ++i) {
        QVERIFY(qAbs(moved.elementAt(i).x - base.elementAt(i).x - 40) < 1e-9);
        QVERIFY(qAbs(moved.elementAt(i).y - base.elementAt(i).y + 7) < 1e-9);
    }
    // Another shape stretches it, corners and all; the same rectangle gives the same path.
    const QRectF wide(0, 0, 264, 100);
    const QPainterPath stretched = Wordmark::path(wide);
    QCOMPARE(stretched.elementCount(), base.elementCount());
    for (int i = 0; i < base.elementCount(); ++i) {
        // Twice the width doubles x and leaves y alone: the mark is stretched to its rectangle,
        // not fitted into it in proportion. A caller that wants the true shape has to pass a
        // rectangle of 1.32 to 1.
        QVERIFY(qAbs(stretched.elementAt(i).x - 2 * base.elementAt(i).x) < 1e-9);
        QVERIFY(qAbs(stretched.elementAt(i).y - base.elementAt(i).y) < 1e-9);
    }
    QCOMPARE(Wordmark::path(wide), stretched);
    // Under this rule an area covered by two outlines counts as outside, so strokes that
    // overlapped would leave a hole where they cross.
    QCOMPARE(base.fillRule(), Qt::OddEvenFill);
}

void TestPopoverRoot::tabReachesTheWayOut_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("gear");
    QTest::newRow("the start screen's gear") << Route::main << true;
    QTest::newRow("the jar's Back") << Route::later << false;
    QTest::newRow("today's Back") << Route::today << false;
}

// The keyboard alone reaches the gear (and so every page and Quit) and the pages' Back button,
// and shows where it is.
void TestPopoverRoot::tabReachesTheWayOut()
{
    QFETCH(Route, route);
    QFETCH(bool, gear);
    Popover popover;
    popover.model.jar().add(QStringLiteral("reply to Sam"));
    popover.model.setRoute(route);
    popover.root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&popover.root));
    // The way out is the gear on the start screen and the Back button on a page; the casts give
    // both the one type that the conditional needs.
    QWidget *target = gear ? static_cast<QWidget *>(popover.root.findChild<GearMenu *>())
                           : static_cast<QWidget *>(popover.root.findChild<BackButton *>());
    QVERIFY(target);
    QVERIFY(target->isVisible());
    // The walk sends each Tab to the widget that has the focus, so there has to be one to begin
    // with.
    if (!QApplication::focusWidget())
        popover.root.setFocus();
    // Collects where each Tab led. The widget the walk begins at is not put in, so the target has
    // to be reached by the key itself; after 60 presses the walk is given up and the check below
    // fails.
    QSet<QWidget *> reached;
    for (int i = 0; i < 60 && !reached.contains(target); ++i) {
        QWidget *from = QApplication::focusWidget();
        QVERIFY(from);
        QTest::keyClick(from, Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    QVERIFY(reached.contains(target));
    // The walk stops as soon as the target is reached, so the keyboard must still be there for the
    // picture that follows.
    QVERIFY(target->hasFocus());
    // The ring shows.
    const QImage ringed = target->grab().toImage();
    // Takes the focus away between the two pictures: if they were equal, the focus would not be
    // drawn.
    target->clearFocus();
    QVERIFY(target->grab().toImage() != ringed);
}

QTEST_MAIN(TestPopoverRoot)
#include "TestPopoverRoot.moc"
