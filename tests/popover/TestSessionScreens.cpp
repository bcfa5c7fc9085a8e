/*
 * Tests the texts and widgets of a focus session, from its running clock through suspicion, breaks
 * and the wrap-up after it, on an app model built from fakes. The first group feeds data rows to
 * text rules and compares the exact strings; the second builds a view on the model, changes the
 * model or presses a control, and reads the effect on the other side. Session time is moved by the
 * rig's clock, while fades, painting and keyboard focus need the real event loop. The order of
 * setup matters: the rig builds the model, the session state is put in place, then the view is
 * made on it and destroyed before it.
 */
#include "companion/views/SessionParts.h"
#include "dayviews/JarList.h"
#include "popover/BreakView.h"
#include "popover/BrowserConsentRow.h"
#include "popover/CompleteView.h"
#include "popover/FocusView.h"
#include "popover/SessionText.h"
#include "popover/StartText.h"
#include "popover/SuspiciousView.h"
#include "popover/WrapUpForm.h"

#include "companion/Occasion.h"
#include "companion/Voice.h"
#include "companion/views/CompanionEyes.h"
#include "companion/views/Environment.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/HandNote.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/SoftButton.h"
#include "companion/views/StatusPill.h"
#include "companion/views/Ticker.h"
#include "engine/EngineFakes.h"
#include "engine/Fmt.h"
#include "panels/PaperField.h"
#include "sensing/BrowserConsent.h"
#include "snapshots/Shots.h"
#include "snapshots/StagedModel.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

namespace {

// Builds the activity of an application in front. The id is the name in lower case, so "Slack"
// gets "slack", which is what suspiciousAnswers later finds as "app:slack". Tests that need an id
// unlike the name overwrite bundleID afterwards.
ActivitySnapshot snapshot(
    const QString &app, std::optional<QString> domain, std::optional<QString> document, std::optional<QString> title)
{
    ActivitySnapshot s;
    s.bundleID = app.toLower();
    s.appName = app;
    s.domain = domain;
    s.documentPath = document;
    s.windowTitle = title;
    return s;
}

// Sets the fields the text rules read and leaves kind and origin at their defaults. Zero minutes
// means an open session without a timer. Without a start time startedAt is an invalid QDateTime,
// which is enough for label rows; progress passes a real one.
FocusSession focusSession(const QString &task, int minutes, const QDateTime &startedAt = {})
{
    FocusSession s;
    s.task = task;
    s.minutes = minutes;
    s.startedAt = startedAt;
    return s;
}

// Makes the summary of an ended session. An empty task stands for an unnamed session; the 25
// minutes are only a default, which completionTexts replaces row by row.
CompletedSession completed(const QString &task, QMap<QString, qint64> contexts = {})
{
    CompletedSession s;
    s.task = task;
    s.minutes = 25;
    s.contexts = contexts;
    return s;
}

// The one visible button of a view with this title, or null.
QAbstractButton *button(QWidget &view, const QString &title)
{
    // findChildren walks the whole tree, so buttons inside a nested wrap-up form are found as well
    // as those of the view itself. Titles are compared exactly, including case.
    for (QAbstractButton *button : view.findChildren<QAbstractButton *>()) {
        // isVisibleTo asks whether the button would show if the view did, so the search also works
        // on a view that is not on screen, and it skips a button whose parent inside the view is
        // hidden.
        if (button->text() == title && button->isVisibleTo(&view))
            return button;
    }
    // Null is a useful answer: completionNextAndFinish takes it as proof that a title is not
    // offered.
    return nullptr;
}

// Counts the layout requests and repaints of a widget tree.
class SessionScreenWork : public QObject
{
public:
    // Puts the filter on the root and on the children that exist now. A widget created later is
    // not watched, so the counter has to be made after the screen has its final set of widgets. Qt
    // drops the filter when this object is destroyed.
    explicit SessionScreenWork(QWidget &root)
    {
        root.installEventFilter(this);
        for (QWidget *child : root.findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    // Sum over the whole watched tree, not per widget: a single request anywhere makes it nonzero.
    int layouts = 0;
    // Class names, not counts. Ten repaints of one ticking text and a single one leave the same
    // entry, so tests can ask which kinds of widget painted but not how often.
    QSet<QByteArray> painted;

protected:
    // Only watches. Returning false lets the event go on to its widget; returning true would
    // swallow the paint or layout and change the very behaviour being measured.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++layouts;
        // The name comes from the meta object, so it is the name of the widget's own Q_OBJECT
        // class, such as "TickingText", even though the filter sees a plain QObject.
        if (event->type() == QEvent::Paint)
            painted.insert(watched->metaObject()->className());
        return false;
    }
};

// A model on fakes with a screen of it shown, 340 wide as in the popover.
template <typename View> struct Screen
{
    // Brings up a screen in the order the tests rely on: build the model, link the rig, let setUp
    // start a session or change settings, and only then create the view. The view therefore has to
    // read its first state from the model instead of from change signals; later changes in a test
    // check the signals.
    explicit Screen(std::function<void(ModelRig &, AppModel &)> setUp = {})
        : model(rig.build())
    {
        rig.link();
        if (setUp)
            setUp(rig, model);
        view = std::make_unique<View>(model);
        // The width is fixed before adjustSize so that the height is worked out for wrapped text
        // at 340, not at the view's natural width.
        view->setFixedWidth(340);
        view->adjustSize();
        view->show();
    }
    // Takes the view down while the model it refers to still stands. Reverse member order would do
    // the same; the explicit reset keeps it true if the members are moved.
    ~Screen() { view.reset(); }

    // The leading colons are needed: inside the struct the plain name finds this member, not the
    // free function.
    QAbstractButton *button(const QString &title) { return ::button(*view, title); }

    // Must stay declared before model, because members are initialized in declaration order and
    // model is bound to what rig.build() returns.
    ModelRig rig;
    // A reference into what the rig built, so it is valid for as long as rig lives.
    AppModel &model;
    std::unique_ptr<View> view;
};

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test: it supplies the rows for the slot of the same name without the suffix, which then
// runs once per row. Renaming one of a pair without the other leaves the test without its rows,
// and QFETCH fails.
class TestSessionScreens : public QObject
{
    Q_OBJECT

private slots:
    // Text rules.
    void taskLabel_data();
    void taskLabel();
    void contextLine_data();
    void contextLine();
    void progress_data();
    void progress();
    void todayLine_data();
    void todayLine();
    void notes_data();
    void notes();
    void personalityTexts_data();
    void personalityTexts();
    void suspiciousRules();
    void jarText_data();
    void jarText();
    void completionTexts_data();
    void completionTexts();
    void nextSlot_data();
    void nextSlot();
    void needed_data();
    void needed();
    void canSave_data();
    void canSave();
    void savedLine_data();
    void savedLine();
    void browserName_data();
    void browserName();
    void clampedLines();
    void clampedLongWords_data();
    void clampedLongWords();

    // Screens on a model.
    void focusScreenFollowsTheSession();
    void aCostumeCoversNothingOnTheFocusScreen_data();
    void aCostumeCoversNothingOnTheFocusScreen();
    void focusScreenTicksWithoutRelayout();
    void focusScreenWaysOut_data();
    void focusScreenWaysOut();
    void focusScreenNotesAndContext();
    void consentRowAsksAndGoesAway();
    void suspiciousAnswers_data();
    void suspiciousAnswers();
    void breakClockAndWaysOut();
    void breakCoachAndJar();
    void breakJarListFades();
    void imBackReturnsToTheLastTask();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void completionScreenOfAStoppedSession();
    void wrapUpNamesTheSession();
    void wrapUpNameKeepsToTheTaskLimit();
    void wrapUpLeavesABreadcrumb();
    void wrapUpCompactNextStep();
    void wrapUpCaretGoesToTheNextStep_data();
    void wrapUpCaretGoesToTheNextStep();
    void wrapUpPlanButton();
    void wrapUpSavedHandsTheKeyboardOn_data();
    void wrapUpSavedHandsTheKeyboardOn();
    void completionNextAndFinish();
    void pictures();
};

// --- text rules

void TestSessionScreens::taskLabel_data()
{
    // The label grows by parts in a fixed order: "Task", then "no timer" for zero minutes, then
    // the kind, then the origin, joined by " · ". Parts that do not apply are left out, so a plain
    // timed session and no session at all read the same.
    QTest::addColumn<std::optional<FocusSession>>("session");
    QTest::addColumn<QString>("label");

    QTest::newRow("no session") << std::optional<FocusSession>() << QStringLiteral("Task");
    QTest::newRow("timed") << std::optional(focusSession(QStringLiteral("x"), 25)) << QStringLiteral("Task");
    QTest::newRow("open timer") << std::optional(focusSession(QStringLiteral("x"), 0))
                                << QStringLiteral("Task · no timer");
    FocusSession guessed = focusSession(QStringLiteral("x"), 25);
    guessed.kind = TaskKind::deep;
    guessed.origin = SessionOrigin::guessed;
    QTest::newRow("guessed deep") << std::optional(guessed) << QStringLiteral("Task · deep · guessed");
    // Has all the optional parts at once and so pins their order, which the rows with a single
    // part cannot do.
    FocusSession calendar = focusSession(QStringLiteral("x"), 0);
    calendar.kind = TaskKind::shallow;
    calendar.origin = SessionOrigin::calendar;
    QTest::newRow("calendar, open, shallow")
        << std::optional(calendar) << QStringLiteral("Task · no timer · shallow · from calendar");
}

void TestSessionScreens::taskLabel()
{
    QFETCH(std::optional<FocusSession>, session);
    QFETCH(QString, label);
    QCOMPARE(SessionText::taskLabel(session), label);
}

// One detail wins per line. A domain gives the site's name alone, without application or title;
// next comes a document, cut from "/home/sam/calc.py" to "calc.py"; then the window title; then
// the application's name alone. The editor row carries both a document and a title to show which
// of them is taken.
void TestSessionScreens::contextLine_data()
{
    QTest::addColumn<ActivitySnapshot>("front");
    QTest::addColumn<QString>("line");

    QTest::newRow("site without document, title never shown")
        << snapshot(QStringLiteral("Firefox"), QStringLiteral("github.com"), {}, QStringLiteral("Pull requests"))
        << QStringLiteral("GitHub");
    QTest::newRow("editor with a document") << snapshot(QStringLiteral("Code"), {}, QStringLiteral("/home/sam/calc.py"),
        QStringLiteral("calc.py - Code")) << QStringLiteral("Code · calc.py");
    QTest::newRow("application with a title") << snapshot(QStringLiteral("Terminal"), {}, {},
        QStringLiteral("make test")) << QStringLiteral("Terminal · make test");
    QTest::newRow("application alone") << snapshot(QStringLiteral("Slack"), {}, {}, {}) << QStringLiteral("Slack");
}

void TestSessionScreens::contextLine()
{
    QFETCH(ActivitySnapshot, front);
    QFETCH(QString, line);
    QCOMPARE(SessionText::contextLine(front), line);
}

// A timed session divides the elapsed seconds by its length and stays within 0 and 1: 300 of 1500
// is 0.2, 1600 of 1500 stops at 1, and -30 stops at 0. An open session fills once per hour and
// starts again: 5400 seconds leave 1800 of 3600, so 0.5, and 7200 leave nothing, so 0.
void TestSessionScreens::progress_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<double>("progress");

