/*
 * Drives the application's settings and onboarding windows through a real launch and checks when
 * they are built, kept, dropped and brought back. Each test gets a fresh Launcher, whose delegate
 * supplies the model and the status item, while the windows are reached through the shared
 * WindowManager. Tests act as a user would, with clicks, keys and menu actions, then read the
 * result from the windows, the model, the stored settings and the popover. Deletion and the
 * popover's opening can come after the call that causes them, so tests flush deferred deletes or
 * poll before they look.
 */
#include "app/WindowManager.h"

#include "Launcher.h"
#include "app/MainMenu.h"
#include "app/StatusItemController.h"
#include "companion/views/InkButton.h"
#include "engine/AppModel.h"
#include "panels/FloatingPanel.h"
#include "popover/GearMenu.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsView.h"
#include "storage/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

namespace {

// Finds a main menu action by its exact title, ellipsis character included; the first match wins.
// A title that is not there gives null, which callers must rule out before they use the result.
QAction *menuAction(const QString &title)
{
    for (QAction *candidate : MainMenu::actions()) {
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
}

} // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around every data row as well
// as every plain test, so no row sees the windows of the one before.
class TestWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingsIsOneWindowKeptWhereTheUserLeftIt();
    void settingsShowsThePaneLastChosen();
    void onboardingClosedKeepsItsStepAndRecordsNothing();
    void finishingRecordsDropsTheWindowAndOpensThePopoverLater();
    void onboardingAfterFinishingStartsAfresh();
    void nothingIsBuiltWithoutAModel_data();
    void nothingIsBuiltWithoutAModel();
    void windowsGoWithTheirModel();
    void menuKeysWorkInEachWindow_data();
    void menuKeysWorkInEachWindow();
    void settingsFromTheMenusClosesThePopoverFirst_data();
    void settingsFromTheMenusClosesThePopoverFirst();

private:
    WindowManager &windows() { return WindowManager::shared(); }
    // This and the two accessors below go through m_launcher, so they may be called only between
    // init() and the launcher's reset. windows() does not depend on it and still works afterwards.
    AppModel &model() { return *m_launcher->delegate().model(); }
    SettingsStore &settings() { return model().settings(); }
    StatusItemController &status() { return *m_launcher->delegate().status(); }
    // Presses the flow's call to action until the last step is on screen.
    void walkToLastStep();

    std::unique_ptr<Launcher> m_launcher;
};

void TestWindowManager::init()
{
    m_launcher = std::make_unique<Launcher>();
    // Launching has to come first: the model and the status item used from here on belong to the
    // launched delegate. A failure here makes QtTest skip the test itself.
    QVERIFY(m_launcher->delegate().applicationDidFinishLaunching() == AppDelegate::Outcome::running);
    model().setReduceMotion(true);
    QCOMPARE(windows().model(), &model());
    // The manager is shared by all tests, so a window left over from an earlier one would show up
    // here.
    QVERIFY(!windows().settingsWindow());
    QVERIFY(!windows().onboardingWindow());
}

void TestWindowManager::cleanup()
{
    m_launcher.reset();
}

// Stops with the last step showing and its button not yet pressed, so the caller makes the
// finishing press itself. Steps count from zero: in a flow of four, the presses stop at step 3.
void TestWindowManager::walkToLastStep()
{
    OnboardingView *flow = windows().onboardingView();
    QVERIFY(flow);
    while (flow->step() < flow->steps() - 1)
        QTest::mouseClick(flow->callToAction(), Qt::LeftButton);
}

void TestWindowManager::settingsIsOneWindowKeptWhereTheUserLeftIt()
{
    windows().showSettings();
    // A QPointer turns null if the window is destroyed, so the checks after close() can tell a
    // kept window from a deleted one without touching freed memory.
    QPointer<QWidget> window = windows().settingsWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("General"));
    QCOMPARE(window->size(), WindowManager::settingsSize);
    QCOMPARE(window->minimumSize(), QSize(740, 540));
    QVERIFY(window->maximumSize().width() > 780);

    // A second show while it is up builds nothing and neither moves nor resizes it.
    const QRect moved(window->x() + 37, window->y() + 21, 910, 640);
    // The new size is above the 740 by 540 minimum, so it is not clamped, and the position is
    // shifted too. A show that reset either one would fail the comparison below.
    window->setGeometry(moved);
    windows().showSettings();
    QCOMPARE(windows().settingsWindow(), window.data());
    QCOMPARE(window->geometry(), moved);

    // Closed, it is kept, and comes back where it was.
    window->close();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    windows().showSettings();
    QCOMPARE(windows().settingsWindow(), window.data());
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->geometry(), moved);

    // Minimised, a show brings it back.
    window->showMinimized();
    windows().showSettings();
    QVERIFY(!window->isMinimized());
}

