/*
 * Checks the nudge cards at three levels: the static functions that pick their texts, single cards
 * driven by clicks and typing, and the root that swaps one card for the next. The card tests share
 * one path: a Nudged fixture builds a model on fakes, a nudge usually goes up, a card is built on
 * that model, and an answer is given through its buttons, links or field. Results are read back
 * from the model (phase, session, draft, workday) and from the calls the fake status item and
 * panels recorded. Settings that shape a card are mostly set before it is built; where they change
 * afterwards, the test is about the open card rewriting itself.
 */
#include "panels/AchievementCard.h"
#include "panels/CalendarCard.h"
#include "panels/CheckInCard.h"
#include "panels/DriftCheckCard.h"
#include "panels/EndOfDayCard.h"
#include "panels/JarTimeCard.h"
#include "panels/LinkRow.h"
#include "panels/MorningCard.h"
#include "panels/NudgeActions.h"
#include "panels/NudgeFrame.h"
#include "panels/NudgeRoot.h"
#include "panels/OfferCard.h"
#include "panels/PaperField.h"
#include "panels/StuckCard.h"

#include "companion/Voice.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SoftButton.h"
#include "engine/EngineFakes.h"
#include "engine/Fmt.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Lets a NudgeKind be stored in a QVariant, which is how the table of unansweredCardsGo_data hands
// its kinds to the test.
Q_DECLARE_METATYPE(NudgeKind)

namespace {

// A model on fakes with a nudge up, the panels and the status item linked unless told not to.
struct Nudged
{
    // The model belongs to the rig and this struct keeps just a reference to it, so a Nudged has
    // to outlive every card built on its model. In the tests it is declared first, which destroys
    // it last.
    explicit Nudged(bool linked = true)
        : model(rig.build())
    {
        // Unlinked, the fake status item records no opened pages. Two tests use that to check that
        // a card's answer still dismisses the nudge when there is nothing to open.
        if (linked)
            rig.link();
        // Starts the model at the fake clock's time, so a test can work out an expected time from
        // either one, such as now plus 1800 seconds for a snooze.
        model.setNow(rig.clock.now());
    }

    // Goes through the model as a real nudge would. It does not build a card; a test does that
    // itself, or lets a NudgeRoot pick the card for the kind.
    void show(const NudgeKind &kind) { model.showNudge(kind); }
    void focus(const QString &task = QStringLiteral("Budget bug"))
    {
        // A typed session of 25 minutes with the optional parts left out. Tests for cards that
        // appear during focus call this before they show the nudge.
        model.startSession(task, 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    }
    SettingsStore &settings() { return *rig.settings; }

    // Must stay declared above the model: members are initialised in declaration order, and the
    // constructor binds the reference to what rig.build() returns.
    ModelRig rig;
    AppModel &model;
};

// Clicks the link with this title; fails the test when the row has none.
bool clickLink(LinkRow *row, const QString &title)
{
    // Titles are compared exactly, including case and the "…" at the end of some of them. No match
    // gives false, so callers wrap the call in QVERIFY. Returning right after the click also keeps
    // the loop from going on over links that the click's own action may have replaced.
    for (LinkButton *link : row->links()) {
        if (link->text() == title) {
            link->click();
            return true;
        }
    }
    return false;
}

// The "·" separators a row shows (the ones being replaced do not count).
int separators(const LinkRow &row)
{
    // Counts the separators from the widget tree instead of asking the row, so the result reflects
    // what would really be drawn.
    int count = 0;
    for (const QLabel *label : row.findChildren<QLabel *>()) {
        // findChildren searches the whole subtree, so the parent check limits the count to labels
        // directly in the row. isHidden is used and not isVisible because rows are also counted
        // before they are put on screen, when isVisible is false for every label.
        if (label->text() == QStringLiteral("·") && label->parentWidget() == &row && !label->isHidden())
            ++count;
    }
    return count;
}

// Types into a field as the user would, one key at a time.
void type(PaperField *field, const QString &text)
{
    // The keys are added at the cursor and nothing is cleared first. Typing "   " and then "x"
    // therefore leaves "   x" in the field, and a test that wants fresh text calls clear() before
    // typing again.
    field->setFocus();
    QTest::keyClicks(field, text);
}

QDateTime quietUntil(AppModel &model)
{
    // With no quiet period set this gives an invalid QDateTime, so a comparison with a real time
    // fails cleanly and no empty optional is dereferenced.
    return model.workday().quietUntil.value_or(QDateTime());
}

} // namespace

// Qt Test runs the private slots as tests and fills the table for a slot from the one with the
// same name plus "_data". The tests that need a model build their own Nudged, so settings, day-off
// state and sessions do not carry over from one to the next.
class TestNudgeCards : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. Expected texts such as "3:30 PM" are in the US English
    // form, so without this the result would depend on the locale of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Texts by personality, from the cards' own tables.
    void personalityTexts_data()
    {
        // The order of the columns is the order in which each row streams its values; the test
        // itself fetches them by name. Bare string literals in a row are stored as QString, which
        // is why they fit QString columns.
        QTest::addColumn<Personality>("personality");
        QTest::addColumn<QString>("morning");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("drift");
        QTest::addColumn<QString>("endHeadline");
        QTest::addColumn<QString>("endBody");
        QTest::addColumn<QString>("checkIn");
        QTest::addColumn<QString>("stuck");
        QTest::addColumn<QString>("jar");
        QTest::addColumn<QString>("calendar");

        // These two sentences are shared by the supportive and the paperclip rows, so they are
        // written once.
        const QString workDay = QStringLiteral("It's a work day. Are we working, or is this a break?");
        const QString supportiveEnd = QStringLiteral("That's the day. Leave yourself one line for tomorrow.");
        QTest::newRow("supportive") << Personality::supportive << "What's first?"
                                    << "WORKING?" << workDay << "YOU'RE DONE." << supportiveEnd << "STILL ON IT?"
                                    << "STUCK?"
                                    << "JAR TIME."
                                    << "ON IT.";
        // Differs from the supportive row in two places, the drift body and the end-of-day body;
        // its seven other texts are the same.
        QTest::newRow("passiveAggressive") << Personality::passiveAggressive << "What's first?"
                                           << "WORKING?"
                                           << "It's a work day. Just checking which one this is."
                                           << "YOU'RE DONE."
                                           << "Close the laptop. Leave tomorrow-you a note first."
                                           << "STILL ON IT?"
                                           << "STUCK?"
                                           << "JAR TIME."
                                           << "ON IT.";
        QTest::newRow("gremlin") << Personality::gremlin << "what are we doing first. tell me. TELL ME."
                                 << "OOH. WORKING?"
                                 << "WORK OR BREAK. PICK ONE. I'M WATCHING."
                                 << "DONE!! GO!!"
                                 << "Leave tomorrow-you one line. Then stop."
                                 << "STILL ON IT?"
                                 << "stuck? stuck."
                                 << "JAR TIME!!"
                                 << "ON IT.";
        // The one personality with its own wording in all nine columns, and the one row whose
        // calendar headline is not "ON IT.".
        QTest::newRow("deadpan") << Personality::deadpan << "STATE FIRST TASK."
                                 << "WORK DETECTED."
                                 << "WORK HOURS ACTIVE. CLASSIFY CURRENT ACTIVITY."
                                 << "SHIFT COMPLETE."
                                 << "LOG TOMORROW'S FIRST TASK. THEN POWER DOWN."
                                 << "STATUS CHECK."
                                 << "INPUT STALLED."
                                 << "BACKLOG REVIEW."
                                 << "SCHEDULED FOCUS.";
        // The weekday in the drift text is a fixed part of the sentence. DriftCheckCard::bodyFor
        // takes nothing but the personality, so it has no date to follow.
        QTest::newRow("unhinged") << Personality::unhinged << "What's first?"
                                  << "WORKING?"
                                  << "It's a Tuesday. Or some day. Are we working?"
                                  << "YOU'RE DONE."
                                  << "Leave tomorrow-you one line. Then stop."
                                  << "STILL ON IT?"
                                  << "STUCK?"
                                  << "JAR TIME."
                                  << "ON IT.";
        QTest::newRow("grandpa") << Personality::grandpa << "What're we fixin' first?"
                                 << "WORKING?"
                                 << "It's a work day, kid. Working or loafing?"
                                 << "QUITTIN' TIME."
                                 << "Write down tomorrow's first chore, then go sit on the porch."
                                 << "STILL ON IT?"
                                 << "STUCK?"
                                 << "JAR TIME."
                                 << "ON IT.";
        // The headline of the morning card is not in this table because it also depends on the
        // time of day. morningCard and morningAfterNoon check it for this same personality.
        QTest::newRow("drillSergeant") << Personality::drillSergeant << "WHAT'S THE FIRST MISSION, PRIVATE?"
                                       << "ON DUTY?"
                                       << "IT'S A DUTY DAY! WORKING OR ON LEAVE?"
                                       << "DISMISSED!"
                                       << "WRITE TOMORROW'S FIRST ORDER. THEN GET OUT."
                                       << "REPORT!"
                                       << "FROZEN, PRIVATE?"
                                       << "JAR TIME."
                                       << "ON IT.";
        QTest::newRow("duchess") << Personality::duchess << "And what's first on today's agenda, darling?"
                                 << "WORKING?"
                                 << "One does hope this is a sanctioned break."
                                 << "THAT WILL DO."
                                 << "A line for tomorrow, then off you go."
                                 << "STILL ON IT?"
                                 << "STUCK?"
                                 << "JAR TIME."
                                 << "ON IT.";
        // Text for text the same as the supportive row. It stands here as its own row so that a
        // change to either personality's wording shows up.
        QTest::newRow("paperclip") << Personality::paperclip << "What's first?"
                                   << "WORKING?" << workDay << "YOU'RE DONE." << supportiveEnd << "STILL ON IT?"
                                   << "STUCK?"
                                   << "JAR TIME."
                                   << "ON IT.";
    }
    void personalityTexts()
    {
        // The functions under test are static and take just the personality, so no model or widget
        // is needed. QTEST compares the value with the named column of the current row.
        QFETCH(Personality, personality);
        QTEST(MorningCard::question(personality), "morning");
        QTEST(OfferCard::headlineFor(personality), "offer");
        QTEST(DriftCheckCard::bodyFor(personality), "drift");
        QTEST(EndOfDayCard::headlineFor(personality), "endHeadline");
        QTEST(EndOfDayCard::bodyFor(personality), "endBody");
        QTEST(CheckInCard::headlineFor(personality), "checkIn");
        QTEST(StuckCard::headlineFor(personality), "stuck");
        QTEST(JarTimeCard::headlineFor(personality), "jar");
        QTEST(CalendarCard::headlineFor(personality), "calendar");
    }