    QTest::newRow("25 min, 5 in") << 25 << 300 << 0.2;
    QTest::newRow("25 min, over") << 25 << 1600 << 1.0;
    QTest::newRow("clock behind the start") << 25 << -30 << 0.0;
    QTest::newRow("open, 30 min") << 0 << 1800 << 0.5;
    QTest::newRow("open, 90 min") << 0 << 5400 << 0.5;
    QTest::newRow("open, full hour") << 0 << 7200 << 0.0;
}

void TestSessionScreens::progress()
{
    QFETCH(int, minutes);
    QFETCH(int, elapsed);
    QFETCH(double, progress);
    // A fixed start in UTC, so that adding seconds crosses no clock change of the machine's own
    // time zone.
    const QDateTime start(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);
    const auto session = std::optional(focusSession(QStringLiteral("x"), minutes, start));
    QCOMPARE(SessionText::progress(session, start.addSecs(elapsed)), progress);
    // Without a session there is no progress. QCOMPARE forgives rounding in doubles, but its
    // tolerance is relative, so an expected 0.0 has to come out exactly zero.
    QCOMPARE(SessionText::progress(std::nullopt, start), 0.0);
}

// The focus column is in seconds and shown in whole units: 3900 is one hour and 300 seconds, so
// "1h 5m". Zero keeps "0m" and the other counts stay in the line, so it has the same three parts
// on an empty day.
void TestSessionScreens::todayLine_data()
{
    QTest::addColumn<qint64>("focus");
    QTest::addColumn<qint64>("caught");
    QTest::addColumn<qint64>("breaks");
    QTest::addColumn<QString>("line");

    QTest::newRow("nothing yet") << qint64(0) << qint64(0) << qint64(0)
                                 << QStringLiteral("Today 0m · Caught 0× · Breaks 0");
    QTest::newRow("a working day") << qint64(3900) << qint64(2) << qint64(1)
                                   << QStringLiteral("Today 1h 5m · Caught 2× · Breaks 1");
}

void TestSessionScreens::todayLine()
{
    QFETCH(qint64, focus);
    QFETCH(qint64, caught);
    QFETCH(qint64, breaks);
    QFETCH(QString, line);
    DayStats day;
    day.focusSeconds = focus;
    day.caught = caught;
    day.breaks = breaks;
    QCOMPARE(SessionText::todayLine(day), line);
}

// Two notes compete for one place. The meeting wins, but only while meetings pause judging;
// otherwise the allowed window is shown, and without a window there is no note. allowedEnd counts
// minutes from midnight, with -1 for no window: 545 is 9 hours and 5 minutes, so "9:05", and 1445
// is 5 past a full day of 1440, so "0:05".
void TestSessionScreens::notes_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::addColumn<bool>("pauses");
    QTest::addColumn<int>("allowedEnd");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("text");

    // The meeting's end goes through Fmt::time, so the expected text follows whatever clock format
    // that gives. The ends of allowed windows below are spelled out, because their 24-hour form is
    // part of the rule.
    const QString meeting = QStringLiteral("“Standup” until ") + Fmt::time(QDateTime(QDate(2026, 3, 9), QTime(10, 15)))
        + QStringLiteral(". Not judging.");
    QTest::newRow("meeting hides allowed") << true << true << 1020 << QStringLiteral("person.2") << meeting;
    QTest::newRow("meeting without pausing") << true << false << 1020 << QStringLiteral("checkmark.seal")
                                             << QStringLiteral("YouTube is allowed until 17:00.");
    QTest::newRow("morning window, no leading zero")
        << false << true << 545 << QStringLiteral("checkmark.seal") << QStringLiteral("YouTube is allowed until 9:05.");
    QTest::newRow("past midnight wraps") << false << true << 1445 << QStringLiteral("checkmark.seal")
                                         << QStringLiteral("YouTube is allowed until 0:05.");
    // A running meeting alone is not enough for a note: with pausing off and no window, the row
    // expects none. The empty symbol is what tells the test so.
    QTest::newRow("meeting without pausing, no window") << true << false << -1 << QString() << QString();
    QTest::newRow("nothing") << false << true << -1 << QString() << QString();
}

void TestSessionScreens::notes()
{
    QFETCH(bool, meeting);
    QFETCH(bool, pauses);
    QFETCH(int, allowedEnd);
    QFETCH(QString, symbol);
    QFETCH(QString, text);

    std::optional<CalendarBlock> block;
    if (meeting) {
        block = CalendarBlock {};
        block->title = QStringLiteral("Standup");
        block->start = QDateTime(QDate(2026, 3, 9), QTime(10, 0));
        block->end = QDateTime(QDate(2026, 3, 9), QTime(10, 15));
    }
    std::optional<AllowedWindow> window;
    // Zero would be a valid end, midnight, so only a negative number stands for no window.
    if (allowedEnd >= 0) {
        window = AllowedWindow {};
        window->label = QStringLiteral("YouTube");
        window->end = allowedEnd;
    }
    const auto note = SessionText::note(block, pauses, window);
    // Whether there is a note at all is compared first, from the symbol being empty or not. A
    // missing note then fails here instead of passing silently because the checks below were
    // skipped.
    QCOMPARE(note.has_value(), !symbol.isEmpty());
    if (note) {
        QCOMPARE(note->symbol, symbol);
        QCOMPARE(note->text, text);
    }
}

// One row per personality with the texts that change with it. The line breaks inside the strings
// are part of the expected text, since the views show them as given.
void TestSessionScreens::personalityTexts_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("watch");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("claim");
    QTest::addColumn<QString>("breakLine");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("nameLabel");
    QTest::addColumn<QString>("outcomeLabel");
    QTest::addColumn<QString>("nextPlaceholder");

    // The wordings shared by personalities without one of their own. Supportive and paperclip use
    // all three, deadpan none; a change to a shared wording therefore shows up in several rows at
    // once.
    const QString what = QStringLiteral("What was that?");
    const QString how = QStringLiteral("How did it go?");
    const QString next = QStringLiteral("Next step, for future you");
    QTest::newRow("supportive") << Personality::supportive << QStringLiteral("I'm watching\n(in a nice way).")
                                << QStringLiteral("HMM?") << QStringLiteral("I swear it's work")
                                << QStringLiteral("Stretch. Drink water. Look at something far away.")
                                << QStringLiteral("so proud\nof you.") << what << how << next;
    QTest::newRow("gremlin") << Personality::gremlin << QStringLiteral("i see you.\n(lovingly.)")
                             << QStringLiteral("HMM?") << QStringLiteral("it's WORK i swear")
                             << QStringLiteral("Go outside. Touch grass.\nBring me back a snack.")
                             << QStringLiteral("WE DID A\nTHING!!") << QStringLiteral("what WAS that.") << how << next;
    QTest::newRow("deadpan") << Personality::deadpan << QStringLiteral("MONITORING.\n(POLITELY.)")
                             << QStringLiteral("HMM.") << QStringLiteral("It is work")
                             << QStringLiteral("RECHARGE CYCLE ACTIVE.\nHYDRATE. LOCOMOTE.")
                             << QStringLiteral("TASK TIME\nCOMPLETE.") << QStringLiteral("LABEL THIS SESSION.")
                             << QStringLiteral("OUTCOME?") << QStringLiteral("NEXT ACTION");
    QTest::newRow("drillSergeant") << Personality::drillSergeant << QStringLiteral("EYES ON YOU,\nPRIVATE.")
                                   << QStringLiteral("HMM?") << QStringLiteral("IT'S FOR THE MISSION")
                                   << QStringLiteral("AT EASE.\nWATER. STRETCH. MOVE.")
                                   << QStringLiteral("OUTSTANDING,\nPRIVATE.") << what
                                   << QStringLiteral("MISSION STATUS?") << next;
    QTest::newRow("duchess") << Personality::duchess << QStringLiteral("I am observing.\n(disdainfully.)")
                             << QStringLiteral("HMM?") << QStringLiteral("It's frightfully important")
                             << QStringLiteral("Take tea. Take the air.\nReflect on your choices.")
                             << QStringLiteral("how\nunexpectedly adequate.") << what
                             << QStringLiteral("And how did we fare?") << next;
    QTest::newRow("paperclip") << Personality::paperclip << QStringLiteral("I'm here if you\nneed me. (always.)")
                               << QStringLiteral("HMM?") << QStringLiteral("I swear it's work")
                               << QStringLiteral("Tip: stretch, drink water,\nlook at something far away.")
                               << QStringLiteral("it looks like\nyou did it!") << what << how << next;
}

// Eight text functions asked with the same personality. QCOMPARE leaves the test at the first
// difference, so one failing row can hide further differences behind it.
void TestSessionScreens::personalityTexts()
{
    QFETCH(Personality, personality);
    QFETCH(QString, watch);
    QFETCH(QString, headline);
    QFETCH(QString, claim);
    QFETCH(QString, breakLine);
    QFETCH(QString, done);
    QFETCH(QString, nameLabel);
    QFETCH(QString, outcomeLabel);
    QFETCH(QString, nextPlaceholder);

    QCOMPARE(SessionText::watchNote(personality), watch);
    QCOMPARE(SessionText::suspiciousHeadline(personality), headline);
    QCOMPARE(SessionText::claimLabel(personality), claim);
    QCOMPARE(SessionText::breakLine(personality), breakLine);
    QCOMPARE(SessionText::completionNote(personality), done);
    QCOMPARE(SessionText::nameLabel(personality), nameLabel);
    QCOMPARE(SessionText::outcomeLabel(personality), outcomeLabel);
    QCOMPARE(SessionText::nextPlaceholder(personality), nextPlaceholder);
}

// Two rules that the suspicious screen combines: a floor for the seconds and a change of face.
// suspiciousAnswers depends on both when it expects a count of 1 right after the drift begins and
// annoyed eyes for a suspicious mood.
void TestSessionScreens::suspiciousRules()
{
    // A streak of 0 still reads as a second; a suspicious face squints, the others stay.
    QCOMPARE(SessionText::suspiciousSeconds(0), qint64(1));
    // The floor touches only the low end; a count above it comes back unchanged.
    QCOMPARE(SessionText::suspiciousSeconds(59), qint64(59));
    QVERIFY(SessionText::suspiciousFace(Mood::suspicious) == Mood::annoyed);
    QVERIFY(SessionText::suspiciousFace(Mood::glare) == Mood::glare);
    QVERIFY(SessionText::suspiciousFace(Mood::annoyed) == Mood::annoyed);
}

// One thing is singular and larger counts are plural, in both wordings. 1200 is written without a
// thousands separator, so the text does not vary with the locale. An empty jar has no row, because
// breakCoachAndJar expects the whole jar group to be hidden then.
void TestSessionScreens::jarText_data()
{
    QTest::addColumn<int>("open");
    QTest::addColumn<bool>("jarAtBreak");
    QTest::addColumn<QString>("text");

    QTest::newRow("one, later") << 1 << false << QStringLiteral("Later · 1 thing");
    QTest::newRow("three, jar time") << 3 << true << QStringLiteral("Jar time · deal with 3 things now");
    QTest::newRow("one, jar time") << 1 << true << QStringLiteral("Jar time · deal with 1 thing now");
    QTest::newRow("many, no grouping") << 1200 << false << QStringLiteral("Later · 1200 things");
}

