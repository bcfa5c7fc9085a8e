#include "app/MainMenu.h"

#include "app/AppDelegate.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A menu's items as "Title|Shortcut", separators as "-".
QStringList describe(const QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            items << QStringLiteral("-");
        else
            items << action->text() + QLatin1Char('|') + action->shortcut().toString(QKeySequence::PortableText);
    }
    return items;
}

QAction *action(const QString &title)
{
    for (QAction *candidate : MainMenu::actions()) {
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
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
    void editGoesToTheFocusedField();
    void closeAndMinimizeTheActiveWindow();
    void menusGoWithTheDelegate();

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

void TestMainMenu::init()
{
    m_delegate = std::make_unique<AppDelegate>(AppDelegate::Launch());
    MainMenu::install(*m_delegate);
}

void TestMainMenu::cleanup()
{
    m_delegate.reset();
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
    QCOMPARE(menus, m_delegate->menus());
    QCOMPARE(menus.at(index)->title(), title);
    QCOMPARE(describe(menus.at(index)), items);
}

void TestMainMenu::actionsLeaveSeparatorsOut()
{
    const QList<QAction *> actions = MainMenu::actions();
    QCOMPARE(actions.size(), 4 + 6 + 2);
    for (const QAction *action : actions)
        QVERIFY(!action->isSeparator());
}

void TestMainMenu::editGoesToTheFocusedField()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(QStringLiteral("thrown away"), &window);
    auto *other = new QLineEdit(QStringLiteral("kept"), &window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.addActions(MainMenu::actions());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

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
    QCOMPARE(other->text(), QStringLiteral("kept"));
}

void TestMainMenu::closeAndMinimizeTheActiveWindow()
{
    QWidget window;
    window.addActions(MainMenu::actions());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    action(QStringLiteral("Minimize"))->trigger();
    QVERIFY(window.isMinimized());

    window.showNormal();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Through the window's own copy of the key equivalent.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
}

void TestMainMenu::menusGoWithTheDelegate()
{
    QPointer<QMenu> edit = MainMenu::menus().at(1);
    m_delegate.reset();
    QVERIFY(!edit);
    QVERIFY(MainMenu::menus().isEmpty());
    QVERIFY(MainMenu::actions().isEmpty());
}

QTEST_MAIN(TestMainMenu)
#include "TestMainMenu.moc"
