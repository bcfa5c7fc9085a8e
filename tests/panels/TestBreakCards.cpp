/*
 * Tests the cards of the break panel, for a reminder, a finished session and a break that has run
 * out, and the BreakPromptRoot that swaps them. A test builds a Rig, a model on fakes with a clock
 * it controls, gives it the session, break or settings it needs, and makes a card or the root on
 * that model. Clicks are sent as mouse events to shown widgets, and their effect is read back from
 * the model, the recording panels and the status item. Cards must follow model and settings while
 * open, so many tests change these after the card is made.
 */
#include "companion/Voice.h"
#include "companion/views/Eyes.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "dayviews/SessionRewards.h"
#include "engine/EngineFakes.h"
#include "panels/BreakOverCard.h"
#include "panels/BreakPromptRoot.h"
#include "panels/BreakReminderCard.h"
#include "panels/LinkRow.h"
#include "panels/NudgeFrame.h"
#include "panels/SessionDoneCard.h"
#include "panels/SpokenCaption.h"
#include "popover/SessionText.h"
#include "popover/WrapUpForm.h"
#include "storage/ProgressStore.h"

#include "TabOrder.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QShortcut>
#include <QTest>

namespace {

// The name used where a session needs one. summary() fetches a column called `task` too, which
// hides this one there.
const QString task = QStringLiteral("Fix the budget calculation bug");

// Panels that note the phase the model is in when the break panel is told to go.
class PhaseAtHide : public RecordingPanels
{
public:
    explicit PhaseAtHide(AppModel *&model)
        : m_model(model)
    { }
    void hideBreakPrompt() override
    {
        // The base class still records the call by name; the phase is read during the call, so it
        // shows what the model had already done by then.
        RecordingPanels::hideBreakPrompt();
        phases << m_model->phase();
    }
    // One entry for each time the panel was told to go, in that order.
    QList<Phase> phases;

private:
    // A reference to the caller's pointer, not a copy of it: that variable must outlive this
    // object and point to a live model whenever hideBreakPrompt() runs.
    AppModel *&m_model;
};

// A model on fakes with the panels and the status item linked, occasions kept out of the
// personality (surprises off) so the chosen one speaks.
struct Rig : ModelRig
{
    Rig()
    {
        // Set before build(), so the model has no moment with surprises on.
        makeSettings().setSurprises(false);
        build();
        link();
        model->setReduceMotion(true);
        // Gives the model the fake clock's time, so that moments computed from clock.now() in the
        // tests agree with the model's own.
        model->setNow(clock.now());
    }
    AppModel &m() { return *model; }