void TestSessionScreens::jarText()
{
    QFETCH(int, open);
    QFETCH(bool, jarAtBreak);
    QFETCH(QString, text);
    QCOMPARE(SessionText::jarText(open, jarAtBreak), text);
}

// The minutes and the focused seconds are separate inputs and each line uses its own. The last row
// sets them far apart, 1200 minutes against 3900 seconds, so a line that took the wrong one would
// show. Pill and headline depend on whether the session ended early, not on how long it ran.
void TestSessionScreens::completionTexts_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<qint64>("focused");
    QTest::addColumn<bool>("early");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("minutesLine");
    QTest::addColumn<QString>("numbers");

    QTest::newRow("ran out") << QStringLiteral("Write") << 25 << qint64(1500) << false << QStringLiteral("Done")
                             << QStringLiteral("DONE.") << QStringLiteral("25 minutes on “Write”.")
                             << QStringLiteral("Focused 25m · Caught 2×");
    // The count and the focused time are both whole minutes, so they agree.
    QTest::newRow("stopped in the first minute")
        << QString() << 0 << qint64(3) << true << QStringLiteral("Stopped") << QStringLiteral("STOP.")
        << QStringLiteral("0 minutes on something.") << QStringLiteral("Focused 0m · Caught 2×");
    // 70 seconds are cut down to one whole minute, not rounded up, and one minute takes the
    // singular. An empty task reads as "something", without quotation marks.
    QTest::newRow("stopped after one minute")
        << QString() << 1 << qint64(70) << true << QStringLiteral("Stopped") << QStringLiteral("STOP.")
        << QStringLiteral("1 minute on something.") << QStringLiteral("Focused 1m · Caught 2×");
    // The same single minute with a task: the singular has to hold beside the quoted name too.
    QTest::newRow("one named minute") << QStringLiteral("Write") << 1 << qint64(60) << false << QStringLiteral("Done")
                                      << QStringLiteral("DONE.") << QStringLiteral("1 minute on “Write”.")
                                      << QStringLiteral("Focused 1m · Caught 2×");
    QTest::newRow("over an hour") << QStringLiteral("Deep") << 1200 << qint64(3900) << false << QStringLiteral("Done")
                                  << QStringLiteral("DONE.") << QStringLiteral("1200 minutes on “Deep”.")
                                  << QStringLiteral("Focused 1h 5m · Caught 2×");
}

void TestSessionScreens::completionTexts()
{
    QFETCH(QString, task);
    QFETCH(int, minutes);
    QFETCH(qint64, focused);
    QFETCH(bool, early);
    QFETCH(QString, pill);
    QFETCH(QString, headline);
    QFETCH(QString, minutesLine);
    QFETCH(QString, numbers);

    CompletedSession s = completed(task);
    s.minutes = minutes;
    s.focusedSeconds = focused;
    // The same in all rows, which is why each expected numbers line ends in "Caught 2×".
    s.caught = 2;
    s.endedEarly = early;
    QCOMPARE(SessionText::completionPill(s), pill);
    QCOMPARE(SessionText::completionHeadline(s), headline);
    QCOMPARE(SessionText::minutesLine(s), minutesLine);
    QCOMPARE(SessionText::numbersLine(s), numbers);
    // No summary at all reads as done.
    QCOMPARE(SessionText::completionPill(std::nullopt), QStringLiteral("Done"));
    QCOMPARE(SessionText::completionHeadline(std::nullopt), QStringLiteral("DONE."));
}

// Chooses what the completion screen offers next, in order of rank: a waiting plan item, then a
// repeat of the session, then nothing. A missing summary still allows another round; a summary
// without a name does not.
void TestSessionScreens::nextSlot_data()
{
    QTest::addColumn<bool>("planItem");
    QTest::addColumn<int>("session"); // 0 none, 1 named, 2 unnamed
    QTest::addColumn<int>("slot");

    QTest::newRow("plan item wins") << true << 1 << int(SessionText::NextSlot::planItem);
    QTest::newRow("plan item, unnamed") << true << 2 << int(SessionText::NextSlot::planItem);
    QTest::newRow("named") << false << 1 << int(SessionText::NextSlot::anotherRound);
    QTest::newRow("no summary") << false << 0 << int(SessionText::NextSlot::anotherRound);
    QTest::newRow("unnamed") << false << 2 << int(SessionText::NextSlot::none);
}

void TestSessionScreens::nextSlot()
{
    QFETCH(bool, planItem);
    QFETCH(int, session);
    QFETCH(int, slot);
    std::optional<PlanItem> item;
    if (planItem)
        item = PlanItem { QUuid::createUuid(), QStringLiteral("B") };
    std::optional<CompletedSession> s;
    // 0 leaves the summary empty, which differs from a summary with an empty task: the first gives
    // anotherRound, the second none.
    if (session)
        s = completed(session == 1 ? QStringLiteral("A") : QString());
    QCOMPARE(int(SessionText::nextSlot(item, s)), slot);
}

// The form is needed for one of three reasons: the session has no name, breadcrumbs are on, or the
// session belongs to a plan item while the daily plan is on. The last reason needs both halves, so
// two rows give it one half each and expect no form.
void TestSessionScreens::needed_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<bool>("breadcrumbs");
    QTest::addColumn<bool>("dailyPlan");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("needed");

    QTest::newRow("named, all off") << QStringLiteral("A") << false << false << false << false;
    QTest::newRow("unnamed") << QString() << false << false << false << true;
    // A stored task is only tested for being empty, so a single space counts. What is typed into
    // the form is judged more strictly: canSave_data refuses a name made of spaces.
    QTest::newRow("a space is a name") << QStringLiteral(" ") << false << false << false << false;
    QTest::newRow("breadcrumbs") << QStringLiteral("A") << true << false << false << true;
    QTest::newRow("plan item with the plan on") << QStringLiteral("A") << false << true << true << true;
    QTest::newRow("plan on, no item") << QStringLiteral("A") << false << true << false << false;
    QTest::newRow("item, plan off") << QStringLiteral("A") << false << false << true << false;
}

void TestSessionScreens::needed()
{
    QFETCH(QString, task);
    QFETCH(bool, breadcrumbs);
    QFETCH(bool, dailyPlan);
    QFETCH(bool, linked);
    QFETCH(bool, needed);
    // Comes first because the path of the settings file is taken from it. Locals are destroyed in
    // reverse, so the settings objects are gone before the storage they write to.
    ScopedStorage storage;
    UserDefaults defaults(storage.configFolder() + QStringLiteral("/settings.json"));
    SettingsStore settings(defaults);
    settings.setStoredBreadcrumbs(breadcrumbs);
    settings.setStoredDailyPlan(dailyPlan);
    CompletedSession s = completed(task);
    // A fresh id that belongs to no plan item is enough, since needed is given only the summary
    // and the settings and cannot look the item up.
    if (linked)
        s.planItemID = QUuid::createUuid();
    QCOMPARE(WrapUpForm::needed(s, settings), needed);
}

// Saving has two conditions. With breadcrumbs on an outcome must be chosen, and an unnamed session
// needs a name, either typed or worked out from where the time went. A named session or a missing
// summary has no need of a typed name.
void TestSessionScreens::canSave_data()
{
    QTest::addColumn<int>("session"); // 0 none, 1 named, 2 unnamed, 3 unnamed with contexts
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("breadcrumbs");
    QTest::addColumn<int>("outcome"); // -1 none
    QTest::addColumn<bool>("canSave");

    QTest::newRow("unnamed, nothing typed") << 2 << QString() << false << -1 << false;
    QTest::newRow("unnamed, spaces and tabs") << 2 << QStringLiteral(" \t ") << false << -1 << false;
    // Trimming has to know Unicode spaces, not just blanks and tabs: these characters look empty
    // in the field and would otherwise be saved as an invisible name.
    QTest::newRow("unnamed, ideographic and no-break spaces")
        << 2 << QStringLiteral("\u3000\u00A0\u2003 \u3000") << false << -1 << false;
    QTest::newRow("unnamed, a name") << 2 << QStringLiteral("Budget") << false << -1 << true;
    QTest::newRow("unnamed, a name in wide spaces") << 2 << QStringLiteral("\u3000Budget\u00A0") << false << -1 << true;
    // Typed spaces count as nothing typed, so the name worked out from the contexts still applies
    // and saving stays possible.
    QTest::newRow("unnamed, where it went, wide spaces typed")
        << 3 << QStringLiteral("\u3000\u00A0") << false << -1 << true;
    QTest::newRow("unnamed, where it went") << 3 << QString() << false << -1 << true;
    QTest::newRow("named") << 1 << QString() << false << -1 << true;
    QTest::newRow("no session") << 0 << QString() << false << -1 << true;
    QTest::newRow("breadcrumbs, no outcome") << 1 << QStringLiteral("x") << true << -1 << false;
    QTest::newRow("breadcrumbs, outcome") << 1 << QString() << true << int(Outcome::partly) << true;
    // The outcome does not stand in for the name: both conditions are checked, and here the name
    // is the one that fails.
    QTest::newRow("breadcrumbs, outcome, unnamed and empty") << 2 << QString() << true << int(Outcome::done) << false;
}

void TestSessionScreens::canSave()
{
    QFETCH(int, session);
    QFETCH(QString, name);
    QFETCH(bool, breadcrumbs);
    QFETCH(int, outcome);
    QFETCH(bool, canSave);
    // Case 2 has a context too, but with an amount of only 20, from which no name is made; case 3
    // has 1500 and 420, which are enough. The pair shows that it takes more than the presence of a
    // context.
    std::optional<CompletedSession> s;
    if (session == 1)
        s = completed(QStringLiteral("A"));
    else if (session == 2)
        s = completed(QString(), { { QStringLiteral("Slack"), 20 } });
    else if (session == 3)
        s = completed(QString(), { { QStringLiteral("VS Code"), 1500 }, { QStringLiteral("GitHub"), 420 } });
    std::optional<Outcome> chosen;
    // The enum's own values start the range here, so a negative number is used for no choice.
    if (outcome >= 0)
        chosen = Outcome(outcome);
    QCOMPARE(SessionText::canSave(s, name, breadcrumbs, chosen), canSave);
    // The larger share comes first. The map is sorted by key and would give "GitHub" before "VS
    // Code", so the expected order shows that the amounts, 1500 before 420, decide.
    if (canSave && session == 3)
        QCOMPARE(SessionText::nameToSave(*s, name), QStringLiteral("VS Code + GitHub"));
    // The saveable rows of this case both have "Budget" typed, once between wide spaces, so this
    // also checks that the name is trimmed before it is stored.
    if (canSave && session == 2)
        QCOMPARE(SessionText::nameToSave(*s, name), QStringLiteral("Budget"));
}