void TestWindowManager::settingsShowsThePaneLastChosen()
{
    QVERIFY(model().settingsPane() == std::optional(SettingsPane::general));
    windows().showSettings();
    SettingsView *view = windows().settingsView();
    QVERIFY(view);
    QVERIFY(view->shownPane() == SettingsPane::general);

    QListWidget *sidebar = view->sidebar();
    // The sidebar's rows follow the order of the SettingsPane values, so a pane's number is also
    // its row. visualItemRect() answers in viewport coordinates, which is why the click goes to
    // the viewport and not to the list.
    const QRect row = sidebar->visualItemRect(sidebar->item(int(SettingsPane::privacy)));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(model().settingsPane() == std::optional(SettingsPane::privacy));
    windows().settingsWindow()->close();

    windows().showSettings();
    // The view is the same object after closing and showing again, so the pointers to it and to
    // its sidebar stay good for the rest of the test.
    QCOMPARE(windows().settingsView(), view);
    QVERIFY(view->shownPane() == SettingsPane::privacy);

    // Set from elsewhere while closed, the next show opens on it.
    windows().settingsWindow()->close();
    model().setSettingsPane(SettingsPane::voice);
    windows().showSettings();
    QVERIFY(view->shownPane() == SettingsPane::voice);
    // The sidebar's selection has to follow the model as well, or it would point at a different
    // pane from the one shown.
    QCOMPARE(sidebar->currentRow(), int(SettingsPane::voice));
}

void TestWindowManager::onboardingClosedKeepsItsStepAndRecordsNothing()
{
    // Starts from "not onboarded", so that the check after closing would notice if closing alone
    // had written the record.
    settings().setHasOnboarded(false);
    windows().showOnboarding();
    QPointer<QWidget> window = windows().onboardingWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->size(), WindowManager::onboardingSize);
    // Equal minimum and maximum sizes make the window fixed, unlike the settings window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(window->palette().color(QPalette::Window), QColor(0xF4, 0xF1, 0xEA));

    OnboardingView *flow = windows().onboardingView();
    QCOMPARE(flow->step(), 0);
    QTest::mouseClick(flow->callToAction(), Qt::LeftButton);
    QTest::mouseClick(flow->callToAction(), Qt::LeftButton);
    QCOMPARE(flow->step(), 2);
    // The model knows, so no card of the workday comes over it.
    QVERIFY(model().onboardingOpen());

    window->close();
    QVERIFY(!window->isVisible());
    QVERIFY(!model().onboardingOpen());
    // deleteLater() takes effect only when its event is delivered. Delivering such events now
    // proves that closing did not schedule the window for deletion; without this line the next
    // check could pass too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    QCOMPARE(settings().hasOnboarded(), false);

    windows().showOnboarding();
    QCOMPARE(windows().onboardingWindow(), window.data());
    QVERIFY(window->isVisible());
    QVERIFY(model().onboardingOpen());
    QCOMPARE(windows().onboardingView()->step(), 2);
}

