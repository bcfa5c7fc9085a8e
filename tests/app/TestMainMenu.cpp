/*
 * Checks the program's menus by running the program itself: a fresh launch stands behind each test
 * and each data row, held in m_launcher and torn down afterwards. The tests read the menus through
 * MainMenu's static lists, which are filled while the launched program lives and empty once it is
 * gone. Some compare titles, shortcuts and windows as they stand. Others open the popover, wait
 * until it is active, then press keys or trigger actions and look at the effect on the window or
 * text field.
 */
#include "app/MainMenu.h"

#include "Launcher.h"
#include "app/AppDelegate.h"
#include "app/StatusItemController.h"
#include "engine/AppModel.h"
#include "panels/FloatingPanel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// A menu's items as "Title|Shortcut", separators as "-".
QStringList describe(const QMenu *menu)
{
    QStringList items;
    // Menu order is kept. An item without a shortcut still gets the bar, as in "About ZU!|", and
    // the portable form keeps "Ctrl+" the same in each language.
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            items << QStringLiteral("-");
        else
            items << action->text() + QLatin1Char('|') + action->shortcut().toString(QKeySequence::PortableText);
    }
    return items;
}

// Takes the first item whose whole title matches, case included, or null if none does. The tests
// trigger the result directly, so the title must be one listed in threeMenus_data().
QAction *action(const QString &title)
{
    for (QAction *candidate : MainMenu::actions()) {
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
}

// The windows on screen, menus and tool tips left out.
QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Top-level widgets include hidden ones, hence the visibility check.
        if (window->isVisible() && !qobject_cast<QMenu *>(window) && window->windowType() != Qt::ToolTip)
            windows << window;
    }
    return windows;
}

} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void threeMenus_data();
    void threeMenus();
    void actionsLeaveSeparatorsOut();
    void everyWindowShownCarriesTheActions();
    void keysWorkInThePopover_data();
    void keysWorkInThePopover();
    void editGoesToTheFocusedField();
    void minimizeTheActiveWindow();
    void menusGoWithTheDelegate();

private:
    // The program as launched, on fakes, with its popover open and active.
    FloatingPanel *openPopover();

    // Empty between tests. A test may reset it early, since resetting it again in cleanup() does
    // nothing.
    std::unique_ptr<Launcher> m_launcher;
};

void TestMainMenu::init()
{
    m_launcher = std::make_unique<Launcher>();
    QVERIFY(m_launcher->delegate().applicationDidFinishLaunching() == AppDelegate::Outcome::running);
}

void TestMainMenu::cleanup()
{
    m_launcher.reset();
}

// Gives null when there is no panel or it does not become active in time. QVERIFY returns without
// a value, so it cannot be used here and the callers check the result.
FloatingPanel *TestMainMenu::openPopover()
{
    StatusItemController *status = m_launcher->delegate().status();
    status->open(Route::main);
    FloatingPanel *panel = status->panel();
    if (panel && QTest::qWaitForWindowActive(panel))
        return panel;
    return nullptr;
}

void TestMainMenu::threeMenus_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");

    // Exactly two separators in the application menu, none between Hide and Quit; no updater.
    QTest::newRow("application") << 0 << QStringLiteral("ZU!")
                                 << QStringList { QStringLiteral("About ZU!|"), QStringLiteral("-"),
                                        QStringLiteral("Settings…|Ctrl+,"), QStringLiteral("-"),
                                        QStringLiteral("Hide ZU!|Ctrl+H"), QStringLiteral("Quit ZU!|Ctrl+Q") };
    QTest::newRow("edit") << 1 << QStringLiteral("Edit")
                          << QStringList { QStringLiteral("Undo|Ctrl+Z"), QStringLiteral("Redo|Ctrl+Shift+Z"),
                                 QStringLiteral("-"), QStringLiteral("Cut|Ctrl+X"), QStringLiteral("Copy|Ctrl+C"),
                                 QStringLiteral("Paste|Ctrl+V"), QStringLiteral("Select All|Ctrl+A") };
    QTest::newRow("window") << 2 << QStringLiteral("Window")
                            << QStringList { QStringLiteral("Close|Ctrl+W"), QStringLiteral("Minimize|Ctrl+M") };
}

