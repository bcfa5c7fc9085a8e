// The wrap-up form as a keyboard and screen-reader user meets it: a next step typed before the
// answer is chosen is kept, Return in it says what is missing by taking the keyboard to the
// answers, the answers are heard under their question, and leaving the completion screen or the
// session-done card after an answer saves what was entered.

#include "companion/views/InkButton.h"
#include "companion/views/SoftButton.h"
#include "engine/EngineFakes.h"
#include "panels/PaperField.h"
#include "panels/SessionDoneCard.h"
#include "popover/CompleteView.h"
#include "popover/WrapUpForm.h"
#include "storage/PlanStore.h"

#include <QAccessible>
#include <QTest>

namespace {

// The announcement the window last showed (Announcement::say), or empty.
QString wrapUpAnnounced(QWidget *near)
{
    auto *said = near->window()->findChild<QWidget *>(QStringLiteral("zyAnnouncement"), Qt::FindDirectChildrenOnly);
    return said && said->isVisible() ? said->accessibleName() : QString();
}

// A finished session with breadcrumbs on, and the completion screen shown in its window.
struct Finished
{
    explicit Finished(const QString &task = QStringLiteral("Fix the budget"))
        : model(rig.build())
    {
        rig.link();
        rig.settings->setStoredBreadcrumbs(true);
        model.startSession(task, 25, {}, {}, task.isEmpty() ? SessionOrigin::justGo : SessionOrigin::typed, {});
        rig.run(60);
        model.endSession(true);
        view = std::make_unique<CompleteView>(model);
        view->setFixedWidth(340);
        view->adjustSize();
        view->show();
        QApplication::setActiveWindow(view.get());
    }

    WrapUpForm *form() const { return view->wrapUp(); }
    std::optional<Breadcrumb> lastCrumb() const
    {
        const QList<Breadcrumb> crumbs = model.plan().file().crumbs;
        return crumbs.isEmpty() ? std::nullopt : std::optional(crumbs.last());
    }

    ModelRig rig;
    AppModel &model;
    std::unique_ptr<CompleteView> view;
};

} // namespace

class TestWrapUpKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void returnBeforeTheAnswerKeepsTheNextStep();
    void theAnswersAreHeardUnderTheQuestion();
    void leavingAfterAnAnswerSaves_data();
    void leavingAfterAnAnswerSaves();
    void leavingWithNothingEnteredSavesNothing();
    void theCardKeepsItsEntriesToo();
    void theSavedLineTakesTheKeyboard_data();
    void theSavedLineTakesTheKeyboard();
};

// Typed first, answered after: Return in the next step takes the keyboard to the answers and
// keeps the line; the answer brings the caret back to it and Return saves it into the breadcrumb.
void TestWrapUpKeyboard::returnBeforeTheAnswerKeepsTheNextStep()
{
    Finished screen;
    WrapUpForm *form = screen.form();
    QVERIFY(form);
    PaperField *next = form->nextField();
    next->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(next->hasFocus());
    QTest::keyClicks(next, QStringLiteral("Check March"));
    QVERIFY(!form->saveButton()->isEnabled());
    // Save says what it waits for.
    QCOMPARE(form->saveButton()->accessibleDescription(), QStringLiteral("Choose how it went first."));
    QTest::keyClick(next, Qt::Key_Return);
    QVERIFY(!screen.model.wrapUpSaved());
    QVERIFY(screen.model.phase() == Phase::complete);
    QTRY_VERIFY(form->chip(Outcome::done)->hasFocus());
    QCOMPARE(next->text(), QStringLiteral("Check March"));
    // Said, since the keyboard stays in the question's group, which a reader does not say again.
    QCOMPARE(wrapUpAnnounced(form), QStringLiteral("Choose how it went first."));

    QTest::keyClick(form->chip(Outcome::done), Qt::Key_Right);
    QWidget *chip = QApplication::focusWidget();
    QCOMPARE(chip, form->chip(Outcome::partly));
    QTest::keyClick(chip, Qt::Key_Space);
    QVERIFY(next->hasFocus());
    QCOMPARE(next->text(), QStringLiteral("Check March"));
    QVERIFY(form->saveButton()->accessibleDescription().isEmpty());
    QTest::keyClick(next, Qt::Key_Return);
    QVERIFY(screen.model.wrapUpSaved());
    const std::optional<Breadcrumb> crumb = screen.lastCrumb();
    QVERIFY(crumb);
    QVERIFY(crumb->outcome == Outcome::partly);
    QCOMPARE(crumb->next, std::optional<QString>(QStringLiteral("Check March")));
}