    void personality(Personality p) { settings->setPersonality(p); }
    // Puts a finished session in place without running one. The focused time is two minutes short
    // of the planned time: 25 minutes give 25 × 60 − 120 = 1380 seconds. The phase is not touched,
    // so tests that need Phase::complete set it themselves.
    void completed(const QString &name, int minutes = 25, int caught = 2)
    {
        CompletedSession done;
        done.task = name;
        done.minutes = minutes;
        done.focusedSeconds = minutes * 60 - 120;
        done.caught = caught;
        model->setLastCompleted(done);
    }
    // A break of ten minutes that started `ago` seconds before now.
    void breakSince(int ago)
    {
        // The break starts the usual way, so that phase and rest fit together, and only then is
        // its start moved back. With 700 for `ago`, the 600 seconds ended 100 seconds before now.
        model->startBreak();
        BreakSession rest = *model->rest();
        rest.startedAt = clock.now().addSecs(-ago);
        rest.length = 600;
        model->setRest(rest);
    }
};

// Finds a link by its exact text. Null means the row has no such link, which click() reports as a
// failure.
LinkButton *link(LinkRow *row, const QString &title)
{
    for (LinkButton *button : row->links()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// A QVERIFY that fails in here records the failure but leaves only this helper; the calling test
// goes on to its own checks.
void click(QAbstractButton *button)
{
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// A card shown as the panel shows it.
template <typename Card> void show(Card &card)
{
    // The card takes its preferred size first, and waiting until the window is exposed lets it be
    // laid out before a test reads geometry or visibility.
    card.adjustSize();
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
}

} // namespace

// Tests make a card directly when only its content or its buttons matter. They go through
// BreakPromptRoot when the card's lifetime matters: which card is shown, when it is replaced and
// when it must stay.
class TestBreakCards : public QObject
{
    Q_OBJECT

private slots:
    // The reminder card.
    void reminderLooksByLevel_data();
    void reminderLooksByLevel();
    void reminderTexts_data();
    void reminderTexts();
    void reminderFollowsThePersonalityWhileOpen();
    void reminderHeadlineStaysOnOneLine();
    void snoozeHoldsTenMoreMinutesOfWork();
    void reminderTakesABreak();

    // The root.
    void rootFollowsTheShownPrompt();
    void rootKeepsTheClosedCardWhileItFades();
    void rootMakesAFreshCardForEachPresentation();

    // The session-done card.
    void summary_data();
    void summary();
    void sessionDoneWithoutASession();
    void sessionDoneFollowsTheSessionLive();
    void sessionDoneShowsTheRewards();
    void sessionDoneKeepsALongTaskShort();
    void wrapUpFormWhenWanted_data();
    void wrapUpFormWhenWanted();
    void wrapUpFormTabsInLayoutOrder_data();
    void wrapUpFormTabsInLayoutOrder();
    void wrapUpAnswersByKey_data();
    void wrapUpAnswersByKey();
    void finishGoesIdleBeforeTheCardGoes();
    void anotherRound();
    void anotherRoundWithoutANameKeepsTheCard();
    void sessionDoneTakesABreak();

    // The break-over card.
    void breakOverHeadline_data();
    void breakOverHeadline();
    void breakOverBody();
    void verdictOnlyWithTheCoach();
    void doTheThing();
    void fiveMoreMinutesAfterTheBreakRanOut();
    void doneForNow();

    void noKeyboardShortcuts();
};

void TestBreakCards::reminderLooksByLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<Mood>("mood");
    QTest::addColumn<bool>("strongBody");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("text");

    const QColor white(Qt::white);
    // Levels 0 and 1 look alike. Level 2 changes the eyes and the body text but keeps the ink
    // button, and level 3 also turns the button to the alarm colour with dark text.
    QTest::newRow("first") << 0 << Mood::tired << false << Palette::ink() << white;
    QTest::newRow("second") << 1 << Mood::tired << false << Palette::ink() << white;
    QTest::newRow("sterner") << 2 << Mood::glare << true << Palette::ink() << white;
    QTest::newRow("stop") << 3 << Mood::glare << true << Palette::alarm() << Palette::ink();
    // Levels outside 0 to 3 take the look of the nearest one: 6 looks like 3, and -1 like 0. The
    // card must not index a table with them unchecked.
    QTest::newRow("beyond the engine's range") << 6 << Mood::glare << true << Palette::alarm() << Palette::ink();
    QTest::newRow("below it") << -1 << Mood::tired << false << Palette::ink() << white;
}

void TestBreakCards::reminderLooksByLevel()
{
    QFETCH(int, level);
    QFETCH(Mood, mood);
    QFETCH(bool, strongBody);
    QFETCH(QColor, fill);
    QFETCH(QColor, text);

    Rig rig;
    BreakReminderCard card(rig.m(), level, 50);
    // Moods are compared by name, so a failure prints words.
    QCOMPARE(toString(card.eyes()->mood()), toString(mood));
    QVERIFY(!card.eyes()->blink());
    // Weight and colour of the body go together: a stern body is both bolder and darker.
    QCOMPARE(card.body()->font().weight(), strongBody ? QFont::DemiBold : QFont::Normal);
    QCOMPARE(card.body()->palette().color(QPalette::WindowText), strongBody ? Palette::ink() : Palette::inkSoft());
    QCOMPARE(card.takeBreak()->text(), QStringLiteral("TAKE A BREAK"));
    QCOMPARE(card.takeBreak()->fill(), fill);
    QCOMPARE(card.takeBreak()->foreground(), text);
    QCOMPARE(card.links()->titles(), QStringList { QStringLiteral("10 more minutes") });
    QCOMPARE(card.fill(), Palette::paper());
}

void TestBreakCards::reminderTexts_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("profanity");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("headline");
    // The body is the personality's line for this step of its escalation.
    QTest::addColumn<int>("bodyStep");

    // From level 3 the headline no longer names the minutes but gives an order.
    const QString stop = QStringLiteral("STOP WORKING.");
    QTest::newRow("minutes") << Personality::supportive << false << 0 << 50 << QStringLiteral("50 MINUTES.") << 0;
    QTest::newRow("minutes, sterner") << Personality::grandpa << false << 2 << 80 << QStringLiteral("80 MINUTES.") << 2;
    QTest::newRow("stop") << Personality::gremlin << false << 3 << 70 << stop << 3;
    // Level 9 falls back to step 3 for headline and body alike, as the escalation ends there.
    QTest::newRow("stop, beyond 3") << Personality::drillSergeant << false << 9 << 130 << stop << 3;
    QTest::newRow("deadpan stop") << Personality::deadpan << false << 3 << 70 << QStringLiteral("SHUTDOWN.") << 3;
    // Profanity leaves the headline as it is; it can only show in the body, which is why the
    // expected Voice gets the same flag.
    QTest::newRow("unhinged, clean") << Personality::unhinged << false << 3 << 70 << stop << 3;
    QTest::newRow("unhinged, profane") << Personality::unhinged << true << 3 << 70 << stop << 3;
}

void TestBreakCards::reminderTexts()
{
    QFETCH(Personality, personality);
    QFETCH(bool, profanity);
    QFETCH(int, level);
    QFETCH(int, minutes);
    QFETCH(QString, headline);
    QFETCH(int, bodyStep);

    Rig rig;
    rig.personality(personality);
    rig.settings->setProfanity(profanity);
    BreakReminderCard card(rig.m(), level, minutes);
    QCOMPARE(card.headline()->text(), headline);
    // The expected text comes from a Voice with the same settings, so this checks that the card
    // passes personality, profanity and step on, not the wording.
    QCOMPARE(card.body()->text(), (Voice { personality, profanity }.breakBody(bodyStep)));
    QCOMPARE(card.body()->textFormat(), Qt::PlainText);
}

void TestBreakCards::reminderFollowsThePersonalityWhileOpen()
{
    Rig rig;
    rig.personality(Personality::supportive);
    // Presented before the root exists, so the root has to read the model's current prompt when it
    // is made and cannot wait for a signal.
    rig.m().presentBreakPrompt(BreakPrompt::reminder(3, 70));
    BreakPromptRoot root(rig.m());
    show(root);
    auto *card = qobject_cast<BreakReminderCard *>(root.card());
    QVERIFY(card);
    QCOMPARE(card->headline()->text(), QStringLiteral("STOP WORKING."));

    rig.personality(Personality::deadpan);
    // The same card takes the new text. A personality change must not rebuild it.
    QCOMPARE(root.card(), card);
    QCOMPARE(card->headline()->text(), QStringLiteral("SHUTDOWN."));
    QCOMPARE(card->body()->text(), Voice { Personality::deadpan }.breakBody(3));

    // The unhinged last plea has a profane variant, taken as soon as the setting turns.
    rig.personality(Personality::unhinged);
    // Kept from before the switch. The check that the text differs from it shows that there really
    // are two variants; were they equal, the comparison with the profane Voice would prove
    // nothing.
    const QString clean = card->body()->text();
    rig.settings->setProfanity(true);
    QCOMPARE(card->body()->text(), (Voice { Personality::unhinged, true }.breakBody(3)));
    QVERIFY(card->body()->text() != clean);
    // Changing the voice must not close the prompt.
    QVERIFY(rig.m().breakPrompt().has_value());
}

void TestBreakCards::reminderHeadlineStaysOnOneLine()
{
    Rig rig;
    BreakReminderCard card(rig.m(), 0, 50);
    show(card);
    // Height and point size of a headline that fits, as the measure for the long one below.
    const int oneLine = card.headline()->height();
    const qreal full = card.headline()->drawnPointSize();

    // Far more minutes than anyone works: the headline shrinks rather than wraps.
    BreakReminderCard longer(rig.m(), 1, 1234567890);
    show(longer);
    QVERIFY(longer.headline()->drawnPointSize() < full);
    // Shrinking stops at half the full size; the 0.01 allows for rounding in the point size.
    QVERIFY(longer.headline()->drawnPointSize() >= full * 0.5 - 0.01);
    QVERIFY(longer.headline()->height() <= oneLine);
    // The long text must not widen the card either.
    QCOMPARE(longer.size().width(), CardFrame::cardWidth);
}

void TestBreakCards::snoozeHoldsTenMoreMinutesOfWork()
{
    Rig rig;
    AppModel &model = rig.m();
    // 3000 seconds of work with a 25-minute threshold: several reminders have been handed out.
    for (int second = 0; second < 3000; ++second)
        model.breaks().tick(true, 0, 25);
    // A tick stands for one second of work, so 3000 of them make 50 minutes, twice the threshold
    // of 25.
    QCOMPARE(model.breaks().continuous(), 3000.0);
    // Remembered to show that a snooze delays the next reminder without setting the escalation
    // back.
    const int nextLevel = model.breaks().nextLevel();
    QVERIFY(nextLevel > 0);

    model.presentBreakPrompt(BreakPrompt::reminder(3, 50));
    BreakReminderCard card(model, 3, 50);
    show(card);
    // Empties the record, so that what it holds afterwards comes from the click.
    rig.panels.calls.clear();
    click(link(card.links(), QStringLiteral("10 more minutes")));

    // The 3000 seconds worked plus 600 give 3600. The snooze is measured in working time, not on
    // the clock, so time away from work does not use it up.
    QCOMPARE(model.breaks().snoozedUntil(), std::optional<double>(3600));
    QCOMPARE(model.breaks().nextLevel(), nextLevel);
    QVERIFY(!model.breakPrompt());
    QCOMPARE(rig.panels.calls, QStringList { QStringLiteral("hideBreakPrompt") });
    // Ten minutes of work pass before the engine speaks again.
    for (int second = 0; second < 599; ++second)
        QVERIFY(!model.breaks().tick(true, 0, 25));
}

void TestBreakCards::reminderTakesABreak()
{
    Rig rig;
    AppModel &model = rig.m();
    // A session has to be running to show that taking the break ends it: afterwards the model has
    // a rest and no session.
    model.startSession(task, 50, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    model.presentBreakPrompt(BreakPrompt::reminder(0, 50));
    BreakReminderCard card(model, 0, 50);
    show(card);
    click(card.takeBreak());
    QCOMPARE(toString(model.phase()), toString(Phase::rest));
    QVERIFY(!model.session());
    QVERIFY(model.rest());
    QVERIFY(!model.breakPrompt());
}

void TestBreakCards::rootFollowsTheShownPrompt()
{
    Rig rig;
    AppModel &model = rig.m();
    BreakPromptRoot root(model);
    show(root);
    // Before anything is presented the model's shown card is the session-done one.
    QVERIFY(qobject_cast<SessionDoneCard *>(root.card()));

    model.presentBreakPrompt(BreakPrompt::reminder(2, 64));
    auto *reminder = qobject_cast<BreakReminderCard *>(root.card());
    QVERIFY(reminder);
    // The prompt's own level and minutes must reach the card; the headline follows from both.
    QCOMPARE(reminder->level(), 2);
    QCOMPARE(reminder->minutes(), 64);
    QCOMPARE(reminder->headline()->text(), QStringLiteral("64 MINUTES."));
    QVERIFY(reminder->isVisible());

    model.presentBreakPrompt(BreakPrompt::breakOver());
    QVERIFY(qobject_cast<BreakOverCard *>(root.card()));
    QVERIFY(root.card()->isVisible());

    model.presentBreakPrompt(BreakPrompt::reminder(3, 90));
    // The level tells this reminder from the earlier one, so a reused card with the old values
    // would fail.
    QCOMPARE(qobject_cast<BreakReminderCard *>(root.card())->level(), 3);

    model.presentBreakPrompt(BreakPrompt::sessionDone());
    QVERIFY(qobject_cast<SessionDoneCard *>(root.card()));
    // One card at a time: the ones before are gone once the event loop runs.
    QTest::qWait(1);
    // Only direct children are counted, since the root is the parent of its cards and what lies
    // deeper belongs to a card.
    QCOMPARE(root.findChildren<CardFrame *>(Qt::FindDirectChildrenOnly).size(), 1);
    // The root is as large as its card, with nothing around it.
    root.adjustSize();
    QCOMPARE(root.size(), root.card()->size());
}

void TestBreakCards::rootKeepsTheClosedCardWhileItFades()
{
    Rig rig;
    AppModel &model = rig.m();
    BreakPromptRoot root(model);
    show(root);
    model.presentBreakPrompt(BreakPrompt::reminder(1, 55));
    // A QPointer turns null when its widget is deleted, which is how the test can tell whether the
    // closed card is still alive.
    QPointer<QWidget> card = root.card();
    const QString headline = qobject_cast<BreakReminderCard *>(card.data())->headline()->text();

    model.closeBreakPrompt();
    QVERIFY(!model.breakPrompt());
    // Lets the event loop run, so that a deletion put off until then would have happened before
    // the next check.
    QTest::qWait(1);
    QVERIFY(card);
    QCOMPARE(root.card(), card.data());
    QCOMPARE(qobject_cast<BreakReminderCard *>(card.data())->headline()->text(), headline);
}

void TestBreakCards::rootMakesAFreshCardForEachPresentation()
{
    Rig rig;
    AppModel &model = rig.m();
    rig.completed(task);
    model.presentBreakPrompt(BreakPrompt::sessionDone());
    BreakPromptRoot root(model);
    show(root);
    QPointer<QWidget> first = root.card();
    model.closeBreakPrompt();

    // The next session's card is its own, with nothing kept from the last one (what was typed
    // into its wrap-up form, above all).
    rig.completed(QString());
    model.presentBreakPrompt(BreakPrompt::sessionDone());
    // Both prompts are sessionDone() and compare equal, so the root cannot decide by the prompt's
    // value. It has to treat a new presentation as new, even of the same prompt.
    QVERIFY(root.card() != first.data());
    // The replaced card is deleted once the event loop runs, and only then does the QPointer turn
    // null.
    QTest::qWait(1);
    QVERIFY(!first);
    auto *card = qobject_cast<SessionDoneCard *>(root.card());
    QVERIFY(card);
    QVERIFY(card->isVisible());
    // 25 minutes and 2 catches are the defaults of Rig::completed(), and the empty name shows that
    // the former task is gone.
    QCOMPARE(card->summaryLabel()->text(), SessionDoneCard::summary(25, QString(), 2));
}

void TestBreakCards::summary_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("caught");
    QTest::addColumn<QString>("text");

    QTest::newRow("named") << 25 << QStringLiteral("Write report") << 2
                           << QStringLiteral("25 minutes on \u201CWrite report\u201D. Caught 2\u00D7.");
    // An empty name is replaced by a word, so the quotes are not left empty.
    QTest::newRow("unnamed") << 50 << QString() << 0
                             << QStringLiteral("50 minutes on \u201Csomething\u201D. Caught 0\u00D7.");
    // One minute takes the singular.
    QTest::newRow("one minute") << 1 << QStringLiteral("Write") << 1
                                << QStringLiteral("1 minute on \u201CWrite\u201D. Caught 1\u00D7.");
    // Tags and place markers in the task must survive. Filling the sentence with chained arg()
    // calls would put the later 11 where the task says %1.
    QTest::newRow("markup and placeholders kept as typed")
        << 15 << QStringLiteral("<b>%1</b> %2") << 11
        << QStringLiteral("15 minutes on \u201C<b>%1</b> %2\u201D. Caught 11\u00D7.");
    // Only an empty name counts as unnamed; a single space is quoted like any other text.
    QTest::newRow("a space is a name") << 5 << QStringLiteral(" ") << 1
                                       << QStringLiteral("5 minutes on \u201C \u201D. Caught 1\u00D7.");
}

void TestBreakCards::summary()
{
    QFETCH(int, minutes);
    QFETCH(QString, task);
    QFETCH(int, caught);
    QFETCH(QString, text);
    // The sentence is checked by itself first and then on a card, so a failure tells whether the
    // wording or the card's use of it is wrong.
    QCOMPARE(SessionDoneCard::summary(minutes, task, caught), text);

    Rig rig;
    rig.completed(task, minutes, caught);
    SessionDoneCard card(rig.m());
    QCOMPARE(card.summaryLabel()->text(), text);
    // With Qt's automatic text format a label could take the <b> of a task name for markup; plain
    // text shows it as typed.
    QCOMPARE(card.summaryLabel()->textFormat(), Qt::PlainText);
}

void TestBreakCards::sessionDoneWithoutASession()
{
    Rig rig;
    // With no finished session in the model the card must still work: the part about the session
    // is hidden, no form is made, and the buttons are there.
    SessionDoneCard card(rig.m());
    show(card);
    QCOMPARE(toString(card.eyes()->mood()), toString(Mood::happy));
    QCOMPARE(card.fill(), Palette::paper());
    QCOMPARE(card.done()->text(), QStringLiteral("DONE."));
    QVERIFY(!card.sessionGroup()->isVisible());
    QVERIFY(!card.wrapUpForm());
    QVERIFY(card.takeBreak()->isVisible());
    QCOMPARE(card.links()->titles(), (QStringList { QStringLiteral("Another round"), QStringLiteral("Finish") }));

    // Nothing between "DONE." and the button but their gap.
    const int gap = card.takeBreak()->geometry().top() - card.done()->geometry().bottom() - 1;
    // QRect::bottom() is one pixel above the true lower edge, hence the 1 taken off above. A
    // hidden group that still took up space or spacing would make this more than 16.
    QCOMPARE(gap, 16);
}

void TestBreakCards::sessionDoneFollowsTheSessionLive()
{
    Rig rig;
    rig.completed(QString(), 25, 2);
    SessionDoneCard card(rig.m());
    show(card);
    QVERIFY(card.sessionGroup()->isVisible());
    QCOMPARE(card.summaryLabel()->text(), SessionDoneCard::summary(25, QString(), 2));

    // Named in the wrap-up form: the summary says the name at once.
    CompletedSession named = *rig.m().lastCompleted();
    named.task = task;
    rig.m().setLastCompleted(named);
    QCOMPARE(card.summaryLabel()->text(), SessionDoneCard::summary(25, task, 2));

    // Losing the session must hide the group on a card already open, not only on one made without
    // a session.
    rig.m().setLastCompleted(std::nullopt);
    QVERIFY(!card.sessionGroup()->isVisible());
}

void TestBreakCards::sessionDoneShowsTheRewards()
{
    Rig rig;
    AppModel &model = rig.m();
    // Even with achievements on, the rewards stay hidden until there is something to show.
    model.settings().setStoredAchievements(true);
    rig.completed(task);
    SessionDoneCard card(model);
    show(card);
    // Nothing earned: no rewards and no gap for them.
    QVERIFY(!card.rewards()->isVisible());
    // The height without rewards, for the comparison after they appear.
    const int plain = card.sizeHint().height();

    // The session earned praise, a clean streak of three and a trophy.
    ProgressFile file;
    file.streak = 3;
    // The rewards come from two places: the streak from the progress file, praise and unlocks from
    // the model. The card is already open, so changes in both must reach it.
    model.progress().setFile(file);
    model.setPraiseSpoken(false);
    model.setPraiseLine(QStringLiteral("Not bad."));
    model.setNewUnlocks({ Unlock { QStringLiteral("hatTrick"), rig.clock.now(), std::nullopt } });
    QVERIFY(card.rewards()->isVisible());
    QCOMPARE(card.rewards()->praise()->text(), QStringLiteral("Not bad."));
    QCOMPARE(card.rewards()->streak()->text(), QStringLiteral("Clean streak: 3 in a row."));
    QCOMPARE(card.rewards()->shownRows().size(), 1);
    // The unlock is stored under its key, hatTrick, and shown by its title.
    QCOMPARE(card.rewards()->shownRows().constFirst().text, QStringLiteral("Unlocked: Hat trick"));
    // The card grows to hold them, 8 under the summary.
    QVERIFY(card.sizeHint().height() > plain);
    card.resize(card.sizeHint());
    // Polled, because the layout may settle only in the event loop. The rewards start right under
    // the summary at distance 0; the 8 pixels are a margin inside their own layout, so the gap
    // disappears together with the hidden rewards.
    QTRY_COMPARE(card.rewards()->geometry().top() - card.summaryLabel()->geometry().bottom() - 1, 0);
    QCOMPARE(card.rewards()->layout()->contentsMargins().top(), 8);
    // The lower edge is mapped to the card's coordinates to compare it with the button's top. The
    // two may touch but not overlap.
    const int rewardsBottom = card.rewards()->mapTo(&card, QPoint(0, card.rewards()->height())).y();
    QVERIFY(rewardsBottom <= card.takeBreak()->geometry().top());
}

void TestBreakCards::sessionDoneKeepsALongTaskShort()
{
    // About 2000 characters are far more than the summary's lines can hold, so the text has to be
    // cut.
    QString longTask;
    while (longTask.size() < 2000)
        longTask += QStringLiteral("budget calculation ");
    Rig rig;
    rig.completed(QStringLiteral("Write"));
    SessionDoneCard card(rig.m());
    const int shortHeight = card.sizeHint().height();
    rig.completed(longTask);
    const int longHeight = card.sizeHint().height();
    const int line = QFontMetrics(card.summaryLabel()->font()).lineSpacing();
    // One line is already part of the short height, so a full summary may add only summaryLines −
    // 1 line heights. The 2 pixels allow for rounding.
    QVERIFY2(longHeight <= shortHeight + (SessionDoneCard::summaryLines - 1) * line + 2,
        qPrintable(QStringLiteral("%1 against %2").arg(longHeight).arg(shortHeight)));
    show(card);
    QVERIFY(card.summaryLabel()->text().endsWith(QStringLiteral("…")));
    // The line breaks are part of the text: a summary of n lines holds n − 1 of them.
    QCOMPARE(card.summaryLabel()->text().count(QLatin1Char('\n')), SessionDoneCard::summaryLines - 1);
    // Screen readers still get all of it.
    QCOMPARE(card.summaryLabel()->accessibleName(), SessionDoneCard::summary(25, longTask, 2));
}

void TestBreakCards::wrapUpFormWhenWanted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("breadcrumbs");
    QTest::addColumn<bool>("dailyPlan");
    QTest::addColumn<bool>("planItem");