void TestMainMenu::threeMenus()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    const QList<QMenu *> menus = MainMenu::menus();
    QCOMPARE(menus.size(), 3);
    // Compares pointers: the delegate must hold the very same menu objects, not equal ones.
    QCOMPARE(menus, m_launcher->delegate().menus());
    QCOMPARE(menus.at(index)->title(), title);
    QCOMPARE(describe(menus.at(index)), items);
}

void TestMainMenu::actionsLeaveSeparatorsOut()
{
    const QList<QAction *> actions = MainMenu::actions();
    // The items of threeMenus_data() less separators: 6 - 2 in the application menu, 7 - 1 in
    // Edit, 2 in Window.
    QCOMPARE(actions.size(), 4 + 6 + 2);
    for (const QAction *action : actions)
        QVERIFY(!action->isSeparator());
}

void TestMainMenu::everyWindowShownCarriesTheActions()
{
    QVERIFY(openPopover());
    const QList<QWidget *> windows = shownWindows();
    QVERIFY(!windows.isEmpty());
    for (const QWidget *window : windows) {
        // Qt fires an action's window shortcut only through a widget that has the action, so a
        // window lacking one would ignore its key.
        for (QAction *action : MainMenu::actions())
            QVERIFY2(window->actions().contains(action), qPrintable(window->windowTitle() + QStringLiteral(": ") + action->text()));
    }
}

void TestMainMenu::keysWorkInThePopover_data()
{
    QTest::addColumn<int>("key");

    QTest::newRow("Ctrl+W closes it") << int(Qt::Key_W);
    QTest::newRow("Ctrl+H hides Zy") << int(Qt::Key_H);
    QTest::newRow("Ctrl+, opens the settings in its place") << int(Qt::Key_Comma);
}

void TestMainMenu::keysWorkInThePopover()
{
    QFETCH(int, key);
    FloatingPanel *panel = openPopover();
    QVERIFY(panel);
    StatusItemController *status = m_launcher->delegate().status();
    QVERIFY(status->popoverShowing());
    // Pressed in the popover's task field, where the keyboard is.
    auto *field = panel->findChild<QLineEdit *>();
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key(key), Qt::ControlModifier);
    // The popover must count as closed as soon as the key is handled, while the panel itself may
    // take a little longer to disappear.
    QVERIFY(!status->popoverShowing());
    QTRY_VERIFY(!panel->isVisible());
}

void TestMainMenu::editGoesToTheFocusedField()
{
    FloatingPanel *panel = openPopover();
    QVERIFY(panel);
    auto *field = panel->findChild<QLineEdit *>();
    QVERIFY(field);
    // setText() also clears the field's undo history, so the later Undo can only take back the
    // Cut.
    field->setText(QStringLiteral("thrown away"));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    // Each step builds on the one before: Cut fills the clipboard, Undo and Redo leave it alone,
    // and Paste brings the text back from it. The actions are triggered, not typed, because a line
    // edit handles these keys by itself and would hide an action that does nothing.
    action(QStringLiteral("Select All"))->trigger();
    QCOMPARE(field->selectedText(), QStringLiteral("thrown away"));
    action(QStringLiteral("Cut"))->trigger();
    QCOMPARE(field->text(), QString());
    action(QStringLiteral("Undo"))->trigger();
    QCOMPARE(field->text(), QStringLiteral("thrown away"));
    action(QStringLiteral("Redo"))->trigger();
    QCOMPARE(field->text(), QString());
    action(QStringLiteral("Paste"))->trigger();
    QCOMPARE(field->text(), QStringLiteral("thrown away"));
}

void TestMainMenu::minimizeTheActiveWindow()
{
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation arrives later from the window system, so the action waits for it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    action(QStringLiteral("Minimize"))->trigger();
    QVERIFY(window.isMinimized());
}

void TestMainMenu::menusGoWithTheDelegate()
{
    // Index 1 is the Edit menu. The QPointer turns null only when the menu object is destroyed, so
    // this catches a menu merely dropped from the list.
    QPointer<QMenu> edit = MainMenu::menus().at(1);
    m_launcher.reset();
    QVERIFY(!edit);
    QVERIFY(MainMenu::menus().isEmpty());
    QVERIFY(MainMenu::actions().isEmpty());
}

QTEST_MAIN(TestMainMenu)
#include "TestMainMenu.moc"