    // What the morning question opens with.
    void morningSubtitle_data()
    {
        // The three sources are tried in order: the line stored for today, then the breadcrumb's
        // task, then nothing. Each ends with the personality's own question, here the supportive
        // "What's first?".
        QTest::addColumn<QString>("tomorrowFirst");
        QTest::addColumn<QString>("crumbTask");
        QTest::addColumn<QString>("expected");
        // Both sources are filled in here, which shows that the stored line wins over the
        // breadcrumb.
        QTest::newRow("first thing") << "pricing page"
                                     << "Old task"
                                     << "Yesterday you said you'd start with this. What's first?";
        // The stored line is tested for being empty and is not trimmed first, unlike
        // NudgeActions::blank, which treats the same three spaces as blank.
        QTest::newRow("only spaces still counts") << "   "
                                                  << ""
                                                  << "Yesterday you said you'd start with this. What's first?";
        QTest::newRow("breadcrumb") << ""
                                    << "Budget bug"
                                    << "Last time you left off at “Budget bug”. What's first?";
        QTest::newRow("nothing left") << ""
                                      << ""
                                      << "What's first?";
    }
    void morningSubtitle()
    {
        QFETCH(QString, tomorrowFirst);
        QFETCH(QString, crumbTask);
        // An empty crumbTask column stands for having no breadcrumb at all, not for a breadcrumb
        // with an empty task.
        std::optional<Breadcrumb> crumb;
        if (!crumbTask.isEmpty())
            crumb = Breadcrumb { crumbTask, Outcome::done, QStringLiteral("next"), QDateTime() };
        QTEST(MorningCard::subtitle(Personality::supportive, tomorrowFirst, crumb), "expected");
    }

    // What is left is rounded down to whole seconds and held at zero. With 25 seconds to go, 500
    // ms leave 24.5, shown as 24; 24900 ms leave 0.1, shown as 0; 30000 ms would leave -5 and also
    // give 0.
    void offerCountdown_data()
    {
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<int>("left");
        QTest::newRow("just shown") << 0 << 25;
        QTest::newRow("half a second") << 500 << 24;
        QTest::newRow("ten seconds") << 10000 << 15;
        QTest::newRow("last moment") << 24900 << 0;
        QTest::newRow("overdue never negative") << 30000 << 0;
    }
    void offerCountdown()
    {
        QFETCH(int, elapsedMs);
        // A fixed UTC start keeps the time zone of the machine out of the arithmetic.
        const QDateTime shown(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);
        QTEST(OfferCard::secondsLeft(25, shown, shown.addMSecs(elapsedMs)), "left");
    }

    // Both number columns are qint64, so the values are wrapped in qint64(...); a plain int does
    // not match the column's type and Qt Test rejects the row. For the last row, 2 * 3600 + 5 * 60
    // is 7500 seconds, written as "2h 5m". The word "session" is singular for exactly one and
    // plural for zero.
    void endOfDayLines_data()
    {
        QTest::addColumn<qint64>("focus");
        QTest::addColumn<qint64>("sessions");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing yet") << qint64(0) << qint64(0) << "Focused 0m · 0 sessions · caught 2×";
        QTest::newRow("one session") << qint64(45 * 60) << qint64(1) << "Focused 45m · 1 session · caught 2×";
        QTest::newRow("two sessions") << qint64(2 * 3600 + 5 * 60) << qint64(2)
                                      << "Focused 2h 5m · 2 sessions · caught 2×";
    }
    void endOfDayLines()
    {
        QFETCH(qint64, focus);
        QFETCH(qint64, sessions);
        DayStats today;
        today.focusSeconds = focus;
        today.sessionsStarted = sessions;
        // Fixed for all the rows, which is why each expected line ends in "caught 2×".
        today.caught = 2;
        QTEST(EndOfDayCard::statsLine(today), "expected");
    }

    void planLine()
    {
        // Three default-built items, none of them done, so the first line counts 0 of 3.
        QList<PlanItem> three(3);
        QCOMPARE(EndOfDayCard::planLine(true, three), QStringLiteral("Plan: 0 of 3 done"));
        // Marks the middle item, so the count has to come from looking through the list and not
        // just at its first or last entry.
        three[1].done = true;
        QCOMPARE(EndOfDayCard::planLine(true, three), QStringLiteral("Plan: 1 of 3 done"));
        // A false first argument gives no line even though there are items, and an empty list
        // gives none even with true. The card thus has nothing like "Plan: 0 of 0 done" to show.
        QCOMPARE(EndOfDayCard::planLine(false, three), std::nullopt);
        QCOMPARE(EndOfDayCard::planLine(true, {}), std::nullopt);
    }