// The promise to start there next time needs three things: breadcrumbs on, an outcome other than
// done, and a next step that is not empty. If one is missing the line is a bare "Saved." A single
// space counts as a step here, since the text is not trimmed.
void TestSessionScreens::savedLine_data()
{
    QTest::addColumn<bool>("breadcrumbs");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("line");

    const QString there = QStringLiteral("Saved. Next time I'll start you there.");
    QTest::newRow("partly with a step") << true << int(Outcome::partly) << QStringLiteral("Fix it") << there;
    QTest::newRow("not really with a step") << true << int(Outcome::notReally) << QStringLiteral("a") << there;
    QTest::newRow("a space is a step") << true << int(Outcome::partly) << QStringLiteral(" ") << there;
    QTest::newRow("done with a step") << true << int(Outcome::done) << QStringLiteral("Fix it")
                                      << QStringLiteral("Saved.");
    QTest::newRow("no step") << true << int(Outcome::partly) << QString() << QStringLiteral("Saved.");
    QTest::newRow("breadcrumbs off") << false << int(Outcome::partly) << QStringLiteral("x")
                                     << QStringLiteral("Saved.");
}

void TestSessionScreens::savedLine()
{
    QFETCH(bool, breadcrumbs);
    QFETCH(int, outcome);
    QFETCH(QString, next);
    QFETCH(QString, line);
    QCOMPARE(SessionText::savedLine(breadcrumbs, Outcome(outcome), next), line);
}

// The name is looked for in three places: the application in front if its id matches, then the
// list of installed browsers, then the general "your browser". ".app" is removed wherever it
// occurs, not just at the end, so "My.app Browser.app" becomes "My Browser".
void TestSessionScreens::browserName_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("frontName");
    QTest::addColumn<QString>("name");

    QTest::newRow("the browser in front")
        << QStringLiteral("firefox") << QStringLiteral("Firefox") << QStringLiteral("Firefox");
    QTest::newRow("installed, not in front") << QStringLiteral("chromium") << QString() << QStringLiteral("Chromium");
    QTest::newRow("every .app removed") << QStringLiteral("odd") << QStringLiteral("My.app Browser.app")
                                        << QStringLiteral("My Browser");
    QTest::newRow("nothing known") << QStringLiteral("unknown") << QString() << QStringLiteral("your browser");
}

void TestSessionScreens::browserName()
{
    QFETCH(QString, appId);
    QFETCH(QString, frontName);
    QFETCH(QString, name);
    std::optional<ActivitySnapshot> front;
    if (!frontName.isEmpty()) {
        front = snapshot(frontName, {}, {}, {});
        // snapshot makes the id from the name, which would give "my.app browser.app" here. The
        // row's id has to replace it, or the front application would not match the browser asked
        // about.
        front->bundleID = appId;
    }
    // Only one browser is listed, so the names expected for "firefox" and "odd" can come from
    // nowhere but the front application.
    const QList<QPair<QString, QString>> installed { { QStringLiteral("chromium"), QStringLiteral("Chromium") } };
    QCOMPARE(SessionText::browserName(appId, front, installed), name);
    QCOMPARE(SessionText::consentText(name),
        QStringLiteral("Can I peek at ") + name + QStringLiteral("'s tab address? Domain only."));
}

void TestSessionScreens::clampedLines()
{
    const QFont font = Fonts::ui(15, QFont::DemiBold);
    const QString shortText = QStringLiteral("Fix the bug");
    // A text that fits comes back as it was, without a line break or an ellipsis added.
    QCOMPARE(ClampedLabel::clamp(shortText, font, 300, 2, Qt::ElideRight), shortText);
    // 60 words of four letters with their spaces, 299 characters after trimming, far more than two
    // lines of 300 pixels hold at this size.
    const QString longText = QStringLiteral("word ").repeated(60).trimmed();
    const QString shown = ClampedLabel::clamp(longText, font, 300, 2, Qt::ElideRight);
    QCOMPARE(shown.count(QLatin1Char('\n')), 1);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // Measured with the same font the clamp was given, and with the ellipsis included, so a line
    // that grows past the width when "…" is added would be caught.
    for (const QString &line : shown.split(QLatin1Char('\n')))
        QVERIFY(QFontMetrics(font).horizontalAdvance(line) <= 300);
    // With the ellipsis in the middle the start of the text survives, which keeps the
    // application's name readable in a long context line. The exact place of the cut depends on
    // the font and is left open.
    const QString middle = ClampedLabel::clamp(QStringLiteral("Firefox · ") + longText, font, 200, 1, Qt::ElideMiddle);
    QVERIFY(middle.startsWith(QStringLiteral("Fire")));
    QVERIFY(middle.contains(QChar(0x2026)));
}

// Words wider than a line: the lines keep the text in order, none runs past the width, and the
// last one ends in "…" when some of the text is left out.
void TestSessionScreens::clampedLongWords_data()
{
    // The cut column says whether text has to be left out, which decides both the ellipsis and how
    // the result is compared with the source.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");

    // The alphabet eight times is 208 letters, cut to 200. There is no space in it, so a clamp
    // that breaks only between words finds no place to break.
    const QString run = QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(8).left(200);
    QTest::newRow("200 characters, no space") << run << 4 << true;
    QTest::newRow("a long word among short ones")
        << (QStringLiteral("fix the ") + run + QStringLiteral(" bug today")) << 4 << true;
    // The opposite case: 60 letters are too wide for one line but fit in four, so they must be
    // broken and kept whole, not shortened.
    QTest::newRow("a long word that fits in the lines") << run.left(60) << 4 << false;
    QTest::newRow("short words, then a long one") << (QStringLiteral("check ") + run.left(50)) << 4 << false;
    QTest::newRow("a link") << QStringLiteral("https://example.org/").append(run) << 2 << true;
    QTest::newRow("short text") << QStringLiteral("Fix the bug") << 4 << false;
}

void TestSessionScreens::clampedLongWords()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    const QFont font = Fonts::ui(13);
    const int width = 220;
    // Font, width and direction of the ellipsis are the same for all rows, so the rows differ only
    // in the text and the number of lines allowed.
    const QString shown = ClampedLabel::clamp(text, font, width, lines, Qt::ElideRight);
    const QStringList rows = shown.split(QLatin1Char('\n'));
    QVERIFY2(rows.size() <= lines, qPrintable(shown));
    for (const QString &row : rows)
        QVERIFY2(QFontMetrics(font).horizontalAdvance(row) <= width, qPrintable(row));
    // None of the source texts contains an ellipsis, so one at the end can only come from the
    // clamp. The check works both ways: a cut text must have it and an uncut one must not.
    QCOMPARE(shown.endsWith(QChar(0x2026)), cut);

    // Nothing skipped: what is shown is the start of the text, whatever whitespace the breaks took.
    auto bare = [](QString t) {
        // Ellipsis and whitespace are removed from both sides before comparing, because a line
        // break may replace a space between words or fall inside a long one, where the source has
        // nothing.
        t.remove(QChar(0x2026));
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        return t;
    };
    QVERIFY2(bare(text).startsWith(bare(shown)), qPrintable(shown));
    // An uncut text must be there to its last letter. A cut one must use up its lines, which
    // catches a clamp that gives up early, for instance after "fix the" because the next word is
    // too wide.
    if (!cut)
        QCOMPARE(bare(shown), bare(text));
    else
        QCOMPARE(rows.size(), lines);
}

// --- screens

void TestSessionScreens::focusScreenFollowsTheSession()
{
    // Starts with an unnamed session that has a first step, then keeps the same view while time
    // passes, another session begins and the personality changes. The view is never rebuilt, so
    // what is read later has to come from its updates.
    Screen<FocusView> screen([](ModelRig &, AppModel &model) {
        model.startSession(QString(), 25, QStringLiteral("Open the file"), TaskKind::deep, SessionOrigin::justGo, {});
    });
    FocusView &view = *screen.view;
    QCOMPARE(view.timer()->text(), QStringLiteral("25:00"));
    QCOMPARE(view.timer()->accessibleName(), QStringLiteral("Time left 25:00"));
    // SessionText gives "Task · deep"; the capitals are added by the view, so the text rules and
    // this check differ on purpose in case only.
    QCOMPARE(view.taskLabel()->text(), QStringLiteral("TASK · DEEP"));
    QCOMPARE(view.taskLine()->fullText(), QStringLiteral("Name it when you stop."));
    // The colour is what tells the placeholder from a real task: soft ink while there is no name,
    // full ink once there is one.
    QCOMPARE(view.taskLine()->palette().color(QPalette::WindowText), Palette::inkSoft());
    QVERIFY(view.stepRow()->isVisibleTo(&view));
    QCOMPARE(view.step()->fullText(), QStringLiteral("Open the file"));
    QCOMPARE(view.watchNote()->text(), SessionText::watchNote(screen.model.activePersonality()));

    screen.rig.run(300);
    // 300 of 1500 seconds have passed, which leaves 1200, so 20 minutes, and puts the ticker at
    // 0.2.
    QCOMPARE(view.timer()->text(), QStringLiteral("20:00"));
    QCOMPARE(view.ticker()->progress(), 0.2);

    // A named session without a step: the dark task line, no step row.
    screen.model.startSession(QStringLiteral("Write the report"), 0, {}, {}, SessionOrigin::typed, {});
    // Starting a session while one runs replaces it, with no ending in between. Label, colour and
    // step row must all drop what the first session left behind.
    QCOMPARE(view.taskLabel()->text(), QStringLiteral("TASK · NO TIMER"));
    QCOMPARE(view.taskLine()->fullText(), QStringLiteral("Write the report"));
    QCOMPARE(view.taskLine()->palette().color(QPalette::WindowText), Palette::ink());
    QVERIFY(!view.stepRow()->isVisibleTo(&view));
    // The status phrase is picked with a seed kept in the session. Asking the same voice with that
    // seed gives the phrase the view must show, without fixing the wording here.
    const Voice voice { screen.model.activePersonality(), false };
    QCOMPARE(view.status()->text(), voice.focusStatus(screen.model.session()->statusSeed));

    // The personality speaks at once.
    screen.rig.settings->setPersonality(Personality::deadpan);
    QCOMPARE(view.watchNote()->text(), QStringLiteral("MONITORING.\n(POLITELY.)"));
}

void TestSessionScreens::aCostumeCoversNothingOnTheFocusScreen_data()
{
    QTest::addColumn<Occasion>("occasion");
    QTest::newRow("pumpkin") << Occasion::halloween;
    QTest::newRow("santa hat") << Occasion::christmas;
    QTest::newRow("party hat") << Occasion::anniversary;
    QTest::newRow("eyepatch") << Occasion::pirateDay;
}