    // The rows set up session and settings but give no expected result; the test asks
    // WrapUpForm::needed() for that as it runs.
    QTest::newRow("named, nothing asks") << task << false << false << false;
    QTest::newRow("unnamed") << QString() << false << false << false;
    QTest::newRow("breadcrumbs") << task << true << false << false;
    QTest::newRow("plan item, plan on") << task << false << true << true;
    QTest::newRow("plan item, plan off") << task << false << false << true;
    QTest::newRow("plan on, no item") << task << false << true << false;
}

void TestBreakCards::wrapUpFormWhenWanted()
{
    QFETCH(QString, name);
    QFETCH(bool, breadcrumbs);
    QFETCH(bool, dailyPlan);
    QFETCH(bool, planItem);

    Rig rig;
    rig.settings->setStoredBreadcrumbs(breadcrumbs);
    rig.settings->setStoredDailyPlan(dailyPlan);
    rig.completed(name);
    if (planItem) {
        CompletedSession session = *rig.m().lastCompleted();
        // A random id is enough, since the row only needs a session that carries one.
        session.planItemID = QUuid::createUuid();
        rig.m().setLastCompleted(session);
    }
    SessionDoneCard card(rig.m());
    show(card);

    // Whether a form is wanted is the form's own rule; the card asks it on every redraw.
    const auto wanted = [&rig] { return WrapUpForm::needed(*rig.m().lastCompleted(), *rig.settings); };
    // The card may have no form or a hidden one; both count as not shown.
    const auto shown = [&card] { return card.wrapUpForm() && card.wrapUpForm()->isVisible(); };
    QCOMPARE(shown(), wanted());

    // Breadcrumbs switched the other way: the form follows at once.
    rig.settings->setStoredBreadcrumbs(!breadcrumbs);
    QCOMPARE(shown(), wanted());
    rig.settings->setStoredBreadcrumbs(breadcrumbs);
    QCOMPARE(shown(), wanted());

    // A form kept wanted across redraws is the same one, so what is typed in it stays.
    const QPointer<WrapUpForm> kept = card.wrapUpForm();
    // Rows that want no form have nothing to keep and skip this.
    if (kept && wanted()) {
        CompletedSession same = *rig.m().lastCompleted();
        // A changed count makes the card redraw without changing whether the form is wanted, so a
        // rebuilt form would show up as another pointer.
        same.caught += 1;
        rig.m().setLastCompleted(same);
        QCOMPARE(card.wrapUpForm(), kept.data());
    }
}

