// What a screen reader hears as the keyboard comes into a popover page: "Back", where it lands,
// says which page it is, and the break screen's idea is read with the button that changes it.

#include "companion/views/BackHeader.h"
#include "companion/views/Environment.h"
#include "companion/views/LinkButton.h"
#include "engine/EngineFakes.h"
#include "popover/BreakView.h"
#include "popover/PopoverRoot.h"

#include "Announced.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

class TestSpokenPages : public QObject
{
    Q_OBJECT

private slots:
    void backSaysThePage_data();
    void backSaysThePage();
    void theBreakIdeaIsReadWithItsButton();
};

void TestSpokenPages::backSaysThePage_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("page");
    QTest::newRow("today") << Route::today << QStringLiteral("Today's crimes");
    QTest::newRow("plan") << Route::plan << QStringLiteral("Plan");
    QTest::newRow("later") << Route::later << QStringLiteral("Distraction Jar");
    QTest::newRow("buddies") << Route::buddies << QStringLiteral("Buddies");
}

// The keyboard comes into a page on "Back": the reader hears the button and the page's name.
void TestSpokenPages::backSaysThePage()
{
    QFETCH(Route, route);
    QFETCH(QString, page);
    ModelRig rig;
    AppModel &model = rig.build();
    rig.settings->setStoredDailyPlan(true);
    rig.settings->setBuddiesEnabled(true);
    PopoverRoot root;
    zyEnvironment(&root, model);
    root.resize(PopoverRoot::fixedWidth, 600);
    root.show();
    root.catchUp();
    QApplication::setActiveWindow(&root);
    model.setRoute(route);
    QTRY_VERIFY(qobject_cast<BackButton *>(QApplication::focusWidget()));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Back"));
    QCOMPARE(face->text(QAccessible::Description), page);
}

// "Another" says what it does and carries the idea it would replace; pressed from the keyboard,
// the new idea is said where the keyboard stays.
void TestSpokenPages::theBreakIdeaIsReadWithItsButton()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.settings->setStoredBreakCoach(true);
    PopoverRoot root;
    zyEnvironment(&root, model);
    root.resize(PopoverRoot::fixedWidth, 600);
    model.startBreak();
    root.show();
    root.catchUp();
    QApplication::setActiveWindow(&root);
    auto *rest = root.findChild<BreakView *>();
    QVERIFY(rest);
    LinkButton *another = rest->anotherButton();
    QVERIFY(another && another->isVisible());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(another);
    const QString first = rest->suggestion()->text();
    QVERIFY(!first.isEmpty());
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Another idea"));
    QCOMPARE(face->text(QAccessible::Description), first);

    another->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(another->hasFocus());
    QTest::keyClick(another, Qt::Key_Space);
    QTRY_VERIFY(rest->suggestion()->text() != first);
    const QString next = rest->suggestion()->text();
    QCOMPARE(face->text(QAccessible::Description), next);
    QCOMPARE(announced(another), next);
}

QTEST_MAIN(TestSpokenPages)
#include "TestSpokenPages.moc"