// Compares rectangles instead of pixels: the eyes' place, widened by how far the costume reaches
// past it, must touch neither the note nor the ticker. Each occasion is a row, since costumes
// reach in different directions.
void TestSessionScreens::aCostumeCoversNothingOnTheFocusScreen()
{
    QFETCH(Occasion, occasion);
    Screen<FocusView> screen([occasion](ModelRig &, AppModel &model) {
        model.settings().setSurprises(true);
        model.setPreviewOccasion(occasion);
        // The preview's end lies so far ahead that the occasion holds whatever the date of the
        // test run. Surprises are switched on as well, since the costumes belong to them.
        model.setPreviewUntil(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
        model.startSession(QStringLiteral("Write the report"), 25, {}, {}, SessionOrigin::typed, {});
    });
    FocusView &view = *screen.view;
    view.adjustSize();
    // Applies the layout now. Without it the rectangles read below could still be from before the
    // last size change.
    view.layout()->activate();
    CompanionEyes *eyes = view.eyes();
    QVERIFY(eyes->costumeOverlay());
    // The eyes' rectangle is in their parent's coordinates and used as the page's. Note and ticker
    // are mapped to the page instead, so they may sit deeper in the tree.
    const QRect worn = eyes->geometry().marginsAdded(eyes->costumeReach());
    const QRect note(view.watchNote()->mapTo(&view, QPoint(0, 0)), view.watchNote()->size());
    const QRect ruler(view.ticker()->mapTo(&view, QPoint(0, 0)), view.ticker()->size());
    QVERIFY2(!worn.intersects(note), qPrintable(QString::number(worn.right()) + u' ' + QString::number(note.left())));
    QVERIFY2(!worn.intersects(ruler), qPrintable(QString::number(worn.bottom()) + u' ' + QString::number(ruler.top())));
    // Nothing reaches past the page's margin, which the ruler keeps.
    QVERIFY2(
        worn.left() >= ruler.left(), qPrintable(QString::number(worn.left()) + u' ' + QString::number(ruler.left())));

    // The same on the screen after the session.
    CompleteView done(screen.model);
    zyEnvironment(&done, screen.model);
    // This view is not shown, so its size and layout are settled by hand before its geometry is
    // read.
    done.adjustSize();
    done.layout()->activate();
    QVERIFY(done.eyes()->costumeOverlay());
    const QRect after = done.eyes()->geometry().marginsAdded(done.eyes()->costumeReach());
    const QRect minutes(done.minutesLine()->mapTo(&done, QPoint(0, 0)), done.minutesLine()->size());
    QVERIFY2(after.left() >= minutes.left(),
        qPrintable(QString::number(after.left()) + u' ' + QString::number(minutes.left())));
    // A negative top would mean that the costume is cut off by the upper edge of the view.
    QVERIFY2(after.top() >= 0, qPrintable(QString::number(after.top())));
}

void TestSessionScreens::focusScreenTicksWithoutRelayout()
{
    Screen<FocusView> screen([](ModelRig &, AppModel &model) {
        model.startSession(QStringLiteral("Write the report"), 25, {}, {}, SessionOrigin::typed, {});
    });
    // A window that is not yet exposed gets no paint events, and the check for repaints below
    // would wait in vain.
    QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
    screen.rig.run(1);
    // What the show and the first second asked for is done before counting, however little of
    // the wait a busy machine gave the event loop.
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents();
    screen.view->repaint();
    QCoreApplication::sendPostedEvents();

    // Made only after the screen has settled, so both counters start from nothing and hold just
    // what the next second causes.
    SessionScreenWork work(*screen.view);
    screen.rig.run(1);
    // A new second repaints the timer and the ticker; nothing asks for a new layout.
    QTRY_VERIFY(work.painted.contains("TickingText"));
    // Gives late layout requests time to arrive. Checking for zero right after the first repaint
    // could pass too early.
    QTest::qWait(20);
    QCOMPARE(work.layouts, 0);
    // Buttons and the status pill show nothing that changes with the second. If they paint too,
    // the update has spread from the timer to its surroundings.
    QVERIFY(!work.painted.contains("SoftButton"));
    QVERIFY(!work.painted.contains("StatusPill"));

    // Hidden, the screen does no work at all.
    screen.view->hide();
    // A second watcher, because the first has already collected repaints and would not be empty.
    SessionScreenWork hidden(*screen.view);
    screen.rig.run(3);
    QTest::qWait(20);
    QCOMPARE(hidden.layouts, 0);
    QVERIFY(hidden.painted.isEmpty());
    screen.view->show();
    // Three seconds passed while the view was hidden and did nothing, so its text is behind by
    // then. Showing it has to bring the timer up to the model at once, not with the next tick.
    QCOMPARE(screen.view->timer()->text(), screen.model.timerText());
}

// Ending early leads to the completion screen only if there is something to wrap up: a missing
// name, or breadcrumbs to leave. A named session without breadcrumbs goes straight to idle, and a
// break goes to rest in either case shown here.
void TestSessionScreens::focusScreenWaysOut_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<bool>("breadcrumbs");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("phase");

    QTest::newRow("end a named session") << QStringLiteral("Write") << false << QStringLiteral("End session")
                                         << int(Phase::idle);
    QTest::newRow("end an unnamed session")
        << QString() << false << QStringLiteral("End session") << int(Phase::complete);
    QTest::newRow("end with breadcrumbs")
        << QStringLiteral("Write") << true << QStringLiteral("End session") << int(Phase::complete);
    QTest::newRow("take a break") << QStringLiteral("Write") << false << QStringLiteral("Take a break")
                                  << int(Phase::rest);
}

void TestSessionScreens::focusScreenWaysOut()
{
    QFETCH(QString, task);
    QFETCH(bool, breadcrumbs);
    QFETCH(QString, button);
    QFETCH(int, phase);
    Screen<FocusView> screen([&](ModelRig &rig, AppModel &model) {
        rig.settings->setStoredBreadcrumbs(breadcrumbs);
        // The origin follows the task: an empty one is started as justGo, a named one as typed.
        model.startSession(task, 25, {}, {}, task.isEmpty() ? SessionOrigin::justGo : SessionOrigin::typed, {});
    });
    screen.rig.run(90);
    screen.button(button)->click();
    QCOMPARE(int(screen.model.phase()), phase);
    if (phase == int(Phase::complete)) {
        QVERIFY(screen.model.lastCompleted()->endedEarly);
        // 90 seconds make one whole minute. The summary holds the time spent, not the 25 minutes
        // planned.
        QCOMPARE(screen.model.lastCompleted()->minutes, 1);
    }
}

// The view already stands when notes and context arrive, one after another, so each check also
// proves that the view follows that change of the model.
void TestSessionScreens::focusScreenNotesAndContext()
{
    Screen<FocusView> screen([](ModelRig &, AppModel &model) {
        model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    });
    FocusView &view = *screen.view;
    QVERIFY(!view.note()->isVisibleTo(&view));
    QVERIFY(!view.contextLine()->isVisibleTo(&view));

    AllowedWindow window;
    window.label = QStringLiteral("YouTube");
    window.end = 545;
    screen.model.setAllowedNow(window);
    QVERIFY(view.note()->isVisibleTo(&view));
    QCOMPARE(view.note()->text(), QStringLiteral("YouTube is allowed until 9:05."));
    QCOMPARE(view.note()->symbol(), QStringLiteral("checkmark.seal"));

    CalendarBlock meeting;
    // Tags in the title on purpose: a label that took the text as rich text would show it in bold
    // and lose them.
    meeting.title = QStringLiteral("<b>Standup</b>");
    meeting.end = QDateTime(QDate(2026, 3, 9), QTime(10, 15));
    screen.model.setInMeeting(meeting);
    // The allowed window is still set; the meeting simply outranks it. That is why the window's
    // text can return below without being set again.
    QVERIFY(view.note()->text().startsWith(QStringLiteral("“<b>Standup</b>” until ")));
    QCOMPARE(view.note()->symbol(), QStringLiteral("person.2"));
    // Titles are never markup.
    for (QLabel *label : view.findChildren<QLabel *>())
        QVERIFY(label->textFormat() == Qt::PlainText || label->text().isEmpty() || !label->pixmap().isNull());
    // Without pausing, the meeting no longer claims the place although it still runs, and the note
    // falls back to the window that ends at minute 545.
    screen.rig.settings->setCalendarPausesMeetings(false);
    QCOMPARE(view.note()->text(), QStringLiteral("YouTube is allowed until 9:05."));

    screen.model.setContext(
        snapshot(QStringLiteral("Firefox"), QStringLiteral("github.com"), {}, QStringLiteral("PRs")));
    QVERIFY(view.contextLine()->isVisibleTo(&view));
    // The title "PRs" was given as well; with a known site it must not appear.
    QCOMPARE(view.contextLine()->fullText(), QStringLiteral("GitHub"));
}

// Follows a consent question through its life: no row, then a row once a browser is named, then no
// row again after the answer, which has to be found in the settings.
void TestSessionScreens::consentRowAsksAndGoesAway()
{
    Screen<FocusView> screen([](ModelRig &, AppModel &model) {
        model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    });
    FocusView &view = *screen.view;
    QVERIFY(!view.consentRow());

    ActivitySnapshot front = snapshot(QStringLiteral("Chromium.app"), {}, {}, {});
    // The id made by snapshot would be "chromium.app". It has to equal the id the model asks about
    // below, or the name could not be taken from the front application.
    front.bundleID = QStringLiteral("chromium");
    screen.model.setContext(front);
    screen.model.setBrowserNeedingConsent(QStringLiteral("chromium"));
    QVERIFY(view.consentRow());
    QVERIFY(view.consentRow()->isVisibleTo(&view));
    QCOMPARE(view.consentRow()->text(), QStringLiteral("Can I peek at Chromium's tab address? Domain only."));

    view.consentRow()->allowButton()->click();
    // The answer is Zy's own and kept; the row goes once the model has it.
    QTRY_VERIFY(!screen.model.browserNeedingConsent());
    QVERIFY(!view.consentRow());
    // A new object on the same settings, so the answer is read from what was stored and not from
    // the memory of the view or the model. An empty optional would mean that nothing was kept.
    BrowserConsent consent(*screen.rig.settings);
    QCOMPARE(consent.remembered(QStringLiteral("chromium")), std::optional<qint32>(0));
}

void TestSessionScreens::suspiciousAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("back to work") << QStringLiteral("Get back to it");
    QTest::newRow("it is work") << QStringLiteral("It is work");
    // Not a title but a mark for the test: this row presses Return on the view instead of clicking
    // a button.
    QTest::newRow("return key") << QStringLiteral("\n");
}

void TestSessionScreens::suspiciousAnswers()
{
    QFETCH(QString, answer);
    // The context is set before the drift level, so that the model has a label for the application
    // when the view writes its body text. The deadpan personality fixes the button titles that the
    // rows look up.
    Screen<SuspiciousView> screen([](ModelRig &rig, AppModel &model) {
        rig.settings->setPersonality(Personality::deadpan);
        model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
        model.setContext(snapshot(QStringLiteral("Slack"), {}, {}, {}));
        model.setDriftLevel(DriftLevel::suspicious);
    });
    SuspiciousView &view = *screen.view;
    QCOMPARE(view.headline()->lines(), QStringList { QStringLiteral("HMM.") });
    QCOMPARE(view.claimButton()->text(), QStringLiteral("It is work"));
    // The eyes must be annoyed only while the model's mood is suspicious; another mood keeps its
    // own face, so the check then has nothing to compare.
    QVERIFY(view.eyes()->mood() == Mood::annoyed || screen.model.mood() != Mood::suspicious);
    const Voice voice { Personality::deadpan, false };
    // The drift has only just begun. A streak of 0 seconds is read as 1, and the body must say the
    // same.
    QCOMPARE(view.body()->text(), voice.suspiciousBody(screen.model.currentLabel(), 1));
    // The eyes tuck 6 up under the headline's line.
    view.resize(view.sizeHint());
    view.layout()->activate();
    const QFontMetricsF face(Fonts::headline(104));
    // The expected top is the headline's top plus its line height rounded up, less 6. With a
    // height of 120.4, for example, the eyes would start 121 - 6 = 115 below the headline's top.
    // Measured with the headline's own font, so it follows the font on the machine.
    QCOMPARE(view.eyes()->geometry().top(),
        view.headline()->geometry().top() + int(std::ceil(face.ascent() + face.descent())) - 6);

    // The key goes to the view, not to a button, so this tests the screen's main action, which
    // must end in the same state as "Get back to it".
    if (answer == QLatin1String("\n"))
        QTest::keyClick(&view, Qt::Key_Return);
    else
        screen.button(answer)->click();
    // All three answers lead back to a focused session; none ends it. They differ only in what the
    // session learns, which is checked next.
    QVERIFY(screen.model.driftLevel() == DriftLevel::focused);
    QVERIFY(screen.model.phase() == Phase::focus);
    // Claiming it is work also allows the application for the rest of this session, under its id
    // with "app:" in front, so the same place does not raise suspicion again.
    if (answer == QLatin1String("It is work"))
        QVERIFY(screen.model.session()->allowed.contains(QStringLiteral("app:slack")));
}