void TestBreakCards::wrapUpFormTabsInLayoutOrder_data()
{
    QTest::addColumn<bool>("later");
    QTest::newRow("wanted from the start") << false;
    QTest::newRow("wanted once the card shows") << true;
}

// The form's fields and Save come where the card shows them, before the buttons under it: the
// card key lands on its first field, and Tab goes down the card.
void TestBreakCards::wrapUpFormTabsInLayoutOrder()
{
    QFETCH(bool, later);
    Rig rig;
    // Unnamed, the session wants the form at once; named, once breadcrumbs are switched on.
    rig.settings->setStoredBreadcrumbs(false);
    rig.completed(later ? task : QString());
    SessionDoneCard card(rig.m());
    show(card);
    // Checks what the row starts from: the form is there at once in the first row and missing in
    // the second. Without this the second row could pass without a form ever being added late.
    QCOMPARE(card.wrapUpForm() != nullptr, !later);
    if (later)
        rig.settings->setStoredBreadcrumbs(true);
    QVERIFY(card.wrapUpForm());
    // A form added late changes the card's preferred size after it was shown, so the size is taken
    // again and waiting events are handled before visibility and order are read.
    card.adjustSize();
    QCoreApplication::processEvents();
    QVERIFY(card.wrapUpForm()->isVisible());
    // The helper gives back its findings as texts; an empty list means the order is right, and
    // otherwise they are joined into the failure message.
    const QStringList faults = tabOrderFaults(&card, 4, true);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestBreakCards::wrapUpAnswersByKey_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    // Four targets with three keys each make twelve rows, named after both so a failure points to
    // its pair.
    for (const char *target : { "Done", "Partly", "Not really", "Save" }) {
        QTest::addRow("%s, Space", target) << QString::fromLatin1(target) << int(Qt::Key_Space);
        QTest::addRow("%s, Return", target) << QString::fromLatin1(target) << int(Qt::Key_Return);
        QTest::addRow("%s, keypad Enter", target) << QString::fromLatin1(target) << int(Qt::Key_Enter);
    }
}

