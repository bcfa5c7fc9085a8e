// What a screen reader hears of what a popover screen is for: the break screen opens on the
// button that carries the break, the focus screen's ways out carry the time left and the task,
// the completion screen's wrap-up is heard under the session's summary, and a thought thrown in
// the jar is said.

#include "companion/Voice.h"
#include "companion/views/Environment.h"
#include "companion/views/InkButton.h"
#include "companion/views/SoftButton.h"
#include "dayviews/JarView.h"
#include "engine/EngineFakes.h"
#include "popover/BreakView.h"
#include "popover/CompleteView.h"
#include "popover/FocusView.h"
#include "popover/PopoverRoot.h"
#include "popover/WrapUpForm.h"
#include "storage/JarStore.h"

#include "Announced.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

class TestSpokenScreens : public QObject
{
    Q_OBJECT

private slots:
    void theBreakScreenOpensOnItsButton();
    void theFocusScreensWaysOutCarryTheTimeAndTask();
    void theWrapUpIsHeardUnderTheSummary();
    void aThoughtInTheJarIsSaid();
};

// Open or opened again, the keyboard is on "I'M BACK", which says the break and its time, not on
// the tip's "Another".
void TestSpokenScreens::theBreakScreenOpensOnItsButton()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.settings->setStoredBreakCoach(true);
    PopoverRoot root;
    zyEnvironment(&root, model);
    root.resize(PopoverRoot::fixedWidth, 600);
    model.startBreak();
    // As the tray opens it.
    root.show();
    root.catchUp();
    QApplication::setActiveWindow(&root);
    auto *rest = root.findChild<BreakView *>();
    QVERIFY(rest);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rest->backButton()));
    QVERIFY2(rest->backButton()->accessibleDescription().startsWith(QLatin1String("Break time. ")),
        qPrintable(rest->backButton()->accessibleDescription()));
    // Elsewhere on the screen when the popover closes: back on the button when it opens again.
    QWidget *other = rest->nextInFocusChain();
    while (other != rest->backButton() && !(other->isVisible() && other->focusPolicy() & Qt::TabFocus))
        other = other->nextInFocusChain();
    other->setFocus();
    root.hide();
    root.show();
    root.catchUp();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rest->backButton()));
}

// Tab reaches "Take a break" and "End session", and each says the time left and the task.
void TestSpokenScreens::theFocusScreensWaysOutCarryTheTimeAndTask()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.startSession(QStringLiteral("Fix the budget"), 25, {}, {}, SessionOrigin::typed, {});
    rig.run(60);
    FocusView view(model);
    view.show();
    int ways = 0;
    for (SoftButton *button : view.findChildren<SoftButton *>()) {
        if (button->text() != QLatin1String("Take a break") && button->text() != QLatin1String("End session"))
            continue;
        ++ways;
        const QString said = button->accessibleDescription();
        QVERIFY2(said.startsWith(QLatin1String("Time left 24:")), qPrintable(said));
        QVERIFY2(said.endsWith(QLatin1String(". Fix the budget.")), qPrintable(said));
    }
    QCOMPARE(ways, 2);
}

// The keyboard coming into the wrap-up passes the group named by the session's summary, read
// with commas where the screen draws dots.
void TestSpokenScreens::theWrapUpIsHeardUnderTheSummary()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    rig.settings->setStoredBreadcrumbs(true);
    model.startSession(QStringLiteral("Fix the budget"), 25, {}, {}, SessionOrigin::typed, {});
    rig.run(60);
    model.endSession(true);
    CompleteView view(model);
    view.show();
    QVERIFY(view.wrapUp());
    QStringList names;
    for (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view.wrapUp()->chip(Outcome::done));
         face && face->object() != &view; face = face->parent()) {
        if (face->role() == QAccessible::Grouping && !face->text(QAccessible::Name).isEmpty())
            names << face->text(QAccessible::Name);
    }
    QCOMPARE(names,
        QStringList({ QStringLiteral("How did it go?"),
            QStringLiteral("1 minute on “Fix the budget”. Focused 1m, Caught 0×.") }));
}

// The page's field empties and the thought's going in is said, in the words quick capture shows;
// a blank line says nothing.
void TestSpokenScreens::aThoughtInTheJarIsSaid()
{
    ModelRig rig;
    AppModel &model = rig.build();
    JarView view(model);
    view.show();
    auto *field = view.findChild<QLineEdit *>();
    QVERIFY(field);
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(announced(&view).isEmpty());
    QTest::keyClicks(field, QStringLiteral("Call the bank"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(model.jar().items().size(), 1);
    QVERIFY(field->text().isEmpty());
    const Voice voice { model.activePersonality(), model.settings().profanity() };
    QCOMPARE(announced(&view), voice.captureConfirmation());
}

QTEST_MAIN(TestSpokenScreens)
#include "TestSpokenScreens.moc"