void TestSessionScreens::breakClockAndWaysOut()
{
    Screen<BreakView> screen([](ModelRig &, AppModel &model) { model.startBreak(); });
    BreakView &view = *screen.view;
    // A break starts with 600 seconds on the clock.
    QCOMPARE(view.clock()->text(), QStringLiteral("10:00"));
    screen.rig.run(1);
    QCOMPARE(view.clock()->text(), QStringLiteral("09:59"));
    // 5.5 seconds past the end reads five seconds over.
    screen.rig.clock.advance(599 + 5.5);
    // Moving the clock alone tells nobody. After 1 second 599 were left, so the time is now 5.5
    // seconds past the end, and the tick makes the view read it.
    screen.model.tick();
    QCOMPARE(view.clock()->text(), QStringLiteral("+00:05"));

    screen.button(QStringLiteral("+5 min"))->click();
    // Five minutes counted from now. Added to the end that has already passed, they would leave
    // only 300 - 5.5 = 294.5 seconds.
    QCOMPARE(view.clock()->text(), QStringLiteral("05:00"));

    screen.button(QStringLiteral("Done for now"))->click();
    QVERIFY(screen.model.phase() == Phase::idle);
    // Leaving the break must also clear it from the model; a phase of idle with a break still
    // stored would be inconsistent.
    QVERIFY(!screen.model.rest());
}

void TestSessionScreens::breakCoachAndJar()
{
    Screen<BreakView> screen([](ModelRig &rig, AppModel &model) {
        rig.settings->setStoredBreakCoach(true);
        model.startBreak();
    });
    BreakView &view = *screen.view;
    QVERIFY(view.coach()->isVisibleTo(&view));
    QVERIFY(!view.jar()->isVisibleTo(&view));
    const QString first = view.suggestion()->text();
    QCOMPARE(first, screen.model.breakSuggestion());
    QStringList seen { first };
    // Seven clicks after the first suggestion give eight entries. The last equals the first and
    // seven are different, so the suggestions go round in a circle of seven without repeating one
    // early.
    for (int i = 0; i < 7; ++i) {
        screen.button(QStringLiteral("Another"))->click();
        seen << view.suggestion()->text();
    }
    QCOMPARE(seen.last(), first);
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 7);

    // Takes a copy, changes the time away and sets the whole break again, so the change passes
    // through the model's setter and the view can follow it.
    BreakSession rest = *screen.model.rest();
    rest.awaySeconds = 130;
    screen.model.setRest(rest);
    QVERIFY(view.verdict()->isVisibleTo(&view));
    QCOMPARE(view.verdict()->text(), QStringLiteral("Proper break. Away from the screen. Nice."));

    // The coach is switched off in the middle of the break, so the view must follow the setting
    // and not just read it when the break starts.
    screen.rig.settings->setStoredBreakCoach(false);
    QVERIFY(!view.coach()->isVisibleTo(&view));

    // The jar: counted and opened by hand, or opened by itself with jar time on.
    screen.model.jar().add(QStringLiteral("call the bank"));
    // The first thing put in the jar makes the group appear, but the list in it stays closed until
    // it is asked for.
    QVERIFY(view.jar()->isVisibleTo(&view));
    QCOMPARE(view.jarToggle()->text(), QStringLiteral("Later · 1 thing"));
    QVERIFY(!view.jarListOpen());
    view.jarToggle()->click();
    QVERIFY(view.jarListOpen());
    QCOMPARE(view.jarToggle()->symbol(), QStringLiteral("chevron.up"));

    screen.rig.settings->setStoredJarAtBreak(true);
    // The list is open from before, so this click closes it. With jar time on, a close by hand
    // must still hold while the view stays up.
    view.jarToggle()->click();
    QVERIFY(!view.jarListOpen());
    QCOMPARE(view.jarToggle()->text(), QStringLiteral("Jar time · deal with 1 thing now"));
    // Opening by itself happens when the view is shown, so hiding and showing it stands for coming
    // to the break anew.
    view.hide();
    view.show();
    QVERIFY(view.jarListOpen());
}

void TestSessionScreens::breakJarListFades()
{
    Screen<BreakView> screen([](ModelRig &, AppModel &model) {
        model.jar().add(QStringLiteral("call the bank"));
        model.startBreak();
    });
    BreakView &view = *screen.view;
    QCOMPARE(view.jarToggle()->symbolPoints(), 9.0);
    // Shows the shape of the curve: a linear one would be at 0.2 here, while one that eases out
    // has already gone past 0.3.
    QCOMPARE(BreakView::listFadeCurve().valueForProgress(0.2) > 0.3, true);

    // Opening fades the list in over 0.2 s, easing out.
    view.jarToggle()->click();
    QVERIFY(view.jarList()->isVisibleTo(&view));
    QCOMPARE(view.listFade()->state(), QAbstractAnimation::Running);
    QCOMPARE(view.listFade()->duration(), 200);
    QCOMPARE(view.listFade()->easingCurve(), BreakView::listFadeCurve());
    QCOMPARE(view.listFade()->endValue().toReal(), 1.0);
    QTRY_COMPARE(view.listFade()->state(), QAbstractAnimation::Stopped);
    // At full opacity the effect is switched off, so the finished list is painted directly and not
    // through an effect that changes nothing.
    QVERIFY(!view.jarList()->graphicsEffect()->isEnabled());

    // Closing keeps it up while it fades out, then takes it away.
    view.jarToggle()->click();
    // Closed counts from the click, and the arrow turns at once; only the widget stays visible
    // until the fade is over. Code that asks whether the list is open must therefore not go by its
    // visibility.
    QVERIFY(!view.jarListOpen());
    QCOMPARE(view.jarToggle()->symbol(), QStringLiteral("chevron.down"));
    QVERIFY(view.jarList()->isVisibleTo(&view));
    QCOMPARE(view.listFade()->endValue().toReal(), 0.0);
    // A tick refreshes the screen in the middle of the fade. That refresh must not hide the list
    // early just because it already counts as closed.
    screen.model.tick();
    QVERIFY(view.jarList()->isVisibleTo(&view));
    QTRY_VERIFY(!view.jarList()->isVisibleTo(&view));

    // Reopened halfway through a close, it fades back in from where it was.
    view.jarToggle()->click();
    QTRY_COMPARE(view.listFade()->state(), QAbstractAnimation::Stopped);
    view.jarToggle()->click();
    // Paused first, so that real time cannot finish the fade before the next click. The animation
    // is then put at half its 200 ms.
    view.listFade()->pause();
    view.listFade()->setCurrentTime(BreakView::listFadeMs / 2);
    view.jarToggle()->click();
    QVERIFY(view.jarListOpen());
    // A start above zero shows that the new fade picks up the opacity the list had. From zero it
    // would blink out before coming back.
    QVERIFY(view.listFade()->startValue().toReal() > 0.0);
    QTRY_COMPARE(view.listFade()->state(), QAbstractAnimation::Stopped);
    QVERIFY(view.jarList()->isVisibleTo(&view));

    // With motion reduced the list comes and goes at once.
    screen.model.setReduceMotion(true);
    // This closes the open list. With motion reduced it must be gone on return from the click,
    // with no animation left running.
    view.jarToggle()->click();
    QVERIFY(!view.jarList()->isVisibleTo(&view));
    QCOMPARE(view.listFade()->state(), QAbstractAnimation::Stopped);
}

void TestSessionScreens::imBackReturnsToTheLastTask()
{
    Screen<BreakView> screen([](ModelRig &, AppModel &model) {
        model.startSession(QStringLiteral("Write the report"), 40, {}, {}, SessionOrigin::typed, {});
        model.startBreak();
    });
    // Return on the view is the main button of the break. The new session takes over both the name
    // and the 40 minutes of the one before, though nothing was typed again.
    QTest::keyClick(screen.view.get(), Qt::Key_Return);
    QVERIFY(screen.model.phase() == Phase::focus);
    QCOMPARE(screen.model.session()->task, QStringLiteral("Write the report"));
    QCOMPARE(screen.model.session()->minutes, 40);

    // Without a named task it is the start screen.
    screen.model.startSession(QString(), 0, {}, {}, SessionOrigin::justGo, {});
    // The session before this break has no name, so there is nothing to start again, even though
    // an earlier one had a name.
    screen.model.startBreak();
    screen.button(QStringLiteral("I'M BACK"))->click();
    QVERIFY(screen.model.phase() == Phase::idle);
}

void TestSessionScreens::completionScreenOfAStoppedSession()
{
    // An open session without a name, ended after three seconds: the smallest summary there is.
    // The form has to appear because the name is missing.
    Screen<CompleteView> screen([](ModelRig &rig, AppModel &model) {
        model.startSession(QString(), 0, {}, {}, SessionOrigin::justGo, {});
        rig.run(3);
        model.endSession(true);
    });
    CompleteView &view = *screen.view;
    QCOMPARE(view.pill()->text(), QStringLiteral("Stopped"));
    QCOMPARE(view.headline()->lines(), QStringList { QStringLiteral("STOP.") });
    // Three seconds: no whole minute, on the count as on the focused time.
    QCOMPARE(view.minutesLine()->text(), QStringLiteral("0 minutes on something."));
    QCOMPARE(view.numbersLine()->text(), QStringLiteral("Focused 0m · Caught 0×"));
    QVERIFY(view.wrapUp() && view.wrapUp()->isVisibleTo(&view));
    // An unnamed session has nothing to repeat.
    QVERIFY(!view.nextButton()->isVisibleTo(&view));
    QVERIFY(view.finishButton()->isVisibleTo(&view));

    // No summary at all: done, no group, another round back to idle.
    screen.model.setLastCompleted(std::nullopt);
    // The summary is taken away while the view stands, so pill, lines and form must be cleared.
    // Compare nextSlot_data: no summary offers another round, an unnamed one does not.
    QCOMPARE(view.pill()->text(), QStringLiteral("Done"));
    QVERIFY(!view.minutesLine()->isVisibleTo(&view));
    QVERIFY(!view.wrapUp());
    QCOMPARE(view.nextButton()->text(), QStringLiteral("Another round"));
    view.nextButton()->click();
    // There is no task to repeat without a summary, so another round leads to the idle screen and
    // not into a session.
    QVERIFY(screen.model.phase() == Phase::idle);
}