// The done card's wrap-up choices and Save, reached by Tab, answer to Space, Return and the
// keypad's Enter as to a click: the form keeps Return from its fields, not from its buttons.
void TestBreakCards::wrapUpAnswersByKey()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    Rig rig;
    rig.settings->setStoredBreadcrumbs(true);
    rig.completed(task);
    SessionDoneCard card(rig.m());
    show(card);
    WrapUpForm *form = card.wrapUpForm();
    QVERIFY(form);
    // Save is tried with an outcome already chosen, so that it has an answer to save. For the
    // other targets the key press itself makes the choice.
    if (target == u"Save")
        form->chip(Outcome::done)->click();
    QAbstractButton *button = nullptr;
    // The button is found by its text, as the user sees it; a hidden one with the same text is
    // passed over.
    for (QAbstractButton *candidate : form->findChildren<QAbstractButton *>()) {
        if (candidate->text() == target && candidate->isVisible())
            button = candidate;
    }
    QVERIFY(button);
    button->setFocus(Qt::TabFocusReason);
    // focusWidget() tells which child of the window holds its focus even while the window is not
    // active, where hasFocus() would be false. The check also catches a button that does not
    // accept focus.
    QCOMPARE(card.window()->focusWidget(), button);
    // Qt reports the keypad's Enter as Key_Enter with the keypad modifier, so it is sent the same
    // way here.
    QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (target == u"Save") {
        QVERIFY(rig.m().wrapUpSaved());
    } else {
        // A key on a choice must choose and no more: nothing is saved until Save is used.
        QVERIFY(!rig.m().wrapUpSaved());
        QVERIFY(form->outcome().has_value());
        QCOMPARE(SessionText::outcomeTitle(*form->outcome()), target);
    }
}