    // Blank means empty or made up of spaces and tabs. A line break counts as text, so replacing
    // the check with trimmed().isEmpty() would change the "\n" row from false to true.
    void blank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("spaces") << "   " << true;
        QTest::newRow("spaces and tabs") << " \t " << true;
        QTest::newRow("a line break is text") << "\n" << false;
        QTest::newRow("a word") << "  a " << false;
    }
    void blank()
    {
        QFETCH(QString, text);
        QTEST(NudgeActions::blank(text), "blank");
    }

    void calendarAndDriftTexts()
    {
        // Built without a time zone, so it is local time and reads as 3:30 PM wherever the test
        // runs.
        const QDateTime until(QDate(2026, 3, 9), QTime(15, 30));
        QString body = CalendarCard::bodyFor(QStringLiteral("Deep work"), until);
        // Newer locale data puts a narrow space before the AM/PM mark.
        body.replace(QChar(0x202F), QLatin1Char(' '));
        QCOMPARE(body, QStringLiteral("Your calendar says “Deep work” until 3:30 PM. I'm watching."));
        // The name is put in capitals, "Reddit" becoming "REDDIT". The time is taken from
        // Fmt::time, so this line checks how the headline is put together and leaves the time
        // format to Fmt.
        QCOMPARE(DriftCheckCard::headlineFor(QStringLiteral("Reddit"), until),
            QStringLiteral("REDDIT AT ") + Fmt::time(until) + QStringLiteral("?"));
        QCOMPARE(DriftCheckCard::breakTitle(10), QStringLiteral("Break, 10 min"));
    }

    void achievementTexts()
    {
        const std::optional<QString> detail = QStringLiteral("Went into an ESP32 YouTube video and came back.");
        // For a known id the title, description and symbol come from the table. A detail, when
        // there is one, replaces the table's description.
        QCOMPARE(AchievementCard::titleFor(QStringLiteral("research")), QStringLiteral("Actually research"));
        QCOMPARE(AchievementCard::descriptionFor(QStringLiteral("research"), detail), *detail);
        QCOMPARE(AchievementCard::descriptionFor(QStringLiteral("research"), std::nullopt),
            QStringLiteral("Watched something on-topic on a distracting site, then went back to work."));
        QCOMPARE(AchievementCard::symbolFor(QStringLiteral("research")), QStringLiteral("play.rectangle"));
        // An id the cabinet does not know still gets its card.
        QCOMPARE(AchievementCard::symbolFor(QStringLiteral("mystery")), QStringLiteral("star.fill"));
        QCOMPARE(AchievementCard::titleFor(QStringLiteral("mystery")), QStringLiteral("mystery"));
        // With neither a table entry nor a detail the description is empty. The title falls back
        // to the id and the symbol to the star, so the card still has something to show.
        QCOMPARE(AchievementCard::descriptionFor(QStringLiteral("mystery"), std::nullopt), QString());
    }

    // The frame: a long headline shrinks rather than taking a third line.
    void headlineShrinksBeforeAThirdLine()
    {
        // Three lengths for three outcomes: one that fits at full size, one that fits in two lines
        // after shrinking, and one too long even at the smallest size.
        NudgeFrame shortOne(Mood::idle, QStringLiteral("STUCK?"), QString(), Palette::paper());
        NudgeFrame longOne(
            Mood::idle, QStringLiteral("SOMETHING RATHER LONG FOR TWO LINES OF HEADLINE"), QString(), Palette::paper());
        NudgeFrame endless(Mood::idle,
            QStringLiteral("THIS HEADLINE GOES ON AND ON AND ON AND ON AND ON AND ON AND ON AND ON AND ON AND ON AND "
                           "ON AND ON AND ON AND ON"),
            QString(), Palette::paper());
        // The drawn size depends on the width the headline really gets, so each frame takes its
        // own size hint and is put on screen before anything is measured.
        for (NudgeFrame *frame : { &shortOne, &longOne, &endless }) {
            frame->resize(frame->sizeHint());
            frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(frame));
        }
        // The reference for the checks below. The headline may shrink down to half of this and no
        // further.
        const qreal full = Fonts::headline(46).pointSizeF();
        QCOMPARE(shortOne.headline()->drawnPointSize(), full);
        const qreal shrunk = longOne.headline()->drawnPointSize();
        // The bounds are half-open: below full size proves that it shrank, and at least half that
        // it respected the floor. The exact size depends on the fonts of the machine, so the
        // number is printed on failure.
        QVERIFY2(shrunk < full && shrunk >= full / 2, qPrintable(QString::number(shrunk)));
        const qreal lineHeight = QFontMetricsF(longOne.headline()->font()).lineSpacing();
        // Two lines at the shrunk size, rounded up and with one pixel to spare, because label
        // heights are whole pixels while the line spacing is fractional.
        QVERIFY(longOne.headline()->height() <= std::ceil(lineHeight * 2) + 1);
        // More than one and a half lines means the text really takes two lines. Without this
        // check, shrinking all the way to a single line would pass too.
        QVERIFY(longOne.headline()->height() > std::ceil(lineHeight * 1.5));
        // Too long even at half size: half size and two lines, the rest cut below the first two.
        QVERIFY(endless.headline()->alignment() & Qt::AlignTop);
        QCOMPARE(endless.headline()->drawnPointSize(), full / 2);
        const qreal halfLine = QFontMetricsF(endless.headline()->font()).lineSpacing();
        QVERIFY(endless.headline()->height() <= std::ceil(halfLine * 2) + 1);
    }

    // The size asked for before the card is first laid out is the size it takes: the panel is
    // sized from it, so a two-line headline must not be measured at some other width first.
    void sizeBeforeLayoutHolds_data()
    {
        // One row for each way the headline can be measured: a single line, a wrap at full size,
        // and a wrap after shrinking.
        QTest::addColumn<QString>("headline");
        QTest::newRow("one line") << "STUCK?";
        QTest::newRow("two lines at full size") << "REDDIT AT 10:00:00 PM?";
        QTest::newRow("shrunk") << "SOMETHING RATHER LONG FOR TWO LINES OF HEADLINE";
    }
    void sizeBeforeLayoutHolds()
    {
        QFETCH(QString, headline);
        NudgeFrame frame(Mood::idle, headline, QStringLiteral("A line of body."), Palette::paper());
        // Has to be read before the resize and the show. Asking afterwards would return the
        // laid-out value and hide a first measurement made at another width.
        const QSize before = frame.sizeHint();
        frame.resize(before);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Delivers layout requests still waiting after the show, so a late change of the size hint
        // is caught by the comparison below.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(frame.sizeHint(), before);
        // Laid out at that size, the headline has the room it measured.
        QCOMPARE(frame.headline()->height(), frame.headline()->heightForWidth(frame.headline()->geometry().width()));
    }

    // A long body wraps in full: the card grows taller, never wider.
    void bodyWrapsInFull()
    {
        NudgeFrame shortOne(Mood::idle, QStringLiteral("HI."), QStringLiteral("One line."), Palette::paper());
        const QString sentences = QStringLiteral(
            "This is a body of several sentences. It goes on for a while. It keeps going, so that it needs four or "
            "five lines at this width. And then one more sentence to be sure.");
        NudgeFrame longOne(Mood::idle, QStringLiteral("HI."), sentences, Palette::paper());
        // The width of the frame is fixed at 300 whatever the length of the body, so longer text
        // can be taken up by the height alone.
        QCOMPARE(shortOne.sizeHint().width(), 300);
        QCOMPARE(longOne.sizeHint().width(), 300);
        // Both frames have the same one-line headline, so the difference in height comes from the
        // body. Growing by three or more lines from a body of one line means that at least four
        // are shown.
        const int growth = longOne.sizeHint().height() - shortOne.sizeHint().height();
        const int line = QFontMetrics(Fonts::ui(13)).lineSpacing();
        QVERIFY2(growth >= 3 * line, qPrintable(QString::number(growth)));
        longOne.resize(longOne.sizeHint());
        longOne.show();
        QVERIFY(QTest::qWaitForWindowExposed(&longOne));
        QCOMPARE(longOne.geometry().width(), 300);
        // The label has at least the height its text needs at its real width, so no line of the
        // body is cut off.
        QVERIFY(longOne.body()->height() >= longOne.body()->heightForWidth(longOne.body()->width()));
    }

    void guestReplacesTheEyes()
    {
        // The last argument is optional. With a guest, eyes() is null and guestArt() is set; the
        // frame built without one below has its eyes. Code that works on any frame has to check
        // eyes() before using it.
        NudgeFrame withGuest(Mood::glare, QStringLiteral("QUACK."), QString(), Palette::paper(), Guest::rubberDuck);
        QVERIFY(!withGuest.eyes());
        QVERIFY(withGuest.guestArt());
        QCOMPARE(withGuest.guestArt()->size(), QSize(48, 58));
        // Looks for an Eyes widget anywhere in the frame, which also rules out one that was
        // created and merely hidden.
        QVERIFY(withGuest.findChildren<Eyes *>().isEmpty());
        NudgeFrame plain(Mood::glare, QStringLiteral("HM."), QString(), Palette::paper());
        QVERIFY(plain.eyes());
        QCOMPARE(plain.eyes()->size(), QSize(52, 36));
    }

    void paperFieldReturnAndBorder()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new PaperField(QStringLiteral("Smallest next step…"), 36, 13, &window);
        // A second field whose purpose is to take the focus away, so that the border can be
        // checked without focus as well.
        auto *other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        // Waits for the window to be active and not merely exposed, since a widget gets the
        // keyboard focus only in an active window. The border checks below depend on that.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(field->height(), 36);
        // The one text passed in serves both as the placeholder and as the accessible name.
        // MorningCard gives its field another name, the question.
        QCOMPARE(field->accessibleName(), QStringLiteral("Smallest next step…"));
        QCOMPARE(field->palette().color(QPalette::PlaceholderText), Palette::inkFaint());

        QSignalSpy submitted(field, &PaperField::submitted);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // The field leaves the decision about blank text to its card: the morning card ignores it,
        // the stuck card just closes, and the end-of-day card clocks out.
        QCOMPARE(submitted.count(), 1); // empty, and still submitted
        QCOMPARE(field->borderWidth(), 1.5);
        other->setFocus();
        QCOMPARE(field->borderWidth(), 1.0);
    }

    void linkRowSeparators()
    {
        // A single link has nothing to be separated from. The count is one less than the number of
        // links, so three links give two separators.
        LinkRow one({ { QStringLiteral("Later"), {} } });
        QCOMPARE(separators(one), 0);
        // Starts at a value that none of the three actions sets, so a click that runs nothing
        // cannot pass for a click on "A".
        int clicked = -1;
        LinkRow three({ { QStringLiteral("A"), [&] { clicked = 0; } }, { QStringLiteral("B"), [&] { clicked = 1; } },
            { QStringLiteral("C"), [&] { clicked = 2; } } });
        QCOMPARE(separators(three), 2);
        QCOMPARE(three.titles(), QStringList({ "A", "B", "C" }));
        QVERIFY(clickLink(&three, QStringLiteral("B")));
        QCOMPARE(clicked, 1);
        // Replaced links: the separators follow the new items at once, not after the old ones
        // are gone.
        three.show();
        // The row is on screen by now, so the new link has to be made visible by setItems itself.
        three.setItems({ { QStringLiteral("Only"), {} } });
        QCOMPARE(separators(three), 0);
        // The three old links are still children of the row here, waiting to be deleted, so the
        // search finds four. Taking off those three leaves the one new link.
        QCOMPARE(three.findChildren<LinkButton *>().size() - 3, 1);
        int shownLinks = 0;
        // Of the four links still in the tree, exactly one may be visible. This depends on the
        // show() above, as isVisible is false for any child of a row that is not on screen.
        for (const LinkButton *link : three.findChildren<LinkButton *>())
            shownLinks += link->isVisible() ? 1 : 0;
        QCOMPARE(shownLinks, 1);
        // A row without links keeps a height of at least 11 and makes no labels.
        LinkRow empty;
        QVERIFY(empty.links().isEmpty());
        QVERIFY(empty.sizeHint().height() >= 11);
        QCOMPARE(empty.findChildren<QLabel *>().size(), 0);
    }

    void morningCard()
    {
        Nudged n;
        n.settings().setPersonality(Personality::drillSergeant);
        // Nine in the morning, because the headline depends on the time: "REVEILLE!" here, and
        // "FALL IN!" for the same personality at one in the afternoon.
        n.model.setNow(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
        n.show(NudgeKind::morning());
        MorningCard card(n.model);
        QCOMPARE(card.headline()->text(), QStringLiteral("REVEILLE!"));
        QCOMPARE(card.body()->text(), QStringLiteral("WHAT'S THE FIRST MISSION, PRIVATE?"));
        QCOMPARE(card.links()->titles(), QStringList({ "Later", "Day off" }));
        QCOMPARE(separators(*card.links()), 1);
        // Switching the personality rewrites the open card.
        n.settings().setPersonality(Personality::gremlin);
        // Nothing but the setting was touched since the card was built, so the card itself follows
        // changes to the settings. The same goes for the links a few lines below.
        QCOMPARE(card.body()->text(), QStringLiteral("what are we doing first. tell me. TELL ME."));
        // The field is called by the question, not by its example.
        QCOMPARE(card.field()->accessibleName(), QStringLiteral("what are we doing first. tell me. TELL ME."));
        QCOMPARE(card.field()->placeholderText(), QStringLiteral("e.g. budget bug 45"));
        n.settings().setStoredDailyPlan(true);
        // Turning the daily plan on puts its link in front of the other two and brings the second
        // separator.
        QCOMPARE(card.links()->titles(), QStringList({ "Plan my day", "Later", "Day off" }));
        QCOMPARE(separators(*card.links()), 2);

        // Blank: START is off, and Return starts nothing and leaves the card up.
        QVERIFY(!card.startButton()->isEnabled());
        type(card.field(), QStringLiteral("  "));
        // The model receives the text exactly as typed, spaces included. Whether it is blank is
        // decided separately, for the button and for Return.
        QCOMPARE(n.model.nudgeText(), QStringLiteral("  "));
        QVERIFY(!card.startButton()->isEnabled());
        QTest::keyClick(card.field(), Qt::Key_Return);
        // The nudge being up and the phase still idle are checked together: a blank Return must
        // neither start a session nor dismiss the question.
        QVERIFY(n.model.nudge());
        QVERIFY(n.model.phase() == Phase::idle);

        // Typing adds to what is there, so the two spaces from the step above are removed first.
        card.field()->clear();
        // A number at the end is taken as the length: "budget bug 45" becomes the task "budget
        // bug" with 45 minutes.
        type(card.field(), QStringLiteral("budget bug 45"));
        QVERIFY(card.startButton()->isEnabled());
        card.startButton()->click();
        QVERIFY(n.model.phase() == Phase::focus);
        QCOMPARE(n.model.session()->task, QStringLiteral("budget bug"));
        QCOMPARE(n.model.session()->minutes, 45);
        QVERIFY(!n.model.nudge());
    }

    void morningFieldArrivesFilled()
    {
        Nudged n;
        // Stored before both the nudge and the card exist, so it is in place whichever of the two
        // steps fills the field.
        n.settings().setTomorrowFirst(QStringLiteral("pricing page"));
        n.show(NudgeKind::morning());
        MorningCard card(n.model);
        QCOMPARE(card.field()->text(), QStringLiteral("pricing page"));
        // Only the beginning is compared, since the rest of the body is the personality's
        // question, which personalityTexts covers.
        QVERIFY(card.body()->text().startsWith(QStringLiteral("Yesterday you said you'd start with this. ")));
        // The text that arrived by itself counts like typed text: START can be used at once.
        QVERIFY(card.startButton()->isEnabled());
    }

    // "Later" on the morning card and "Not now" on the offer and drift cards: half an hour of
    // quiet, the counters from zero, the card gone.
    void quietForHalfAnHour_data()
    {
        // A small index picks both the kind of nudge and the title of its link, because the
        // morning card says "Later" where the two others say "Not now".
        QTest::addColumn<int>("which");
        QTest::newRow("morning Later") << 0;
        QTest::newRow("offer Not now") << 1;
        QTest::newRow("drift Not now") << 2;
    }
    void quietForHalfAnHour()
    {
        QFETCH(int, which);
        Nudged n;
        // Set to values other than zero so that the reset below can be seen. Left at their
        // starting values, the two checks for 0.0 could pass without the link doing anything.
        n.model.workday().relevantFor = 90;
        n.model.workday().distractedFor = 40;
        const NudgeKind kind = which == 0 ? NudgeKind::morning()
            : which == 1                  ? NudgeKind::offer(TaskGuess { QStringLiteral("Budget"), false, {} })
                                          : NudgeKind::driftCheck(QStringLiteral("Reddit"));
        n.show(kind);
        // The root builds the right card for the kind, so a single test body covers three card
        // classes.
        NudgeRoot root(n.model);
        auto *row = root.card()->findChild<LinkRow *>();
        QVERIFY(clickLink(row, which == 0 ? QStringLiteral("Later") : QStringLiteral("Not now")));
        // Half an hour in seconds, counted from the model's time at the click.
        QCOMPARE(quietUntil(n.model), n.model.now().addSecs(1800));
        QCOMPARE(n.model.workday().relevantFor, 0.0);
        QCOMPARE(n.model.workday().distractedFor, 0.0);
        QVERIFY(!n.model.nudge());
        // The model reaches the panels through the link made in the fixture, so the order to hide
        // the panel is recorded here.
        QVERIFY(n.rig.panels.calls.contains(QStringLiteral("hideNudge")));
    }

    // "Day off" and "Done for today" leave today a day off.
    void dayOff()
    {
        for (const NudgeKind &kind : { NudgeKind::morning(), NudgeKind::driftCheck(QStringLiteral("Reddit")) }) {
            // A fresh fixture for each kind. A shared one would already have its day off on the
            // second pass, and the check before the click would fail.
            Nudged n;
            n.show(kind);
            NudgeRoot root(n.model);
            QVERIFY(!n.model.isDayOff());
            QVERIFY(clickLink(root.card()->findChild<LinkRow *>(),
                kind == NudgeKind::morning() ? QStringLiteral("Day off") : QStringLiteral("Done for today")));
            QVERIFY(n.model.isDayOff());
            QVERIFY(!n.model.nudge());
        }
    }

    void planMyDayOpensThePlan()
    {
        Nudged n;
        n.settings().setStoredDailyPlan(true);
        n.show(NudgeKind::morning());
        MorningCard card(n.model);
        QVERIFY(clickLink(card.links(), QStringLiteral("Plan my day")));
        // Compares the whole list, so opening a second page or the wrong one fails as well.
        QVERIFY(n.rig.statusItem.opened == QList<Route>({ Route::plan }));
        QVERIFY(!n.model.nudge());
    }

    void offerCard()
    {
        Nudged n;
        const TaskGuess guess { QStringLiteral("ZY in VS Code"), false, {} };
        n.show(NudgeKind::offer(guess));
        // The card is given the guess directly as well as through the nudge, and both have to
        // carry the same one.
        OfferCard card(n.model, guess);
        QCOMPARE(card.headline()->text(), QStringLiteral("WORKING?"));
        // Passive-aggressive is the personality in force when a test sets none. The parentheses
        // around the expression are needed: without them the preprocessor would take the comma
        // inside the braces as the separator between two macro arguments.
        QCOMPARE(card.body()->text(), (Voice { Personality::passiveAggressive, false }.offerBody(guess.task)));
        // Auto-start off: no countdown at all.
        QVERIFY(card.countdown()->isHidden() || !card.countdown()->parentWidget()->isVisibleTo(&card));
        n.settings().setAutoStartOffers(true);
        QVERIFY(card.countdown()->parentWidget()->isVisibleTo(&card));
        QCOMPARE(card.countdown()->text(), QStringLiteral("Starting by myself in 25s unless you say otherwise."));
        // Thirty seconds is past the 25 of the countdown, so the text stops at 0s and does not
        // turn negative.
        n.model.setNow(n.rig.clock.now().addSecs(30));
        // The card has not been shown, so it is told to update by hand.
        // offerCountdownFollowsTheClock covers a card on screen, which needs no such call.
        card.refresh();
        QCOMPARE(card.countdown()->text(), QStringLiteral("Starting by myself in 0s unless you say otherwise."));

        card.watchButton()->click();
        QVERIFY(n.model.phase() == Phase::focus);
        QCOMPARE(n.model.session()->task, guess.task);
        // The origin sets a session started from an offer apart from one the user typed in.
        QVERIFY(n.model.session()->origin == SessionOrigin::guessed);
    }

    // The countdown follows the model's clock while the card is on screen.
    void offerCountdownFollowsTheClock()
    {
        Nudged n;
        n.settings().setAutoStartOffers(true);
        const TaskGuess guess { QStringLiteral("ZY in VS Code"), false, {} };
        n.show(NudgeKind::offer(guess));
        OfferCard card(n.model, guess);
        // The show is what matters here: the card then keeps up with setNow and refresh() is not
        // called. Seven of the 25 seconds are gone, which leaves 18.
        card.show();
        n.model.setNow(n.rig.clock.now().addSecs(7));
        QCOMPARE(card.countdown()->text(), QStringLiteral("Starting by myself in 18s unless you say otherwise."));
    }

    void somethingElse_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("draft");
        // A guess that names a real task replaces the draft, while one that merely names the app
        // leaves what the user typed earlier. The main page opens in both cases.
        QTest::newRow("a task") << "ZY in VS Code"
                                << "ZY in VS Code";
        QTest::newRow("a bare guess leaves the draft") << "Work in Firefox"
                                                       << "typed before";
    }
    void somethingElse()
    {
        QFETCH(QString, task);
        Nudged n;
        // Something must be in the draft beforehand, or the second row could not tell "left alone"
        // from "never filled".
        n.model.setDraftTask(QStringLiteral("typed before"));
        const TaskGuess guess { task, false, {} };
        n.show(NudgeKind::offer(guess));
        OfferCard card(n.model, guess);
        QVERIFY(clickLink(card.links(), QStringLiteral("Something else…")));
        QTEST(n.model.draftTask(), "draft");
        QVERIFY(n.rig.statusItem.opened == QList<Route>({ Route::main }));
        QVERIFY(!n.model.nudge());
    }

    void driftCheckCard()
    {
        Nudged n;
        n.show(NudgeKind::driftCheck(QStringLiteral("Reddit")));
        DriftCheckCard card(n.model, QStringLiteral("Reddit"));
        // The time in the headline is the model's, not the system clock's, which keeps the text
        // predictable on fakes.
        QCOMPARE(card.headline()->text(), QStringLiteral("REDDIT AT ") + Fmt::time(n.model.now()) + "?");
        QCOMPARE(card.breakButton()->text(), QStringLiteral("Break, 10 min"));
        // The open card rewrites the title of its button, so the minutes on it agree with the
        // setting.
        n.settings().setBreakLengthMinutes(15);
        QCOMPARE(card.breakButton()->text(), QStringLiteral("Break, 15 min"));

        // No guess: the draft stays, the popover opens on the main page all the same.
        n.model.setDraftTask(QStringLiteral("mine"));
        card.workingButton()->click();
        QCOMPARE(n.model.draftTask(), QStringLiteral("mine"));
        // An answer of "working" does not start a session by itself; it leads to the main page
        // with whatever draft there is.
        QVERIFY(n.rig.statusItem.opened == QList<Route>({ Route::main }));
        QVERIFY(!n.model.nudge());
    }

    void driftCheckWorkingOnTakesTheGuess()
    {
        Nudged n(false); // no status item: nothing opens, the rest still happens
        // With a guess known, it becomes the draft. Compare driftCheckCard, where no guess is set
        // and the user's own draft stays.
        n.model.setGuess(TaskGuess { QStringLiteral("Pricing page"), true, {} });
        n.show(NudgeKind::driftCheck(QStringLiteral("Reddit")));
        DriftCheckCard card(n.model, QStringLiteral("Reddit"));
        card.workingButton()->click();
        QCOMPARE(n.model.draftTask(), QStringLiteral("Pricing page"));
        QVERIFY(!n.model.nudge());
    }

    void driftCheckBreak()
    {
        Nudged n;
        n.show(NudgeKind::driftCheck(QStringLiteral("Reddit")));
        DriftCheckCard card(n.model, QStringLiteral("Reddit"));
        card.breakButton()->click();
        QVERIFY(n.model.phase() == Phase::rest);
        QVERIFY(!n.model.nudge());
    }

    void endOfDayCard()
    {
        Nudged n;
        n.settings().setPersonality(Personality::unhinged);
        // Written straight into today's record before the card is built, which saves running real
        // sessions to reach these numbers.
        n.model.history().updateToday([](DayStats &day) {
            day.focusSeconds = 2 * 3600 + 5 * 60;
            day.sessionsStarted = 1;
            day.caught = 3;
        });
        n.show(NudgeKind::endOfDay());
        EndOfDayCard card(n.model);
        QCOMPARE(card.headline()->text(), QStringLiteral("YOU'RE DONE."));
        QCOMPARE(card.body()->text(), QStringLiteral("Leave tomorrow-you one line. Then stop."));
        QCOMPARE(card.stats()->text(), QStringLiteral("Focused 2h 5m · 1 session · caught 3×"));
        // No line yet: the daily plan is off and there are no items. It takes both the setting and
        // an item to get one, as planLine checks.
        QVERIFY(card.plan()->isHidden());
        QCOMPARE(card.links()->titles(), QStringList({ "30 more minutes" }));
        n.settings().setReceipt(true);
        // The receipt link is put in front, so "30 more minutes" stays last.
        QCOMPARE(card.links()->titles(), QStringList({ "Print my receipt", "30 more minutes" }));
        n.settings().setStoredDailyPlan(true);
        n.model.plan().add(QStringLiteral("one"), 0, std::nullopt);
        n.model.plan().add(QStringLiteral("two"), 0, std::nullopt);
        // The items were added while the card was open, so it follows the plan as well as the
        // settings.
        QVERIFY(!card.plan()->isHidden());
        QCOMPARE(card.plan()->text(), QStringLiteral("Plan: 0 of 2 done"));
    }

    void clockOutStoresTheLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<QString>("stored");
        // The line is stored without the spaces around it, by the button and by Return alike. An
        // empty field is a valid answer too: it clocks out and stores an empty line.
        QTest::newRow("button, trimmed") << "  pricing page  " << false << "pricing page";
        QTest::newRow("return, trimmed") << " pricing page" << true << "pricing page";
        QTest::newRow("return on empty still clocks out") << "" << true << "";
    }
    void clockOutStoresTheLine()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        Nudged n;
        // An old line is stored first for two reasons: the field must not open with it, and
        // clocking out on an empty field must overwrite it and not leave it for the next morning.
        n.settings().setTomorrowFirst(QStringLiteral("an old line"));
        n.show(NudgeKind::endOfDay());
        EndOfDayCard card(n.model);
        QVERIFY(card.field()->text().isEmpty());
        type(card.field(), typed);
        if (byReturn)
            QTest::keyClick(card.field(), Qt::Key_Return);
        else
            card.clockOutButton()->click();
        QTEST(n.settings().tomorrowFirst(), "stored");
        // Clocking out also makes today a day off, whether or not a line was written.
        QVERIFY(n.model.isDayOff());
        QVERIFY(!n.model.nudge());
    }

    void endOfDayLinks()
    {
        Nudged n;
        n.settings().setReceipt(true);
        n.show(NudgeKind::endOfDay());
        EndOfDayCard card(n.model);
        QVERIFY(clickLink(card.links(), QStringLiteral("Print my receipt")));
        QVERIFY(n.rig.statusItem.opened == QList<Route>({ Route::receipt }));
        QVERIFY(!n.model.nudge());

        // The same card object is used again for a second nudge. Its links act on the model's
        // current nudge, so it does not have to be rebuilt.
        n.show(NudgeKind::endOfDay());
        QVERIFY(clickLink(card.links(), QStringLiteral("30 more minutes")));
        QVERIFY(!n.model.nudge());
        QCOMPARE(n.model.workday().endSnoozedUntil, n.rig.clock.now().addSecs(1800));
        // More minutes means a snooze of 1800 seconds and nothing else. The day is not over, in
        // contrast to clocking out.
        QVERIFY(!n.model.isDayOff());
    }

    void checkInCard()
    {
        Nudged n;
        n.focus(QStringLiteral("ZY in VS Code"));
        n.settings().setPersonality(Personality::deadpan);
        n.show(NudgeKind::checkIn(QStringLiteral("ZY in VS Code"), 30));
        CheckInCard card(n.model, QStringLiteral("ZY in VS Code"), 30);
        QCOMPARE(card.headline()->text(), QStringLiteral("STATUS CHECK."));
        QCOMPARE(card.body()->text(), (Voice { Personality::deadpan, false }.checkInBody("ZY in VS Code", 30)));
        card.yesButton()->click();
        QVERIFY(!n.model.nudge());
        // "Yes" closes the card and leaves the running session as it was.
        QVERIFY(n.model.phase() == Phase::focus);
    }

    void checkInEnds_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("breadcrumbs");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("opensMain");
        // Stopping with breadcrumbs on leads to the wrap-up, so the phase is complete and the main
        // page opens for it. With breadcrumbs off there is nothing to ask, so it goes to idle and
        // opens nothing. Switching tasks skips the wrap-up even with breadcrumbs on, but opens the
        // main page so that the next task can be entered.
        QTest::newRow("stop, wrap-up") << "Stop" << true << Phase::complete << true;
        QTest::newRow("stop, straight to idle") << "Stop" << false << Phase::idle << false;
        QTest::newRow("switch task") << "Switch task…" << true << Phase::idle << true;
    }
    void checkInEnds()
    {
        QFETCH(QString, link);
        QFETCH(bool, breadcrumbs);
        QFETCH(bool, opensMain);
        Nudged n;
        // Set before the session starts and well before the link is clicked, so the ending sees
        // the value of this row.
        n.settings().setStoredBreadcrumbs(breadcrumbs);
        n.focus(QStringLiteral("ZY in VS Code"));
        n.show(NudgeKind::checkIn(QStringLiteral("ZY in VS Code"), 30));
        CheckInCard card(n.model, QStringLiteral("ZY in VS Code"), 30);
        QVERIFY(clickLink(card.links(), link));
        QFETCH(Phase, phase);
        QVERIFY(n.model.phase() == phase);
        QCOMPARE(n.rig.statusItem.opened.contains(Route::main), opensMain);
        QVERIFY(!n.model.nudge());
    }

    void stuckCard()
    {
        Nudged n;
        n.focus();
        n.show(NudgeKind::stuck(6));
        StuckCard card(n.model, 6);
        QCOMPARE(card.headline()->text(), QStringLiteral("STUCK?"));
        QCOMPARE(card.body()->text(), (Voice { Personality::passiveAggressive, false }.stuckBody(6)));
        // The button is off for empty text and for spaces alone. The "x" typed next goes behind
        // the three spaces, and the field as a whole is then no longer blank.
        QVERIFY(!card.setStepButton()->isEnabled());
        type(card.field(), QStringLiteral("   "));
        QVERIFY(!card.setStepButton()->isEnabled());
        type(card.field(), QStringLiteral("x"));
        QVERIFY(card.setStepButton()->isEnabled());
        card.field()->clear();
        type(card.field(), QStringLiteral(" open the spreadsheet "));
        card.setStepButton()->click();
        // The step is stored without the surrounding spaces, like the line for tomorrow.
        QCOMPARE(n.model.session()->step, QStringLiteral("open the spreadsheet"));
        QVERIFY(!n.model.nudge());
    }

    void stuckReturnOnEmptyOnlyDismisses()
    {
        Nudged n;
        n.focus();
        n.show(NudgeKind::stuck(6));
        StuckCard card(n.model, 6);
        card.field()->setFocus();
        // Return works although the button is off. It closes the card but sets no step: the step
        // stays unset and does not become an empty string.
        QTest::keyClick(card.field(), Qt::Key_Return);
        QVERIFY(!n.model.nudge());
        QCOMPARE(n.model.session()->step, std::nullopt);
        QVERIFY(n.model.phase() == Phase::focus);
    }

    void stuckOtherAnswers()
    {
        Nudged n;
        n.focus();
        n.show(NudgeKind::stuck(6));
        StuckCard card(n.model, 6);
        card.thinkingButton()->click();
        QVERIFY(!n.model.nudge());
        QVERIFY(n.model.phase() == Phase::focus);
        // The first answer took the nudge down, so it is shown again for the second. The same card
        // serves for both.
        n.show(NudgeKind::stuck(6));
        QVERIFY(clickLink(card.links(), QStringLiteral("Take a break")));
        QVERIFY(n.model.phase() == Phase::rest);
    }

    void stuckGuestWithSurprises()
    {
        Nudged n;
        // The setting is in place before each card is built, so one card is made per value. No
        // nudge has to be up for this; a card can be built from the model alone.
        n.settings().setSurprises(true);
        StuckCard duck(n.model, 6);
        QVERIFY(duck.guestArt());
        QVERIFY(!duck.eyes());
        n.settings().setSurprises(false);
        StuckCard plain(n.model, 6);
        QVERIFY(plain.eyes());
        QVERIFY(!plain.guestArt());
    }

    void jarTimeCard()
    {
        Nudged n;
        n.settings().setPersonality(Personality::gremlin);
        n.show(NudgeKind::jarAtBreak(3));
        JarTimeCard card(n.model, 3);
        QCOMPARE(card.headline()->text(), QStringLiteral("JAR TIME!!"));
        QCOMPARE(card.body()->text(),
            QStringLiteral("3 things waited for your break. Deal with them now, then they're gone."));
        // This card has a ground of its own, Palette::coolPaper().
        QCOMPARE(card.fill(), Palette::coolPaper());
        card.openButton()->click();
        QVERIFY(n.rig.statusItem.opened == QList<Route>({ Route::later }));
        QVERIFY(!n.model.nudge());
        n.show(NudgeKind::jarAtBreak(3));
        QVERIFY(clickLink(card.links(), QStringLiteral("Later")));
        QVERIFY(!n.model.nudge());
    }

    void jarWithoutStatusItem()
    {
        Nudged n(false);
        n.show(NudgeKind::jarAtBreak(1));
        JarTimeCard card(n.model, 1);
        card.openButton()->click();
        QVERIFY(!n.model.nudge());
        // With nothing linked there is no page to open, yet the answer still has to take the nudge
        // down.
        QVERIFY(n.rig.statusItem.opened.isEmpty());
    }

    void calendarCard()
    {
        Nudged n;
        n.focus(QStringLiteral("Deep work"));
        // An hour and a half ahead on the fake clock, used for the nudge and the card alike.
        const QDateTime until = n.rig.clock.now().addSecs(5400);
        n.show(NudgeKind::calendarStarted(QStringLiteral("Deep work"), until));
        CalendarCard card(n.model, QStringLiteral("Deep work"), until);
        QCOMPARE(card.headline()->text(), QStringLiteral("ON IT."));
        QCOMPARE(card.goodButton()->text(), QStringLiteral("GOOD"));
        card.goodButton()->click();
        QVERIFY(!n.model.nudge());
        QVERIFY(n.model.phase() == Phase::focus);
        n.show(NudgeKind::calendarStarted(QStringLiteral("Deep work"), until));
        QVERIFY(clickLink(card.links(), QStringLiteral("Not this one")));
        QVERIFY(!n.model.nudge());
        // Rejecting the event ends its session and goes straight to idle, without the wrap-up
        // phase that "Stop" on the check-in card can lead to.
        QVERIFY(n.model.phase() == Phase::idle);
        // After the session is over, only the card goes.
        n.show(NudgeKind::calendarStarted(QStringLiteral("Deep work"), until));
        QVERIFY(clickLink(card.links(), QStringLiteral("Not this one")));
        QVERIFY(!n.model.nudge());
    }

    void achievementCardClickDismisses()
    {
        Nudged n;
        const NudgeKind kind = NudgeKind::achievement(QStringLiteral("research"), std::nullopt);
        n.show(kind);
        // The id and the detail are taken from the kind itself, so the card and the nudge cannot
        // disagree.
        AchievementCard card(n.model, kind.id, kind.detail);
        card.resize(card.sizeHint());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.geometry().width(), 300);
        QCOMPARE(card.title()->text(), QStringLiteral("Actually research"));
        // The whole card works as one thing to click, so it carries the title in its accessible
        // name.
        QVERIFY(card.accessibleName().contains(QStringLiteral("Actually research")));
        // A click on the text, not just the ground, takes the card away.
        QTest::mouseClick(card.description(), Qt::LeftButton);
        QVERIFY(!n.model.nudge());
    }

    // Every card is tall enough for its badge and title, with or without a line below, and
    // a trophy the table does not know shows the star and its id.
    void achievementCardHeight_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("line");
        // Typed as the optional itself, because a bare std::nullopt has a type of its own that
        // does not match the column.
        const std::optional<QString> none;
        QTest::newRow("known") << "research" << none << "Actually research" << true;
        QTest::newRow("known, with a detail")
            << "research" << std::optional(QStringLiteral("3 in a row")) << "Actually research" << true;
        QTest::newRow("unknown, with a detail")
            << "mystery" << std::optional(QStringLiteral("From a newer version")) << "mystery" << true;
        // The one combination without a second line: no entry in the table and no detail. The
        // description is then hidden, and the card must still keep its height.
        QTest::newRow("unknown, nothing below") << "mystery" << none << "mystery" << false;
    }

    void achievementCardHeight()
    {
        QFETCH(QString, id);
        QFETCH(std::optional<QString>, detail);
        QFETCH(QString, title);
        QFETCH(bool, line);
        Nudged n;
        AchievementCard card(n.model, id, detail);
        card.resize(card.sizeHint());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.title()->text(), title);
        // isVisible needs the card to be on screen, which the wait above makes sure of.
        QCOMPARE(card.description()->isVisible(), line);
        // 16 above and below the 42 badge at least; the badge and the title lie inside the card.
        QVERIFY2(card.height() >= 16 + 42 + 16, qPrintable(QString::number(card.height())));
        QVERIFY(card.rect().contains(card.badge()->geometry()));
        QVERIFY(card.rect().contains(card.title()->geometry()));
        // The title gets at least the height it asks for, so it is not squeezed when there is no
        // line below it.
        QVERIFY(card.title()->height() >= card.title()->sizeHint().height());
        // The badge is drawn: its lime disc shows at its centre's left.
        const QImage picture = card.grab().toImage();
        // Fourteen to the left of the centre is still inside a badge of 42, whose half is 21, and
        // keeps clear of the symbol in the middle.
        const QPoint disc = card.badge()->geometry().center() - QPoint(14, 0);
        // Geometry is in logical pixels and the grabbed image in device pixels, hence the factor.
        // On a screen with ratio 2, the point (37, 37) is read at (74, 74).
        QCOMPARE(picture.pixelColor(disc * picture.devicePixelRatio()), Palette::lime());
    }

    // The root draws the nudge shown last: a new one swaps the card in place, a dismissed one
    // stays drawn.
    void rootSwapsAndKeeps()
    {
        Nudged n;
        n.focus();
        n.show(NudgeKind::stuck(6));
        NudgeRoot root(n.model);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(qobject_cast<StuckCard *>(root.card()));
        QCOMPARE(root.size(), root.card()->sizeHint());

        n.show(NudgeKind::checkIn(QStringLiteral("Budget bug"), 30));
        auto *checkIn = qobject_cast<CheckInCard *>(root.card());
        QVERIFY(checkIn);
        QCOMPARE(root.card()->parentWidget(), &root);
        // Objects released with deleteLater go away when their DeferredDelete event is handled,
        // and that needs to be asked for by type here. Without it the old card could still be
        // among the children counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(root.findChildren<NudgeFrame *>(Qt::FindDirectChildrenOnly).size(), 1);
        // Retries for a while, since the root may take its new size in a later pass of the event
        // loop.
        QTRY_COMPARE(root.size(), checkIn->sizeHint());

        n.model.dismissNudge();
        // Dismissing clears the nudge in the model but leaves the card in the root, still visible,
        // so the panel has something to fade out.
        QCOMPARE(root.card(), checkIn);
        QVERIFY(checkIn->isVisible());
    }

    // Unanswered cards go when the model times them out; the root keeps drawing the card that
    // went, for the panel's fade.
    void unansweredCardsGo_data()
    {
        QTest::addColumn<NudgeKind>("kind");
        QTest::addColumn<int>("lifetime");
        QTest::newRow("trophy") << NudgeKind::achievement(QStringLiteral("research"), std::nullopt) << 8;
        // An invalid end time is enough here, as the card goes after 25 whatever the event's end
        // is.
        QTest::newRow("calendar") << NudgeKind::calendarStarted(QStringLiteral("Deep work"), QDateTime()) << 25;
        QTest::newRow("end of day") << NudgeKind::endOfDay() << 300;
    }
    void unansweredCardsGo()
    {
        QFETCH(NudgeKind, kind);
        QFETCH(int, lifetime);
        Nudged n;
        n.show(kind);
        NudgeRoot root(n.model);
        QWidget *card = root.card();
        // Goes up to one step before the end and then one further, which pins the limit from both
        // sides. The trophy is still up after 7 and gone after 8.
        n.rig.run(lifetime - 1);
        QVERIFY(n.model.nudge());
        n.rig.run(1);
        QVERIFY(!n.model.nudge());
        // The same widget as before the timeout: the root neither removes its card nor builds a
        // new one when the nudge runs out.
        QCOMPARE(root.card(), card);
    }

    void morningAfterNoon()
    {
        Nudged n;
        n.settings().setPersonality(Personality::drillSergeant);
        // One minute before noon still counts as morning. The test compares this with one o'clock
        // and does not check noon itself.
        n.model.setNow(QDateTime(QDate(2026, 3, 9), QTime(11, 59)));
        n.show(NudgeKind::morning());
        MorningCard card(n.model);
        QCOMPARE(card.headline()->text(), QStringLiteral("REVEILLE!"));
        // The card is put on screen so that it follows the model's clock. The headline then
        // changes on an open card with no call to refresh().
        card.show();
        n.model.setNow(QDateTime(QDate(2026, 3, 9), QTime(13, 0)));
        QCOMPARE(card.headline()->text(), QStringLiteral("FALL IN!"));
    }

    // A card whose own answer brings the next nudge ("Take a break" with thoughts in the jar)
    // makes way for it safely.
    void rootFollowsANudgeBroughtByACard()
    {
        Nudged n;
        // Both conditions for the jar card are met before the break: the setting is on and there
        // is a thought in the jar.
        n.settings().setStoredJarAtBreak(true);
        n.model.jar().add(QStringLiteral("call the bank"));
        n.focus();
        n.show(NudgeKind::stuck(6));
        NudgeRoot root(n.model);
        root.show();
        // The click starts the break, which brings the jar nudge, and the root replaces the very
        // card whose link is still handling the click. The old card therefore has to outlive that
        // call.
        QVERIFY(clickLink(root.card()->findChild<LinkRow *>(), QStringLiteral("Take a break")));
        // Carries out any deletion still waiting, so the checks below run with the replaced card
        // really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(n.model.phase() == Phase::rest);
        QVERIFY(qobject_cast<JarTimeCard *>(root.card()));
    }

    // Every kind gets a card: the guest-led ones 330 wide, the rest in the nudge frame's 300.
    void rootHasACardForEveryKind()
    {
        Nudged n;
        // The two wide kinds stand between narrow ones, so the root has to grow to 330 and then
        // come back to 300. A root that could only grow would fail at the morning card.
        const QList<NudgeKind> kinds { NudgeKind::offer({}), NudgeKind::driftCheck(QStringLiteral("x")),
            NudgeKind::checkIn(QStringLiteral("t"), 5), NudgeKind::stuck(6), NudgeKind::jarAtBreak(2),
            NudgeKind::calendarStarted(QStringLiteral("c"), n.rig.clock.now()),
            NudgeKind::achievement(QStringLiteral("research"), std::nullopt),
            NudgeKind::guest(GuestVisit { Guest::rubberDuck, QStringLiteral("QUACK."), QStringLiteral("Hi.") }),
            NudgeKind::paperclip(PaperclipTip::letter), NudgeKind::morning(), NudgeKind::endOfDay() };
        NudgeRoot root(n.model);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        for (const NudgeKind &kind : kinds) {
            // Sets the shown nudge directly, so that the kinds can follow one another without
            // answering each in turn.
            n.model.setShownNudge(kind);
            QVERIFY(root.card());
            const bool guestLed = kind.kind == NudgeKind::Kind::guest || kind.kind == NudgeKind::Kind::paperclip;
            QCOMPARE(root.card()->sizeHint().width(), guestLed ? 330 : 300);
            // The panel takes exactly the card's size, whichever card came before.
            QTRY_COMPARE(root.size(), root.card()->sizeHint());
        }
    }
};

// Provides main() with the application object that widgets need. The moc file is included after
// the class because Q_OBJECT is used in a source file here and not in a header.
QTEST_MAIN(TestNudgeCards)
#include "TestNudgeCards.moc"