// Breadcrumbs are off, so the form asks for the name alone and shows no outcome chips. Save begins
// disabled, because nothing is typed and the session has no contexts to make a name from.
void TestSessionScreens::wrapUpNamesTheSession()
{
    Screen<CompleteView> screen([](ModelRig &rig, AppModel &model) {
        model.startSession(QString(), 25, {}, {}, SessionOrigin::justGo, {});
        rig.run(120);
        model.endSession(true);
    });
    CompleteView &view = *screen.view;
    WrapUpForm *form = view.wrapUp();
    QVERIFY(form);
    QVERIFY(form->nameField()->isVisibleTo(form));
    QVERIFY(!form->chip(Outcome::done)->isVisibleTo(form));
    QVERIFY(!form->saveButton()->isEnabled());

    // Spaces are no name; Return with nothing acceptable does nothing.
    QTest::keyClicks(form->nameField(), QStringLiteral("   "));
    QVERIFY(!form->saveButton()->isEnabled());
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    // All three are checked because Return could go wrong in different ways: save an empty name,
    // mark the form as saved, or reach the screen's main button and start a break.
    QVERIFY(screen.model.lastCompleted()->task.isEmpty());
    QVERIFY(!screen.model.wrapUpSaved());
    QVERIFY(screen.model.phase() == Phase::complete);

    // Set directly, because a tab sent as a key could move the focus instead of entering the
    // field. The spaces and the tab around the name must be gone in what is stored.
    form->nameField()->setText(QStringLiteral("  Budget bug\t"));
    QVERIFY(form->saveButton()->isEnabled());
    // Return in the field saves the form and does not take a break.
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    QCOMPARE(screen.model.lastCompleted()->task, QStringLiteral("Budget bug"));
    // Naming the session afterwards also puts the name first among the recent tasks, as if it had
    // been given at the start.
    QCOMPARE(screen.model.history().file().recentTasks.value(0), QStringLiteral("Budget bug"));
    QVERIFY(screen.model.phase() == Phase::complete);
    // Named now, with breadcrumbs and the plan off, the form goes and another round is offered.
    QCoreApplication::processEvents();
    // The form is asked for again here; the pointer taken earlier must not be used from this point
    // on, since the form it meant is gone.
    QVERIFY(!view.wrapUp());
    // The 120 seconds run in the setup are two whole minutes, and the name just saved has replaced
    // "something".
    QCOMPARE(view.minutesLine()->text(), QStringLiteral("2 minutes on “Budget bug”."));
    QCOMPARE(view.nextButton()->text(), QStringLiteral("Another round"));
}

void TestSessionScreens::wrapUpNameKeepsToTheTaskLimit()
{
    Screen<CompleteView> screen([](ModelRig &rig, AppModel &model) {
        model.startSession(QString(), 25, {}, {}, SessionOrigin::justGo, {});
        rig.run(120);
        model.endSession(true);
    });
    WrapUpForm *form = screen.view->wrapUp();
    QVERIFY(form);
    QVERIFY(!form->nameLimitLine()->isVisibleTo(form));
    form->nameField()->setFocus();
    // Typed key by key, three more than allowed, because the limit line answers to typing that is
    // refused. The field keeps the first taskLimit characters.
    QTest::keyClicks(form->nameField(), QString(StartText::taskLimit + 3, QLatin1Char('n')));
    QCOMPARE(form->nameField()->text().size(), StartText::taskLimit);
    QVERIFY(form->nameLimitLine()->isVisibleTo(form));
    QCOMPARE(form->nameLimitLine()->text(), StartText::taskLimitLine());
    // One character less makes room again, so the hint has to go at once.
    QTest::keyClick(form->nameField(), Qt::Key_Backspace);
    QVERIFY(!form->nameLimitLine()->isVisibleTo(form));
}

// A named session with breadcrumbs on: the form leaves out the name and asks for the outcome and
// the next step.
void TestSessionScreens::wrapUpLeavesABreadcrumb()
{
    Screen<CompleteView> screen([](ModelRig &rig, AppModel &model) {
        rig.settings->setStoredBreadcrumbs(true);
        model.startSession(QStringLiteral("Fix the budget"), 25, {}, {}, SessionOrigin::typed, {});
        rig.run(60);
        model.endSession(true);
    });
    WrapUpForm *form = screen.view->wrapUp();
    QVERIFY(form);
    QVERIFY(!form->nameField()->isVisibleTo(form));
    QVERIFY(form->nextField()->isVisibleTo(form));
    form->nextField()->setText(QStringLiteral("Check March"));
    // The next step alone is not enough to save; the outcome is the part that must be given.
    QVERIFY(!form->saveButton()->isEnabled());
    form->chip(Outcome::partly)->click();
    QVERIFY(form->chip(Outcome::partly)->isChecked());
    // Clicking the chosen chip keeps it chosen.
    form->chip(Outcome::partly)->click();
    QVERIFY(form->chip(Outcome::partly)->isChecked());
    QVERIFY(!form->chip(Outcome::done)->isChecked());
    form->saveButton()->click();

    QVERIFY(screen.model.wrapUpSaved());
    const QList<Breadcrumb> crumbs = screen.model.plan().file().crumbs;
    // Checked before last() is called, which is not allowed on an empty list.
    QVERIFY(!crumbs.isEmpty());
    QCOMPARE(crumbs.last().task, QStringLiteral("Fix the budget"));
    QVERIFY(crumbs.last().outcome == Outcome::partly);
    QCOMPARE(crumbs.last().next, std::optional<QString>(QStringLiteral("Check March")));
    QVERIFY(form->savedLabel()->isVisibleTo(form));
    QCOMPARE(form->savedLabel()->text(), QStringLiteral("Saved. Next time I'll start you there."));
    QVERIFY(!form->saveButton()->isVisibleTo(form));

    // The next session's summary brings the form back, empty.
    screen.view->finishButton()->click();
    screen.model.startSession(QStringLiteral("Again"), 25, {}, {}, SessionOrigin::typed, {});
    screen.rig.run(60);
    screen.model.endSession(true);
    // Fetched again, since the form belongs to the summary on show and that has changed. A choice
    // or text left from the last session would otherwise be saved with this one.
    form = screen.view->wrapUp();
    QVERIFY(form);
    QVERIFY(!form->savedLabel()->isVisibleTo(form));
    QVERIFY(form->nextField()->text().isEmpty());
    QVERIFY(!form->outcome());
}

void TestSessionScreens::wrapUpCompactNextStep()
{
    // The form is built directly in its compact kind, without the screen around it. The session
    // must have ended first, as the form takes the last summary from the model.
    ModelRig rig;
    AppModel &model = rig.build();
    rig.settings->setStoredBreadcrumbs(true);
    model.startSession(QStringLiteral("Fix"), 25, {}, {}, SessionOrigin::typed, {});
    rig.run(60);
    model.endSession(true);
    WrapUpForm form(model, true);
    form.show();
    // The compact form saves room by showing the next step only after an outcome that leaves
    // something to do, while the full form in wrapUpLeavesABreadcrumb has it from the start.
    QVERIFY(!form.nextField()->isVisibleTo(&form));
    form.chip(Outcome::notReally)->click();
    QVERIFY(form.nextField()->isVisibleTo(&form));
    form.nextField()->setText(QStringLiteral("Ask Sam"));
    form.chip(Outcome::done)->click();
    QVERIFY(!form.nextField()->isVisibleTo(&form));
    form.save();
    // What was typed before "Done" still goes with the breadcrumb.
    QCOMPARE(model.plan().file().crumbs.last().next, std::optional<QString>(QStringLiteral("Ask Sam")));
    // The outcome decides the line: with done nothing is promised, even though a step was saved
    // with the breadcrumb.
    QCOMPARE(form.savedLabel()->text(), QStringLiteral("Saved."));
}

// Both kinds of form with each outcome. Only the outcome decides about the caret: partly and not
// really lead to the next step, done leaves the focus alone.
void TestSessionScreens::wrapUpCaretGoesToTheNextStep_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("caret");
    QTest::newRow("full, partly") << false << Outcome::partly << true;
    QTest::newRow("full, not really") << false << Outcome::notReally << true;
    QTest::newRow("full, done") << false << Outcome::done << false;
    QTest::newRow("compact, partly") << true << Outcome::partly << true;
    QTest::newRow("compact, not really") << true << Outcome::notReally << true;
    QTest::newRow("compact, done") << true << Outcome::done << false;
}

void TestSessionScreens::wrapUpCaretGoesToTheNextStep()
{
    QFETCH(bool, compact);
    QFETCH(Outcome, outcome);
    QFETCH(bool, caret);
    ModelRig rig;
    AppModel &model = rig.build();
    rig.settings->setStoredBreadcrumbs(true);
    model.startSession(QStringLiteral("Fix"), 25, {}, {}, SessionOrigin::typed, {});
    rig.run(60);
    model.endSession(true);
    WrapUpForm form(model, compact);
    form.show();
    // hasFocus is true only in the active window, so without this wait the rows that expect the
    // caret would fail whatever the form does.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The field must not have the focus beforehand, or the rows that expect it would pass without
    // the chip having done anything.
    QVERIFY(!form.nextField()->hasFocus());

    // Something left to do: the next step is what comes to be typed.
    form.chip(outcome)->click();
    QCOMPARE(form.nextField()->hasFocus(), caret);
}

// Saved from the keyboard, the form's Save goes away and the keyboard goes on as Tab would, not
// round to the top of the screen: to the saved line where it shows (said whole, not cut short by
// the button after it), else to the button under the form.
void TestSessionScreens::wrapUpSavedHandsTheKeyboardOn_data()
{
    // Two choices make four cases: whether breadcrumbs are on decides which field and which
    // follow-up there is, and fromTheField decides between Return in the field and Space on Save.
    QTest::addColumn<bool>("breadcrumbs");
    QTest::addColumn<bool>("fromTheField");
    QTest::newRow("named by Save") << false << false;
    QTest::newRow("named by Return") << false << true;
    QTest::newRow("breadcrumb by Save") << true << false;
    QTest::newRow("breadcrumb by Return") << true << true;
}

void TestSessionScreens::wrapUpSavedHandsTheKeyboardOn()
{
    QFETCH(bool, breadcrumbs);
    QFETCH(bool, fromTheField);
    Screen<CompleteView> screen([breadcrumbs](ModelRig &rig, AppModel &model) {
        rig.settings->setStoredBreadcrumbs(breadcrumbs);
        // With breadcrumbs the session has a name and the form stays to show its saved line;
        // without them it is unnamed, and the form goes away once the name is given. These are the
        // two places the keyboard can end up.
        model.startSession(breadcrumbs ? QStringLiteral("Fix the budget") : QString(), 25, {}, {},
            breadcrumbs ? SessionOrigin::typed : SessionOrigin::justGo, {});
        rig.run(120);
        model.endSession(true);
    });
    screen.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.view.get()));
    WrapUpForm *form = screen.view->wrapUp();
    QVERIFY(form);
    QLineEdit *field = breadcrumbs ? form->nextField() : form->nameField();
    // Save stays disabled without an outcome, so it has to be chosen before the field is filled
    // and saved.
    if (breadcrumbs)
        form->chip(Outcome::partly)->click();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Check March"));
    if (fromTheField) {
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        form->saveButton()->setFocus();
        QVERIFY(form->saveButton()->hasFocus());
        QTest::keyClick(form->saveButton(), Qt::Key_Space);
    }
    // Saved shows in one of two ways: the form stays and the model is marked, or the form has
    // gone.
    QVERIFY(screen.model.wrapUpSaved() || !screen.view->wrapUp());
    // Null here would mean that the focus was lost together with the hidden Save button.
    QWidget *keyboard = QApplication::focusWidget();
    QVERIFY(keyboard);
    if (breadcrumbs) {
        QCOMPARE(keyboard, screen.view->wrapUp()->savedStop());
        QVERIFY(keyboard->isVisible());
        // A Tab from the saved line must go on to the next button, which shows that the line sits
        // in its proper place in the tab order.
        QTest::keyClick(keyboard, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen.view->breakButton());
    } else {
        QCOMPARE(keyboard, screen.view->breakButton());
    }
}