void TestBreakCards::finishGoesIdleBeforeTheCardGoes()
{
    Rig rig;
    AppModel *model = &rig.m();
    // Takes the place of the rig's own panels, because the test needs the phase at the very moment
    // of hiding, which cannot be read after the click.
    PhaseAtHide panels(model);
    model->setPanels(&panels);
    rig.completed(task);
    model->setPhase(Phase::complete);
    model->presentBreakPrompt(BreakPrompt::sessionDone());
    // Remembered to show that Finish leaves the finished session in the model.
    const CompletedSession before = *model->lastCompleted();
    // Taken after the prompt is up, so earlier refreshes do not count. Only growth is checked, not
    // how many refreshes Finish makes.
    const int refreshes = rig.statusItem.refreshes;

    BreakPromptRoot root(*model);
    show(root);
    auto *card = qobject_cast<SessionDoneCard *>(root.card());
    QVERIFY(card);
    click(link(card->links(), QStringLiteral("Finish")));

    QCOMPARE(toString(model->phase()), toString(Phase::idle));
    QCOMPARE(panels.phases.size(), 1);
    // Idle here proves the order: first the phase, then the panel. The other way round, this entry
    // would be Phase::complete.
    QCOMPARE(toString(panels.phases.first()), toString(Phase::idle));
    QVERIFY(!model->breakPrompt());
    QCOMPARE(model->lastCompleted(), std::optional<CompletedSession>(before));
    QVERIFY(rig.statusItem.refreshes > refreshes);
    // The card stays drawn for the fade.
    QCOMPARE(root.card(), card);

    // Without a status item the rest still happens.
    model->setStatusItem(nullptr);
    model->setPhase(Phase::complete);
    model->presentBreakPrompt(BreakPrompt::sessionDone());
    // Presenting the prompt again made a fresh card, so the pointer is fetched anew; the old card
    // is on its way out.
    card = qobject_cast<SessionDoneCard *>(root.card());
    click(link(card->links(), QStringLiteral("Finish")));
    QCOMPARE(toString(model->phase()), toString(Phase::idle));
    QVERIFY(!model->breakPrompt());
}