void TestWindowManager::finishingRecordsDropsTheWindowAndOpensThePopoverLater()
{
    settings().setHasOnboarded(false);
    // Starts on another page, so the last check shows that finishing leads to the main page and
    // does not just keep the current one.
    model().setRoute(Route::today);
    windows().showOnboarding();
    QPointer<QWidget> window = windows().onboardingWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    walkToLastStep();
    // Reaching the last step records nothing; only the press on it does.
    QCOMPARE(settings().hasOnboarded(), false);

    QElapsedTimer clock;
    // Started before the finishing press, so the measured time covers the whole delay before the
    // popover.
    clock.start();
    QVERIFY(model().onboardingOpen());
    QTest::mouseClick(windows().onboardingView()->callToAction(), Qt::LeftButton);
    QCOMPARE(settings().hasOnboarded(), true);
    QVERIFY(!windows().onboardingWindow());
    // The manager forgets the window at once, but the widget may still be waiting for its deferred
    // delete. Either state is fine here as long as nothing is on screen; the flush that follows
    // must then destroy it.
    QVERIFY(!window || !window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    QVERIFY(!status().popoverShowing());

    // No card of the workday slips in before the popover is up: the model is told the
    // onboarding is over only then.
    QVERIFY(model().onboardingOpen());
    QTRY_VERIFY_WITH_TIMEOUT(status().popoverShowing(), 2000);
    QVERIFY(!model().onboardingOpen());
    // The 20 ms of slack allows for a timer that fires a little early.
    QVERIFY2(clock.elapsed() >= WindowManager::popoverDelayMs - 20, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(model().route() == Route::main);
}

void TestWindowManager::onboardingAfterFinishingStartsAfresh()
{
    windows().showOnboarding();
    QPointer<OnboardingView> first = windows().onboardingView();
    walkToLastStep();
    QTest::mouseClick(first->callToAction(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    // The first finish opens the popover after a delay. It has to open and be closed again here,
    // or the wait at the end of the test could be met by this opening instead of the second one.
    QTRY_VERIFY_WITH_TIMEOUT(status().popoverShowing(), 2000);
    status().close();
    QTRY_VERIFY(!status().popoverShowing());

    // "Show onboarding again" leaves the record alone and starts at the first step.
    windows().showOnboarding();
    QVERIFY(windows().onboardingWindow());
    QCOMPARE(windows().onboardingView()->step(), 0);
    QCOMPARE(settings().hasOnboarded(), true);
    walkToLastStep();
    QTest::mouseClick(windows().onboardingView()->callToAction(), Qt::LeftButton);
    QCOMPARE(settings().hasOnboarded(), true);
    QTRY_VERIFY_WITH_TIMEOUT(status().popoverShowing(), 2000);
}

void TestWindowManager::nothingIsBuiltWithoutAModel_data()
{
    QTest::addColumn<bool>("settingsWindow");
    QTest::newRow("settings") << true;
    QTest::newRow("onboarding") << false;
}

void TestWindowManager::nothingIsBuiltWithoutAModel()
{
    QFETCH(bool, settingsWindow);
    // Only the manager loses its model; the launcher keeps running. The next init() checks that a
    // new launch has given the manager its model again.
    windows().setModel(nullptr);
    if (settingsWindow)
        windows().showSettings();
    else
        windows().showOnboarding();
    QVERIFY(!windows().settingsWindow());
    QVERIFY(!windows().onboardingWindow());
    // Looks at every top-level widget, since a window could be on screen without the manager
    // reporting it. Hidden ones may exist, so only visibility counts.
    for (const QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->windowTitle()));
}

void TestWindowManager::windowsGoWithTheirModel()
{
    windows().showSettings();
    windows().showOnboarding();
    QPointer<QWidget> settingsWindow = windows().settingsWindow();
    QPointer<QWidget> onboardingWindow = windows().onboardingWindow();
    QVERIFY(settingsWindow && onboardingWindow);
    // Views that read a model must not stay behind it.
    m_launcher.reset();
    // Deferred deletes are not flushed here: both windows must already be gone when the launcher's
    // reset returns. The reset in cleanup() then finds an empty pointer and does nothing.
    QVERIFY(!settingsWindow);
    QVERIFY(!onboardingWindow);
    QVERIFY(!windows().model());
}

void TestWindowManager::menuKeysWorkInEachWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after"); // "closed", "minimized", "shown" or "settings"

    const QString settingsWindow = QStringLiteral("settings");
    const QString onboarding = QStringLiteral("onboarding");
    const QString popover = QStringLiteral("popover");
    QTest::newRow("settings Ctrl+W") << settingsWindow << int(Qt::Key_W) << "Close" << "closed";
    QTest::newRow("settings Ctrl+M") << settingsWindow << int(Qt::Key_M) << "Minimize" << "minimized";
    QTest::newRow("settings Ctrl+,") << settingsWindow << int(Qt::Key_Comma) << "Settings…" << "settings";
    // The Quit rows expect the window to stay, because the test disconnects the action's handler
    // before pressing the key.
    QTest::newRow("settings Ctrl+Q") << settingsWindow << int(Qt::Key_Q) << "Quit ZU!" << "shown";
    QTest::newRow("onboarding Ctrl+W") << onboarding << int(Qt::Key_W) << "Close" << "closed";
    // No minimise button: it stays.
    QTest::newRow("onboarding Ctrl+M") << onboarding << int(Qt::Key_M) << "Minimize" << "shown";
    QTest::newRow("onboarding Ctrl+,") << onboarding << int(Qt::Key_Comma) << "Settings…" << "settings";
    QTest::newRow("onboarding Ctrl+Q") << onboarding << int(Qt::Key_Q) << "Quit ZU!" << "shown";
    QTest::newRow("popover Ctrl+M") << popover << int(Qt::Key_M) << "Minimize" << "shown";
    QTest::newRow("popover Ctrl+Q") << popover << int(Qt::Key_Q) << "Quit ZU!" << "shown";
}

void TestWindowManager::menuKeysWorkInEachWindow()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(QString, action);
    QFETCH(QString, after);

    QWidget *target = nullptr;
    if (window == QLatin1String("settings")) {
        windows().showSettings();
        target = windows().settingsWindow();
    } else if (window == QLatin1String("onboarding")) {
        windows().showOnboarding();
        target = windows().onboardingWindow();
    } else {
        status().open(Route::main);
        target = status().panel();
    }
    QVERIFY(target);
    QVERIFY(QTest::qWaitForWindowActive(target));
    // The shortcut works in a window because the menu's own action is added to it. This check also
    // stops the test when menuAction() finds nothing, before the spy needs a real action.
    QVERIFY(target->actions().contains(menuAction(action)));

    // Quitting for real would end the test's own event loops: the press is only counted.
    if (key == Qt::Key_Q)
        QObject::disconnect(menuAction(QStringLiteral("Quit ZU!")), SIGNAL(triggered(bool)), nullptr, nullptr);
    // The spy must come after the disconnect above, which drops every connection to the signal and
    // would take the spy's with it.
    QSignalSpy triggered(menuAction(action), &QAction::triggered);

    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
    // Exactly one: Qt does not emit triggered() for a shortcut that is ambiguous between two
    // actions, so a clash would count zero.
    QCOMPARE(triggered.size(), 1);

    if (after == QLatin1String("closed")) {
        QVERIFY(!target->isVisible());
    } else if (after == QLatin1String("minimized")) {
        QVERIFY(target->isMinimized());
    } else if (after == QLatin1String("shown")) {
        QVERIFY(target->isVisible());
        QVERIFY(!target->isMinimized());
    } else {
        // Whichever window had the key press, the settings window must end up visible and active.
        QVERIFY(windows().settingsWindow());
        QVERIFY(windows().settingsWindow()->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(windows().settingsWindow()));
    }
}

void TestWindowManager::settingsFromTheMenusClosesThePopoverFirst_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("tray menu") << QStringLiteral("tray");
    QTest::newRow("main menu") << QStringLiteral("menu");
    QTest::newRow("gear menu") << QStringLiteral("gear");
}