// Tests the plan button by itself: breadcrumbs are off and the session has its name from the plan
// item, so marking the item is the only thing the form has to offer.
void TestSessionScreens::wrapUpPlanButton()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.settings->setStoredDailyPlan(true);
    model.plan().add(QStringLiteral("Budget"), 0, std::nullopt);
    const PlanItem item = model.plan().todayOpen().first();
    model.startSession(item.text, 25, {}, {}, SessionOrigin::plan, item.id);
    // A named session reaches the completion screen by running out.
    rig.run(25 * 60 + 1);
    QVERIFY(model.lastCompleted());
    // The link to the plan item has to survive from the session into its summary, since the form
    // knows the item only from there.
    QVERIFY(model.lastCompleted()->planItemID);
    QVERIFY(WrapUpForm::needed(*model.lastCompleted(), *rig.settings));

    WrapUpForm form(model, false);
    form.show();
    QVERIFY(form.planButton()->isVisibleTo(&form));
    QCOMPARE(form.planButton()->text(), QStringLiteral("Mark “Budget” done"));
    // With no name or outcome to give, there is nothing for Save to do, so it is left out and not
    // just disabled.
    QVERIFY(!form.saveButton()->isVisibleTo(&form));
    form.planButton()->click();
    // Read back by id from the plan itself, so the click must have changed the stored item and not
    // only the form.
    QVERIFY(model.plan().item(item.id)->done);
    QCOMPARE(form.savedLabel()->text(), QStringLiteral("Saved."));
    QVERIFY(form.savedLabel()->isVisibleTo(&form));
}

void TestSessionScreens::completionNextAndFinish()
{
    Screen<CompleteView> screen([](ModelRig &rig, AppModel &model) {
        rig.settings->setStoredDailyPlan(true);
        model.plan().add(QStringLiteral("A"), 0, std::nullopt);
        // Forty times five characters make 200, much wider than a button in a view of 340, so the
        // title has to be shortened.
        model.plan().add(QStringLiteral("B ") + QStringLiteral("long ").repeated(40), 0, std::nullopt);
        const PlanItem a = model.plan().todayOpen().first();
        model.startSession(a.text, 25, {}, {}, SessionOrigin::plan, a.id);
        // One second more than the 1500 planned, so the session runs out by itself and the
        // completion screen follows without an early end.
        rig.run(25 * 60 + 1);
    });
    CompleteView &view = *screen.view;
    QVERIFY(screen.model.phase() == Phase::complete);
    // The next open item other than the one worked on, kept to one line.
    QVERIFY(view.nextButton()->text().startsWith(QStringLiteral("Next: B")));
    QVERIFY(view.nextButton()->text().endsWith(QChar(0x2026)));
    QVERIFY(!button(view, QStringLiteral("Another round")));
    QVERIFY(view.nextButton()->width() <= view.width());
    view.nextButton()->click();
    QVERIFY(screen.model.phase() == Phase::idle);
    // The click only puts the next item in the draft and goes to idle; the session is not started
    // yet.
    QVERIFY(screen.model.draftTask().startsWith(QStringLiteral("B ")));
    QVERIFY(screen.rig.statusItem.refreshes > 0);

    // "TAKE A BREAK" is also the Return key.
    screen.model.setPhase(Phase::complete);
    QTest::keyClick(&view, Qt::Key_Return);
    QVERIFY(screen.model.phase() == Phase::rest);
}

namespace {

// A screen of the main road with the model it stands on: the completion screen of a named
// session with breadcrumbs on, the break, or the suspicious screen.
struct RoadScreen
{
    // Brings up one of three screens by name; a name other than "complete" or "break" gives the
    // suspicious one. The steps are the same each time, so two screens made with the same name
    // begin in the same state and can be compared. The deadpan personality fixes the titles the
    // rows look for, such as "It is work".
    explicit RoadScreen(const QString &name)
        : model(rig.build())
    {
        rig.link();
        rig.settings->setPersonality(Personality::deadpan);
        model.settings().setStoredBreadcrumbs(true);
        model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
        if (name == u"complete") {
            // 120 seconds, then ended by hand. With breadcrumbs on, the form with its chips and
            // Save is there although the session has a name.
            rig.run(120);
            model.endSession(true);
            view = std::make_unique<CompleteView>(model);
        } else if (name == u"break") {
            model.startBreak();
            view = std::make_unique<BreakView>(model);
        } else {
            model.setContext(snapshot(QStringLiteral("Slack"), {}, {}, {}));
            model.setDriftLevel(DriftLevel::suspicious);
            view = std::make_unique<SuspiciousView>(model);
        }
        view->setFixedWidth(340);
        view->adjustSize();
        view->show();
    }
    // As in Screen, the view goes before the model it refers to.
    ~RoadScreen() { view.reset(); }

    // What an answer can change, in words.
    QString state() const
    {
        // Builds one line to compare, such as phase, drift level and "unsaved" with bars between
        // them. Comparing text lets a failing test show which part differs.
        QStringList parts { toString(model.phase()), QString::number(int(model.driftLevel())),
            model.wrapUpSaved() ? QStringLiteral("saved") : QStringLiteral("unsaved") };
        if (model.session()) {
            QStringList allowed(model.session()->allowed.values());
            // Sorted, so that two screens with the same allowed places give the same text whatever
            // order the container hands them out in.
            allowed.sort();
            parts << model.session()->task << allowed.join(u',');
        }
        // Read from the form on the view, because a chosen chip is not in the model before it is
        // saved. Without this part a key that picked a chip by mistake would go unnoticed.
        if (auto *complete = qobject_cast<CompleteView *>(view.get()); complete && complete->wrapUp()) {
            const std::optional<Outcome> outcome = complete->wrapUp()->outcome();
            parts << (outcome ? toString(*outcome) : QStringLiteral("no outcome"));
        }
        return parts.join(u" | ");
    }

    // Declared before model for the same reason as in Screen: the reference is initialized from
    // it.
    ModelRig rig;
    AppModel &model;
    std::unique_ptr<QWidget> view;
};

} // namespace

void TestSessionScreens::returnPressesTheFocusedButton_data()
{
    // The screen, a choice clicked first (empty for none), the control the keyboard is on, and
    // the button whose click Return must equal: the control itself when it is a push button, the
    // screen's main button when it is a choice (Space or a click chooses).
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("keypad");
    const QList<std::array<const char *, 4>> rows {
        { "complete", "", "Finish", "Finish" },
        { "complete", "", "Done", "TAKE A BREAK" },
        { "complete", "", "Partly", "TAKE A BREAK" },
        { "complete", "", "Not really", "TAKE A BREAK" },
        { "complete", "Done", "Done", "TAKE A BREAK" },
        { "complete", "Done", "Save", "Save" },
        { "break", "", "Done for now", "Done for now" },
        { "break", "", "I'M BACK", "I'M BACK" },
        { "suspicious", "", "It is work", "It is work" },
        { "suspicious", "", "Get back to it", "Get back to it" },
    };
    // Ten rows with two keys each make twenty cases. Return and the keypad's Enter are different
    // key codes in Qt, so handling one does not cover the other.
    for (const auto &row : rows) {
        for (const bool keypad : { false, true }) {
            const QString name = QString::fromLatin1(row[0]) + QStringLiteral(", ") + QString::fromLatin1(row[2])
                + (keypad ? QStringLiteral(", keypad Enter") : QStringLiteral(", Return"));
            QTest::newRow(qPrintable(name)) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
                                            << QString::fromLatin1(row[2]) << QString::fromLatin1(row[3]) << keypad;
        }
    }
}

// Return or the keypad's Enter on a focused push button of a screen (or of the wrap-up form on
// it) does what a click on it does, never the screen's main action; on a choice it is the main
// action, and chooses nothing.
void TestSessionScreens::returnPressesTheFocusedButton()
{
    QFETCH(QString, screen);
    QFETCH(QString, first);
    QFETCH(QString, target);
    QFETCH(QString, pressed);
    QFETCH(bool, keypad);

    // Makes two equal screens and treats them differently: this one gets a click on the expected
    // button, the second gets the key. Their states are compared at the end, so the test need not
    // spell out what each button does.
    RoadScreen clicked(screen);
    if (!first.isEmpty())
        button(*clicked.view, first)->click();
    QAbstractButton *click = button(*clicked.view, pressed);
    QVERIFY(click);
    click->click();
    // Lets work that was queued by the click finish before the state is read, as is done for the
    // key below.
    QCoreApplication::processEvents();

    RoadScreen keyed(screen);
    if (!first.isEmpty())
        button(*keyed.view, first)->click();
    // Taken after the first choice was clicked, so a change found later comes from the key and not
    // from that click.
    const QString before = keyed.state();
    QAbstractButton *key = button(*keyed.view, target);
    QVERIFY(key);
    // A disabled button neither takes the focus nor reacts to a key, so a missing first choice, as
    // for Save without an outcome, shows up here.
    QVERIFY(key->isEnabled());
    key->setFocus(Qt::TabFocusReason);
    // Asks the window for its focus widget instead of the application, so it holds even if the
    // window is not the active one.
    QCOMPARE(keyed.view->window()->focusWidget(), key);
    if (keypad)
        QTest::keyClick(key, Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::keyClick(key, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Needed beside the comparison below: if both the click and the key did nothing, the two
    // states would be equal and the test would pass.
    QVERIFY2(keyed.state() != before, qPrintable(before));
    // The outcome is part of the state. For a chip this shows that the key took the main action
    // and left the choice as it was.
    QCOMPARE(keyed.state(), clicked.state());
}

void TestSessionScreens::pictures()
{
    // Each picture builds its screen on a staged model and draws it popover-wide.
    const QList<Shot> shots = SessionShots::shots();
    QStringList names;
    for (const Shot &shot : shots) {
        names << shot.name;
        // A new model for each picture, so one picture's state cannot reach the next. It is
        // declared before the view and therefore outlives it.
        StagedModel staged;
        std::unique_ptr<QWidget> view = shot.make(staged);
        QVERIFY(view);
        view->adjustSize();
        QCOMPARE(view->width(), 340);
        // A screen that came up nearly empty would still have the right width; the height is what
        // gives it away.
        QVERIFY2(view->height() > 300, qPrintable(shot.name));
        // grab draws the widget into a pixmap without a window on screen, so this also runs the
        // paint code of each picture.
        QVERIFY(!view->grab().isNull());
    }
    // Compares the whole list, so a picture that is added, dropped, renamed or moved fails the
    // test until the names here are changed to match.
    QCOMPARE(names,
        QStringList({ QStringLiteral("31b-focus-browser-consent"), QStringLiteral("31c-focus-browser-restart") }));
}

// Provides main with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestSessionScreens)
#include "TestSessionScreens.moc"