void TestBreakCards::anotherRound()
{
    Rig rig;
    AppModel &model = rig.m();
    // 40 differs from the default 25, so a round that forgets the last session's length would fail
    // below.
    rig.completed(task, 40);
    model.setPhase(Phase::complete);
    model.presentBreakPrompt(BreakPrompt::sessionDone());
    SessionDoneCard card(model);
    show(card);
    click(link(card.links(), QStringLiteral("Another round")));
    QCOMPARE(toString(model.phase()), toString(Phase::focus));
    QVERIFY(model.session());
    QCOMPARE(model.session()->task, task);
    QCOMPARE(model.session()->minutes, 40);
    QVERIFY(!model.breakPrompt());
}

void TestBreakCards::anotherRoundWithoutANameKeepsTheCard()
{
    Rig rig;
    AppModel &model = rig.m();
    rig.completed(QString());
    model.setPhase(Phase::complete);
    model.presentBreakPrompt(BreakPrompt::sessionDone());
    BreakPromptRoot root(model);
    show(root);
    QWidget *card = root.card();
    click(link(qobject_cast<SessionDoneCard *>(card)->links(), QStringLiteral("Another round")));
    // Without a name no round can start: the phase still leaves complete for idle, but no session
    // begins and the prompt stays up. The card must stay the same one, as its wrap-up form is
    // where a name can be typed.
    QCOMPARE(toString(model.phase()), toString(Phase::idle));
    QVERIFY(!model.session());
    QCOMPARE(model.breakPrompt(), std::optional<BreakPrompt>(BreakPrompt::sessionDone()));
    QCOMPARE(root.card(), card);
}

void TestBreakCards::sessionDoneTakesABreak()
{
    Rig rig;
    AppModel &model = rig.m();
    rig.completed(task);
    model.setPhase(Phase::complete);
    model.presentBreakPrompt(BreakPrompt::sessionDone());
    SessionDoneCard card(model);
    show(card);
    QCOMPARE(card.takeBreak()->text(), QStringLiteral("TAKE A BREAK"));
    // The ink colour is also that of the milder reminders; the alarm colour is for reminders from
    // level 3 on.
    QCOMPARE(card.takeBreak()->fill(), Palette::ink());
    click(card.takeBreak());
    QCOMPARE(toString(model.phase()), toString(Phase::rest));
    QVERIFY(model.rest());
    QVERIFY(!model.breakPrompt());
}

void TestBreakCards::breakOverHeadline_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("headline");

    const QString over = QStringLiteral("BREAK'S OVER.");
    QTest::newRow("supportive") << Personality::supportive << over;
    QTest::newRow("passiveAggressive") << Personality::passiveAggressive << over;
    QTest::newRow("gremlin") << Personality::gremlin << over;
    // Deadpan is the only row with a headline of its own, as it is for the reminder at level 3.
    QTest::newRow("deadpan") << Personality::deadpan << QStringLiteral("BREAK TERMINATED.");
    QTest::newRow("unhinged") << Personality::unhinged << over;
    QTest::newRow("grandpa") << Personality::grandpa << over;
    QTest::newRow("drillSergeant") << Personality::drillSergeant << over;
    QTest::newRow("duchess") << Personality::duchess << over;
    QTest::newRow("paperclip") << Personality::paperclip << over;
}

void TestBreakCards::breakOverHeadline()
{
    QFETCH(Personality, personality);
    QFETCH(QString, headline);
    // The static function is checked first, then the card that shows its text.
    QCOMPARE(BreakOverCard::headline(personality), headline);

    Rig rig;
    rig.personality(personality);
    BreakOverCard card(rig.m());
    QCOMPARE(card.headlineLabel()->text(), headline);
    QCOMPARE(toString(card.eyes()->mood()), toString(Mood::focused));
    QCOMPARE(card.fill(), Palette::coolPaper());
    QCOMPARE(card.doTheThing()->text(), QStringLiteral("DO THE THING"));
    QCOMPARE(card.links()->titles(), (QStringList { QStringLiteral("+5 min"), QStringLiteral("Done for now") }));
}

void TestBreakCards::breakOverBody()
{
    Rig rig;
    rig.personality(Personality::duchess);
    BreakOverCard card(rig.m());
    QCOMPARE(card.body()->text(), QStringLiteral("Ready for the next thing?"));
    QCOMPARE(card.body()->textFormat(), Qt::PlainText);

    // The last task, as the user typed it, once it is known (naming a session announces it).
    const QString typed = QStringLiteral("<i>Essay</i>");
    // The task is stored before completed(), so it is already there when the finished session is
    // announced and the card reads it again.
    rig.m().setLastTask(LastTask { typed, 25 });
    rig.completed(typed);
    QCOMPARE(card.body()->text(), Voice { Personality::duchess }.breakOverBody(typed));
    // The tags must be there unchanged, neither escaped nor removed, since the label shows plain
    // text.
    QVERIFY(card.body()->text().contains(typed));

    // Headline and body both follow the personality on an open card, and the task stays in the new
    // body.
    rig.personality(Personality::gremlin);
    QCOMPARE(card.headlineLabel()->text(), QStringLiteral("BREAK'S OVER."));
    QCOMPARE(card.body()->text(), Voice { Personality::gremlin }.breakOverBody(typed));
}