void TestWindowManager::settingsFromTheMenusClosesThePopoverFirst()
{
    QFETCH(QString, route);
    status().open(Route::main);
    QVERIFY(QTest::qWaitForWindowActive(status().panel()));
    if (route == QLatin1String("tray")) {
        // Calls the tray menu's handler directly, while the other two routes run the action that
        // their menu item holds.
        status().menuSettings();
    } else if (route == QLatin1String("gear")) {
        auto *gear = status().panel()->findChild<GearMenu *>();
        QVERIFY(gear);
        const QList<GearMenu::Item> items = gear->items();
        const auto item = std::find_if(items.begin(), items.end(),
            [](const GearMenu::Item &entry) { return entry.title == QStringLiteral("Settings…"); });
        QVERIFY(item != items.end());
        item->action();
    } else {
        menuAction(QStringLiteral("Settings…"))->trigger();
    }
    // The popover counts as closed as soon as the action returns, though its panel may take longer
    // to disappear; the last line waits for that.
    QVERIFY(!status().popoverShowing());
    QVERIFY(windows().settingsWindow());
    QVERIFY(QTest::qWaitForWindowActive(windows().settingsWindow()));
    QTRY_VERIFY(!status().panel()->isVisible());
}

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included below.
QTEST_MAIN(TestWindowManager)
#include "TestWindowManager.moc"