// The answers sit in a group named by the form's question, as the screen says it.
void TestWrapUpKeyboard::theAnswersAreHeardUnderTheQuestion()
{
    Finished screen;
    WrapUpForm *form = screen.form();
    QVERIFY(form);
    QAccessibleInterface *chip = QAccessible::queryAccessibleInterface(form->chip(Outcome::done));
    QVERIFY(chip);
    QAccessibleInterface *group = chip->parent();
    QVERIFY(group);
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), QStringLiteral("How did it go?"));
    // The label showing the question is not read as well.
    for (int i = 0; i < group->childCount(); ++i)
        QVERIFY(group->child(i)->text(QAccessible::Name).compare(QStringLiteral("How did it go?"), Qt::CaseInsensitive)
            || group->child(i)->state().invisible);
}

void TestWrapUpKeyboard::leavingAfterAnAnswerSaves_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("take a break") << "break";
    QTest::newRow("another round") << "next";
    QTest::newRow("finish") << "finish";
}

// An answer and a next step, then a way on instead of Save: both reach the breadcrumb.
void TestWrapUpKeyboard::leavingAfterAnAnswerSaves()
{
    QFETCH(QString, way);
    Finished screen;
    WrapUpForm *form = screen.form();
    QVERIFY(form);
    form->nextField()->setText(QStringLiteral("Ask Sam"));
    form->chip(Outcome::notReally)->click();
    QAbstractButton *button = way == QLatin1String("break") ? static_cast<QAbstractButton *>(screen.view->breakButton())
        : way == QLatin1String("next")                      ? screen.view->nextButton()
                                                            : screen.view->finishButton();
    QVERIFY(button->isVisible());
    button->click();
    const std::optional<Breadcrumb> crumb = screen.lastCrumb();
    QVERIFY(crumb);
    QVERIFY(crumb->outcome == Outcome::notReally);
    QCOMPARE(crumb->next, std::optional<QString>(QStringLiteral("Ask Sam")));
}

// Nothing typed or chosen: moving on leaves no breadcrumb and names nothing.
void TestWrapUpKeyboard::leavingWithNothingEnteredSavesNothing()
{
    Finished screen { QString() };
    QVERIFY(screen.form());
    screen.view->finishButton()->click();
    QVERIFY(!screen.lastCrumb());
    QVERIFY(screen.model.lastCompleted());
    QVERIFY(screen.model.lastCompleted()->task.isEmpty());
}

// The session-done card's form keeps its answer and next step when the card moves on too.
void TestWrapUpKeyboard::theCardKeepsItsEntriesToo()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    rig.settings->setStoredBreadcrumbs(true);
    model.startSession(QStringLiteral("Fix"), 25, {}, {}, SessionOrigin::typed, {});
    rig.run(60);
    model.endSession(true);
    SessionDoneCard card(model);
    card.show();
    WrapUpForm *form = card.wrapUpForm();
    QVERIFY(form);
    form->chip(Outcome::partly)->click();
    form->nextField()->setText(QStringLiteral("Call the bank"));
    InkButton *takeBreak = nullptr;
    for (InkButton *button : card.findChildren<InkButton *>()) {
        if (button->text() == QLatin1String("TAKE A BREAK"))
            takeBreak = button;
    }
    QVERIFY(takeBreak);
    takeBreak->click();
    const QList<Breadcrumb> crumbs = model.plan().file().crumbs;
    QVERIFY(!crumbs.isEmpty());
    QVERIFY(crumbs.last().outcome == Outcome::partly);
    QCOMPARE(crumbs.last().next, std::optional<QString>(QStringLiteral("Call the bank")));
}

void TestWrapUpKeyboard::theSavedLineTakesTheKeyboard_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Save by key") << true;
    QTest::newRow("Save clicked, the keyboard elsewhere") << false;
}

// Saved, the fields go: the keyboard that was in the form goes to the saved line, which says it,
// rather than to the screen's next button ("TAKE A BREAK"), whose name would cut the line short.
// With the keyboard elsewhere, the line is said as it shows.
void TestWrapUpKeyboard::theSavedLineTakesTheKeyboard()
{
    QFETCH(bool, byKey);
    Finished screen;
    WrapUpForm *form = screen.form();
    QVERIFY(form);
    form->chip(Outcome::partly)->click();
    form->nextField()->setText(QStringLiteral("Check March"));
    const QString line = QStringLiteral("Saved. Next time I'll start you there.");
    if (byKey) {
        form->saveButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form->saveButton()->hasFocus());
        QTest::keyClick(form->saveButton(), Qt::Key_Space);
        QVERIFY(screen.model.wrapUpSaved());
        QCOMPARE(QApplication::focusWidget(), form->savedStop());
        QCOMPARE(wrapUpAnnounced(form), QString());
    } else {
        form->nextField()->clearFocus();
        QVERIFY(!form->isAncestorOf(QApplication::focusWidget()));
        form->saveButton()->click();
        QVERIFY(screen.model.wrapUpSaved());
        QCOMPARE(wrapUpAnnounced(form), line);
    }
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(form->savedStop());
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), line);
    QCOMPARE(face->role(), QAccessible::StaticText);
    QVERIFY(form->savedStop()->focusPolicy() & Qt::TabFocus);
}

QTEST_MAIN(TestWrapUpKeyboard)
#include "TestWrapUpKeyboard.moc"