void TestBreakCards::verdictOnlyWithTheCoach()
{
    Rig rig;
    AppModel &model = rig.m();
    // 600 seconds is the whole length of the break, so it ends exactly now.
    rig.breakSince(600);
    BreakSession rest = *model.rest();
    rest.screenSeconds = 240;
    rest.screenLabel = QStringLiteral("<b>YouTube</b>");
    model.setRest(rest);

    BreakOverCard card(model);
    show(card);
    // The screen time is already counted, but without the coach it is not mentioned.
    QVERIFY(!card.verdict()->isVisible());

    rig.settings->setStoredBreakCoach(true);
    QVERIFY(card.verdict()->isVisible());
    // 240 seconds are 4 minutes and get the milder line. The 400 further down are 6.67, cut to 6m,
    // and get the harsher one.
    QCOMPARE(card.verdict()->text(), QStringLiteral("4m of <b>YouTube</b> so far. Look away from the screen."));
    QCOMPARE(card.verdict()->textFormat(), Qt::PlainText);
    QCOMPARE(card.verdict()->font().weight(), QFont::DemiBold);

    // The coach's accounting moves on while the card is open.
    rest.screenSeconds = 400;
    model.setRest(rest);
    QCOMPARE(card.verdict()->text(), QStringLiteral("That's not a break. That's 6m of <b>YouTube</b>."));

    // Nothing to say yet: no line, and no gap left where it was.
    const int withVerdict = card.sizeHint().height();
    rest.screenSeconds = 10;
    model.setRest(rest);
    QVERIFY(!card.verdict()->isVisible());
    QVERIFY(card.sizeHint().height() < withVerdict);
    card.adjustSize();
    // The same 16 pixels as on the done card, again with 1 taken off for QRect::bottom().
    QCOMPARE(card.doTheThing()->geometry().top() - card.body()->geometry().bottom() - 1, 16);
}

void TestBreakCards::doTheThing()
{
    {
        Rig rig;
        AppModel &model = rig.m();
        // 700 seconds into a break of 600, so it is 100 seconds over when the card is shown.
        rig.breakSince(700);
        // 35 is not the usual 25, so the new session's length can only come from the remembered
        // task.
        model.setLastTask(LastTask { task, 35 });
        model.presentBreakPrompt(BreakPrompt::breakOver());
        BreakOverCard card(model);
        show(card);
        click(card.doTheThing());
        QCOMPARE(toString(model.phase()), toString(Phase::focus));
        QVERIFY(!model.rest());
        QCOMPARE(model.session()->task, task);
        QCOMPARE(model.session()->minutes, 35);
        QVERIFY(!model.breakPrompt());
    }
    {
        // No remembered task: the break simply ends.
        Rig rig;
        AppModel &model = rig.m();
        rig.breakSince(700);
        model.presentBreakPrompt(BreakPrompt::breakOver());
        BreakOverCard card(model);
        show(card);
        click(card.doTheThing());
        QCOMPARE(toString(model.phase()), toString(Phase::idle));
        QVERIFY(!model.rest());
        QVERIFY(!model.session());
        QVERIFY(!model.breakPrompt());
    }
}

void TestBreakCards::fiveMoreMinutesAfterTheBreakRanOut()
{
    Rig rig;
    AppModel &model = rig.m();
    // The break runs on the rig's clock instead of being moved back by breakSince(), because here
    // the prompt has to come from the model itself when the time is up.
    model.startBreak();
    const QDateTime started = model.rest()->startedAt;
    // The ten minutes run out, the card comes; two minutes later "+5 min".
    rig.run(600);
    QCOMPARE(model.breakPrompt(), std::optional<BreakPrompt>(BreakPrompt::breakOver()));
    rig.run(120);
    BreakOverCard card(model);
    show(card);
    click(link(card.links(), QStringLiteral("+5 min")));

    QVERIFY(!model.breakPrompt());
    QCOMPARE(toString(model.phase()), toString(Phase::rest));
    // The length counts from the original start. With 720 seconds gone it has to become 1020, so
    // that 300 remain from now. Adding 300 to the planned 600 would give 900 and leave only 180.
    const QDateTime end = started.addMSecs(qint64(model.rest()->length * 1000));
    QCOMPARE(end, rig.clock.now().addSecs(300));
    // One second before the five minutes are over nothing shows yet, and the next second brings
    // the prompt back. An end that is off by one either way would fail.
    rig.run(299);
    QVERIFY(!model.breakPrompt());
    rig.run(1);
    QCOMPARE(model.breakPrompt(), std::optional<BreakPrompt>(BreakPrompt::breakOver()));
}

void TestBreakCards::doneForNow()
{
    Rig rig;
    AppModel &model = rig.m();
    rig.breakSince(700);
    // A task is remembered on purpose: "DO THE THING" would start it, while "Done for now" must
    // leave the model without a session.
    model.setLastTask(LastTask { task, 35 });
    model.presentBreakPrompt(BreakPrompt::breakOver());
    // Counted after the prompt is up, so that the growth checked below does not come from
    // presenting it.
    const int refreshes = rig.statusItem.refreshes;
    BreakOverCard card(model);
    show(card);
    click(link(card.links(), QStringLiteral("Done for now")));
    QCOMPARE(toString(model.phase()), toString(Phase::idle));
    QVERIFY(!model.rest());
    QVERIFY(!model.session());
    QVERIFY(!model.breakPrompt());
    QVERIFY(rig.statusItem.refreshes > refreshes);
}

void TestBreakCards::noKeyboardShortcuts()
{
    Rig rig;
    // An unnamed session makes the done card hold its wrap-up form, so the form's buttons are
    // looked at too.
    rig.completed(QString());
    // Filled by a lambda called at once, because unique_ptr cannot be copied out of an initializer
    // list and the vector is const.
    const std::vector<std::unique_ptr<QWidget>> cards = [&rig] {
        std::vector<std::unique_ptr<QWidget>> made;
        made.push_back(std::make_unique<BreakReminderCard>(rig.m(), 3, 70));
        made.push_back(std::make_unique<SessionDoneCard>(rig.m()));
        made.push_back(std::make_unique<BreakOverCard>(rig.m()));
        return made;
    }();
    for (const auto &card : cards) {
        QVERIFY(card->findChildren<QShortcut *>().isEmpty());
        // Beyond separate QShortcut objects, a button can carry its own: an ampersand in its text
        // is enough for Qt to set one.
        for (QAbstractButton *button : card->findChildren<QAbstractButton *>())
            QVERIFY2(button->shortcut().isEmpty(), qPrintable(button->text()));
    }
}

// Widgets need a QApplication, which this macro makes; the guiless variant creates only a core
// application.
QTEST_MAIN(TestBreakCards)
#include "TestBreakCards.moc"
