/*
 * Checks the popover's start screen on two levels: the plain rules of StartText, fed from data
 * tables, and the live widget on an AppModel made of fakes. The screen tests act through synthetic
 * keys, clicks and accessibility actions, then read the model's draft, phase and session as well
 * as what the screen shows. Traffic runs both ways: typed text lands in the model's draft, and a
 * draft, guess or setting changed on the model turns up in the widgets. Settings given to the
 * rig's callback are in place before the model and screen exist, while later changes test live
 * updates. Where a result depends on time passing, the test calls rig.run before it looks.
 */
#include "popover/StartScreen.h"

#include "TabOrder.h"

#include "companion/Voice.h"
#include "companion/views/ChoiceChip.h"
#include "companion/views/Fonts.h"
#include "companion/views/HandNote.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "engine/EngineFakes.h"
#include "engine/Fmt.h"
#include "panels/PaperField.h"
#include "popover/DurationPicker.h"
#include "popover/KindPicker.h"
#include "popover/PermissionNudge.h"
#include "popover/PlanPicker.h"
#include "popover/StartText.h"
#include "popover/SuggestionChip.h"
#include "popover/WorkdayLine.h"
#include "sensing/Permissions.h"
#include "storage/DayKey.h"
#include "storage/HistoryStore.h"
#include "storage/LocalTime.h"
#include "storage/PlanStore.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <algorithm>

#include "UserActions.h"
#include "MetaTypes.h"


namespace {

PlanItem planItem(const QString &text, qint64 estimate = 25, std::optional<TaskKind> kind = std::nullopt)
{
    PlanItem item;
    // Derived from the text by name, so the same text gives the same id on each run. Two items
    // with equal text would share one id, which is why callers that need several items give them
    // different texts.
    item.id = QUuid::createUuidV5(QUuid(), text);
    item.text = text;
    item.estimate = estimate;
    item.kind = kind;
    return item;
}

// The running number keeps the texts apart, and with them the ids. A count of 0 gives an empty
// list, which the offers table uses for "no open items".
QList<PlanItem> planItems(int count)
{
    QList<PlanItem> items;
    for (int i = 0; i < count; ++i)
        items << planItem(QStringLiteral("Item ") + QString::number(i));
    return items;
}

// The start screen on a model of fakes, shown offscreen.
struct StartScreenRig
{
    // The order is fixed: makeSettings comes first so that the callback can write rig.settings,
    // and build then makes the model on what it finds. The callback runs before build, so it may
    // set settings and fakes such as trust but must not reach for the model.
    explicit StartScreenRig(const std::function<void(ModelRig &)> &before = {})
    {
        rig.makeSettings();
        // Calling an empty std::function throws, so a rig made without a callback has to skip this
        // step.
        if (before)
            before(rig);
        rig.build();
        rig.link();
        screen = std::make_unique<StartScreen>(*rig.model);
        // Sized before it is shown, so the first layout already has the popover-like width. A test
        // that needs more room resizes the screen itself, as the tab order one does.
        screen->resize(340, 700);
        screen->show();
    }
    // The screen was built on a reference to the rig's model, so it has to go while the model
    // still lives. Declaring screen after rig gives the same order; the explicit reset keeps it if
    // the members are ever moved.
    ~StartScreenRig() { screen.reset(); }

    AppModel &model() { return *rig.model; }
    SettingsStore &settings() { return *rig.settings; }
    // Asks whether the piece would be seen with the screen on show, so a hidden parent in between
    // counts as hidden. Null counts as not shown too: a negated check also passes for a piece that
    // does not exist.
    bool shows(QWidget *piece) { return piece && piece->isVisibleTo(screen.get()); }
    void typeTask(const QString &text)
    {
        // The keys go in at the cursor and replace nothing. A second call therefore adds to the
        // text, which the limit test relies on when it types 499 characters and then three more.
        screen->taskField()->setFocus();
        QTest::keyClicks(screen->taskField(), text);
    }
    // Sends the key straight to the given widget, whichever one has the focus. Tests that care
    // where the keyboard really is ask QApplication::focusWidget() instead.
    void returnIn(QWidget *field) { QTest::keyClick(field, Qt::Key_Return); }

    // Declared before screen, so that it is destroyed after it.
    ModelRig rig;
    std::unique_ptr<StartScreen> screen;
};

} // namespace

// QTest pairs slots by name: one ending in _data fills a table, and the slot without the ending
// then runs once per row. Renaming one half of a pair leaves the other without its rows, and
// QFETCH then fails.
class TestStartScreen : public QObject
{
    Q_OBJECT

private slots:
    // The rules, as tables.
    void canStart_data();
    void canStart();
    void offers_data();
    void offers();
    void typedMinutes_data();
    void typedMinutes();
    void lengths();
    void endsSuffix_data();
    void endsSuffix();
    void clockAndPlanTexts();
    void kindHint_data();
    void kindHint();
    void bestHours();
    void workdaySwitch_data();
    void workdaySwitch();
    void chipTexts();
    void planLink();
    void idleNote_data();
    void idleNote();

    // The screen on a model.
    void returnStartsTheDraftOnce();
    void returnAwayFromTheFields();
    void returnInTheMinutesField_data();
    void returnInTheMinutesField();
    void returnAfterAnyLengthPath_data();
    void returnAfterAnyLengthPath();
    void blankDraftsStartNothing();
    void aTaskKeepsToItsLimit();
    void justGoIgnoresTheDraft();
    void chipsFillOrStart();
    void recentTaskFillsTheField();
    void titleAndTaskField();
    void planPickerUsesAnItem();
    void kindPickerWritesTheDraftKind();
    void durationChips();
    void aScreenReaderPicksALength_data();
    void aScreenReaderPicksALength();
    void durationEditor();
    void durationEditorFadesIn();
    void durationFollowsTheDraft();
    void noteFollowsThePersonality();
    void permissionNotice();
    void workdayLineSwitches();
    void tabFollowsTheLayout();
};

// Blank means spaces of several kinds, the no-break and the ideographic one included, and tabs.
// The line feed is the exception and counts as text, so QString::trimmed() could not stand in for
// this rule: it strips line feeds as well and would fail that row.
void TestStartScreen::canStart_data()
{
    QTest::addColumn<QString>("draft");
    QTest::addColumn<bool>("can");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces") << QStringLiteral("   ") << false;
    QTest::newRow("tab") << QStringLiteral("\t ") << false;
    QTest::newRow("no-break space") << QStringLiteral("\u00A0") << false;
    QTest::newRow("ideographic space") << QStringLiteral("\u3000") << false;
    QTest::newRow("line feed counts") << QStringLiteral("\n") << true;
    QTest::newRow("text") << QStringLiteral(" x ") << true;
}

void TestStartScreen::canStart()
{
    QFETCH(QString, draft);
    QFETCH(bool, can);
    QCOMPARE(StartText::canStart(draft), can);
}

// The first six columns are what goes in, the other seven what must come out. Read together, the
// rows give the precedence: chips and the plan picker push out the recent names and the note, and
// any draft text pushes out the chips, the picker and the recent names.
void TestStartScreen::offers_data()
{
    QTest::addColumn<QString>("draft");
    QTest::addColumn<bool>("switchesOn");
    QTest::addColumn<QString>("guess");
    QTest::addColumn<QString>("crumb"); // empty: no breadcrumb
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("recent");
    // What shows: the guess chip, the pick-up chip, the plan picker with its rows and count,
    // the recent rows, the note.
    QTest::addColumn<bool>("guessShown");
    QTest::addColumn<bool>("pickUpShown");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<int>("rows");
    // Compared only in rows where the picker shows; the 0 in the other rows is a filler.
    QTest::addColumn<int>("more");
    QTest::addColumn<int>("recentShown");
    QTest::addColumn<bool>("note");

    QTest::newRow("nothing to offer: recent names and the note")
        << QString() << true << QString() << QString() << 0 << 5 << false << false << false << 0 << 0 << 3 << true;
    // With the switches off, the guess, the breadcrumb and the open items count for nothing. The
    // screen falls back to the recent names and the note, though two items are open.
    QTest::newRow("switches off hide the offers")
        << QString() << false << "Mail"
        << "Report" << 2 << 2 << false << false << false << 0 << 0 << 2 << true;
    QTest::newRow("both chips") << QString() << true << "Mail"
                                << "Report" << 0 << 2 << true << true << false << 0 << 0 << 0 << false;
    // A guess that names the breadcrumb's task would offer the same thing twice. The pick-up chip
    // stays, since it can also carry the next step.
    QTest::newRow("guess equal to the breadcrumb")
        << QString() << true << "Report"
        << "Report" << 0 << 2 << false << true << false << 0 << 0 << 0 << false;
    QTest::newRow("five open items") << QString() << true << QString() << QString() << 5 << 2 << false << false << true
                                     << 3 << 2 << 0 << false;
    // The picker has room for three rows and the count is simply what is left over: five open
    // items give 3 rows and 2 more, two give 2 rows and 2 - 3 = -1. The negative count is harmless
    // because moreText turns it into no text.
    QTest::newRow("two open items") << QString() << true << QString() << QString() << 2 << 0 << false << false << true
                                    << 2 << -1 << 0 << false;
    // This row and the next differ in the note. With no open items it stays beside a typed draft;
    // with two open it is gone, although the picker that would take its place is hidden by the
    // draft as well.
    QTest::newRow("a space hides every offer") << QStringLiteral(" ") << true << "Mail"
                                               << "Report" << 0 << 3 << false << false << false << 0 << 0 << 0 << true;
    QTest::newRow("typed with open items: no note") << QStringLiteral("x") << true << QString() << QString() << 2 << 3
                                                    << false << false << false << 0 << 0 << 0 << false;
}

void TestStartScreen::offers()
{
    QFETCH(QString, draft);
    QFETCH(bool, switchesOn);
    QFETCH(QString, guess);
    QFETCH(QString, crumb);
    QFETCH(int, open);
    QFETCH(int, recent);
    StartText::Sources sources;
    sources.draft = draft;
    // One column drives the three switches together, so the table says nothing of a mix. A rule
    // that should hold for a single switch needs a column of its own.
    sources.guessTask = sources.breadcrumbs = sources.dailyPlan = switchesOn;
    if (!guess.isEmpty())
        sources.guess = TaskGuess { guess, false, std::nullopt };
    if (!crumb.isEmpty())
        sources.pickUp = Breadcrumb { crumb, Outcome::partly, QStringLiteral("next"), QDateTime() };
    sources.todayOpen = planItems(open);
    for (int i = 0; i < recent; ++i)
        sources.recentTasks << QStringLiteral("Recent ") + QString::number(i);

    const StartText::Offers shown = StartText::offers(sources);
    // The casts are needed: QTEST fetches the expected value as the type of the actual one, so an
    // optional or a qsizetype would not match a bool or int column.
    QTEST(bool(shown.guess), "guessShown");
    QTEST(bool(shown.pickUp), "pickUpShown");
    QTEST(shown.planPicker, "picker");
    QTEST(int(shown.planShown.size()), "rows");
    // Without a picker the count has no meaning, so it is left unchecked.
    if (shown.planPicker)
        QTEST(shown.more, "more");
    QTEST(int(shown.recent.size()), "recentShown");
    QTEST(shown.note, "note");
}

// "field" is the text the editor would keep and "minutes" the length it stands for. No length
// means that the draft's present one is left alone. For "1a2b3c4" the letters go, three of the
// digits 1234 stay, and the result is 123 in both; for "999" the text stays while the length is
// held to 600.
void TestStartScreen::typedMinutes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<std::optional<int>>("minutes");
    QTest::newRow("letters dropped") << "1a2b3c4"
                                     << "123" << std::optional<int>(123);
    QTest::newRow("capped") << "999"
                            << "999" << std::optional<int>(600);
    QTest::newRow("three digits at most") << "12345"
                                          << "123" << std::optional<int>(123);
    QTest::newRow("zero") << "0"
                          << "0" << std::optional<int>();
    QTest::newRow("zeros") << "000"
                           << "000" << std::optional<int>();
    QTest::newRow("cleared") << ""
                             << "" << std::optional<int>();
    QTest::newRow("spaces dropped") << " 7 "
                                    << "7" << std::optional<int>(7);
    QTest::newRow("leading zero") << "045"
                                  << "045" << std::optional<int>(45);
    // Arabic-Indic three and four: numerals, kept, but no length.
    QTest::newRow("other numerals") << QStringLiteral("\u0663\u0664") << QStringLiteral("\u0663\u0664")
                                    << std::optional<int>();
    // In UTF-16 each of these digits takes two code units, so the four typed are eight units and
    // the three kept are six. A limit counted in units would cut after one and a half characters
    // and leave half a pair behind.
    QTest::newRow("numeral outside the basic plane is one character")
        << QStringLiteral("\U0001D7D9\U0001D7DA\U0001D7DB\U0001D7DC")
        << QStringLiteral("\U0001D7D9\U0001D7DA\U0001D7DB") << std::optional<int>();
}

void TestStartScreen::typedMinutes()
{
    QFETCH(QString, typed);
    const StartText::TypedMinutes read = StartText::typed(typed);
    QTEST(read.field, "field");
    QTEST(read.minutes, "minutes");
    // What it keeps reads the same again: rewriting the field changes nothing more.
    QCOMPARE(StartText::typed(read.field).field, read.field);
}

// Two ranges are at work. A custom length may be 1 to 600, while the slider's thumb covers 5 to
// 180 in steps of 5. So 300 is a valid length whose thumb rests at 180, and a thumb dragged to 37
// writes 35.
void TestStartScreen::lengths()
{
    QCOMPARE(StartText::customStart(0), 1);
    QCOMPARE(StartText::customStart(-20), 1);
    QCOMPARE(StartText::customStart(601), 600);
    QCOMPARE(StartText::customStart(90), 90);
    QCOMPARE(StartText::sliderPosition(300), 180);
    QCOMPARE(StartText::sliderPosition(0), 5);
    QCOMPARE(StartText::sliderPosition(45), 45);
    QCOMPARE(StartText::fromSlider(37), 35);
    QCOMPARE(StartText::fromSlider(400), 180);
    // The 0 stands for the open timer and is shown as "∞", or "No timer" to a screen reader. The
    // picker's chips follow this order after "Custom", so a preset's chip index is its place here
    // plus one.
    QCOMPARE(StartText::presets(), (QList<int> { 25, 45, 60, 0 }));
    QCOMPARE(StartText::chipTitle(0), QStringLiteral("∞"));
    QCOMPARE(StartText::chipTitle(45), QStringLiteral("45 min"));
    QCOMPARE(StartText::chipAccessibleName(0), QStringLiteral("No timer"));
    QCOMPARE(StartText::chipAccessibleName(25), QStringLiteral("25 minutes"));
}

// Below an hour there is no suffix, and a whole hour drops its minutes: 60 gives "1h", while 125 =
// 2 × 60 + 5 gives "2h 5m".
void TestStartScreen::endsSuffix_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("open timer") << 0 << QString();
    QTest::newRow("59") << 59 << QString();
    QTest::newRow("60") << 60 << QStringLiteral(" · 1h");
    QTest::newRow("61") << 61 << QStringLiteral(" · 1h 1m");
    QTest::newRow("90") << 90 << QStringLiteral(" · 1h 30m");
    QTest::newRow("125") << 125 << QStringLiteral(" · 2h 5m");
    QTest::newRow("600") << 600 << QStringLiteral(" · 10h");
}

void TestStartScreen::endsSuffix()
{
    QFETCH(int, minutes);
    QFETCH(QString, suffix);
    QCOMPARE(StartText::endsSuffix(minutes), suffix);
    // A fixed moment keeps the label predictable: 90 minutes from 9:00 is 10:30, followed by " ·
    // 1h 30m". The clock text itself is taken from Fmt::time, so this test does not tie down how a
    // time is written.
    const QDateTime now(QDate(2026, 3, 9), QTime(9, 0));
    QCOMPARE(StartText::endsLabel(now, minutes),
        QStringLiteral("Ends around ") + Fmt::time(now.addSecs(minutes * 60)) + suffix);
}

void TestStartScreen::clockAndPlanTexts()
{
    // Minutes are counted from midnight: 785 = 13 × 60 + 5 is 13:05. The day's end, 1440, wraps to
    // 0:00 and is not written 24:00, which the "round midnight" hint below also needs.
    QCOMPARE(Fmt::minuteOfDay(1080), QStringLiteral("18:00"));
    QCOMPARE(Fmt::minuteOfDay(540), QStringLiteral("9:00"));
    QCOMPARE(Fmt::minuteOfDay(785), QStringLiteral("13:05"));
    QCOMPARE(Fmt::minuteOfDay(1440), QStringLiteral("0:00"));
    QCOMPARE(StartText::estimateText(25), QStringLiteral("25m"));
    QCOMPARE(StartText::moreText(2), QStringLiteral("+2 more"));
    QCOMPARE(StartText::moreText(0), QString());
    QCOMPARE(StartText::moreText(-1), QString());
    QCOMPARE(StartText::kindTitle(TaskKind::deep), QStringLiteral("Deep"));
    QCOMPARE(StartText::kindTitle(TaskKind::shallow), QStringLiteral("Shallow"));
}

// "lower" is the first hour of a two-hour stretch, with -1 for none. The stretch runs to the end
// of its second hour, so 9 means 9:00 to 11:00: 10 is still inside and 11 is not. From 22 the end
// is 24, which reads 0:00.
void TestStartScreen::kindHint_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("hint");
    const QString good = QStringLiteral("Good timing. This is your best stretch.");
    QTest::newRow("no range") << -1 << 9 << QString();
    QTest::newRow("first hour") << 9 << 9 << good;
    QTest::newRow("second hour") << 9 << 10 << good;
    QTest::newRow("after") << 9 << 11 << QStringLiteral("Your deep work goes best 9:00–11:00.");
    QTest::newRow("before") << 9 << 8 << QStringLiteral("Your deep work goes best 9:00–11:00.");
    QTest::newRow("round midnight") << 22 << 8 << QStringLiteral("Your deep work goes best 22:00–0:00.");
}

void TestStartScreen::kindHint()
{
    QFETCH(int, lower);
    QFETCH(int, hour);
    QFETCH(QString, hint);
    // A negative lower leaves the range unset, and value_or below turns the missing hint into an
    // empty string, so both ways of having none fit the table's text column.
    std::optional<std::pair<int, int>> range;
    if (lower >= 0)
        range = std::pair { lower, lower + 1 };
    QCOMPARE(StartText::kindHint(range, hour).value_or(QString()), hint);
}

void TestStartScreen::bestHours()
{
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
    // Builds one day's tallies from triples of hour, seconds focused and seconds drifted. The flag
    // picks either the deep pair of maps or the plain pair; the other pair stays empty, which is
    // what lets the test show that the two are kept apart.
    auto day = [](std::initializer_list<std::tuple<int, qint64, qint64>> hours, bool deep) {
        DayStats stats;
        for (const auto &[hour, focus, drift] : hours) {
            (deep ? stats.deepFocus : stats.hourFocus)[QString::number(hour)] = focus;
            (deep ? stats.deepDrift : stats.hourDrift)[QString::number(hour)] = drift;
        }
        return stats;
    };
    QMap<QString, DayStats> days;
    QCOMPARE(StartText::bestHours(days, now, true), std::nullopt);

    // 9–10 has the best share; 14–15 is busier but drifts more; 20–21 lacks 900 s in one hour.
    days[DayKey::of(now)] = day(
        { { 9, 1000, 0 }, { 10, 800, 200 }, { 14, 3000, 600 }, { 15, 3000, 600 }, { 20, 2000, 0 }, { 21, 899, 0 } },
        true);
    // Pair 9 and 10 has 1800 s of focus against 200 s of drift, nine to one. Pair 14 and 15 has
    // more focus, 6000 s, but against 1200 s, five to one. Pair 20 and 21 has no drift at all and
    // would win, were hour 21 not one second short of the 900 each hour needs.
    QCOMPARE(StartText::bestHours(days, now, true), (std::pair { 9, 10 }));
    // The plain tallies are not the deep ones.
    QCOMPARE(StartText::bestHours(days, now, false), std::nullopt);

    // Sums across the fourteen days: thirteen days back counts, fourteen does not.
    days[DayKey::of(now.addDays(-13))] = day({ { 21, 1, 0 } }, true);
    QCOMPARE(StartText::bestHours(days, now, true), (std::pair { 20, 21 }));
    // Taken out before the older day goes in; otherwise hour 21 would still reach 900 and the
    // result would say nothing about the fourteenth day.
    days.remove(DayKey::of(now.addDays(-13)));
    days[DayKey::of(now.addDays(-14))] = day({ { 21, 1, 0 } }, true);
    QCOMPARE(StartText::bestHours(days, now, true), (std::pair { 9, 10 }));

    // On equal shares the earliest pair wins.
    QMap<QString, DayStats> even;
    // Both pairs have 900 s an hour and no drift. The hours are stored as strings, and as strings
    // "16" sorts before "3", so this case also fails if the hours are walked in key order and not
    // by number.
    even[DayKey::of(now)] = day({ { 16, 900, 0 }, { 17, 900, 0 }, { 3, 900, 0 }, { 4, 900, 0 } }, false);
    QCOMPARE(StartText::bestHours(even, now, false), (std::pair { 3, 4 }));
}

// A day off outranks the hours and offers the way back. Outside work the icon is still the
// briefcase but there is nothing to switch, shown here as an empty title.
void TestStartScreen::workdaySwitch_data()
{
    QTest::addColumn<bool>("dayOff");
    QTest::addColumn<bool>("workTime");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("switchTitle");
    QTest::newRow("day off") << true << false << "moon.zzz"
                             << "I'm back";
    QTest::newRow("work time") << false << true << "briefcase"
                               << "Day off";
    QTest::newRow("outside work") << false << false << "briefcase" << QString();
}

void TestStartScreen::workdaySwitch()
{
    QFETCH(bool, dayOff);
    QFETCH(bool, workTime);
    QTEST(StartText::workdayIcon(dayOff), "icon");
    QTEST(StartText::workdaySwitch(dayOff, workTime).value_or(QString()), "switchTitle");
}

// A detail that equals the chip's text is dropped, as it would say the same thing twice. The
// second half checks this on a built chip and uses text that looks like markup, which has to reach
// the accessible name letter for letter.
void TestStartScreen::chipTexts()
{
    QCOMPARE(SuggestionChip::actionAccessibleName(QStringLiteral("Start"), QStringLiteral("Mail")),
        QStringLiteral("Start: Mail"));
    QCOMPARE(SuggestionChip::detailShown(QStringLiteral("Mail"), QStringLiteral("Mail")), std::nullopt);
    QCOMPARE(SuggestionChip::detailShown(std::nullopt, QStringLiteral("Mail")), std::nullopt);
    QCOMPARE(SuggestionChip::detailShown(QStringLiteral("Report"), QStringLiteral("Mail")), QStringLiteral("Report"));

    SuggestionChip chip(QStringLiteral("eye"), QStringLiteral("Looks like"), QStringLiteral("<b>x</b>"),
        QStringLiteral("<b>x</b>"), QStringLiteral("Start"));
    QCOMPARE(chip.caption(), QStringLiteral("LOOKS LIKE"));
    QCOMPARE(chip.shownDetail(), std::nullopt);
    QCOMPARE(chip.actionButton()->accessibleName(), QStringLiteral("Start: <b>x</b>"));

    const Breadcrumb withNext { QStringLiteral("Report"), Outcome::partly, QStringLiteral("Charts"), QDateTime() };
    const Breadcrumb without { QStringLiteral("Report"), Outcome::partly, std::nullopt, QDateTime() };
    // The next step is the more useful text when the breadcrumb has one; the task's name stands in
    // when it has none.
    QCOMPARE(StartText::pickUpText(withNext), QStringLiteral("Charts"));
    QCOMPARE(StartText::pickUpText(without), QStringLiteral("Report"));
}

// The link to a plan item holds only while the draft is exactly the item's text. A trailing space
// or a change of case already breaks it, so a session counts for an item only if its name was left
// untouched.
void TestStartScreen::planLink()
{
    const PlanItem item = planItem(QStringLiteral("Report"));
    QVERIFY(StartText::keepsPlanLink(item, QStringLiteral("Report")));
    QVERIFY(!StartText::keepsPlanLink(item, QStringLiteral("Report ")));
    QVERIFY(!StartText::keepsPlanLink(item, QStringLiteral("report")));
    QVERIFY(!StartText::keepsPlanLink(std::nullopt, QStringLiteral("Report")));
}

void TestStartScreen::idleNote_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("note");
    QTest::newRow("supportive") << Personality::supportive << "You've got this.\n(really.)";
    QTest::newRow("passiveAggressive") << Personality::passiveAggressive << "You got this.\n(probably.)";
    QTest::newRow("gremlin") << Personality::gremlin << "let's cause some\nproductive chaos.";
    QTest::newRow("deadpan") << Personality::deadpan << "AWAITING\nINSTRUCTIONS.";
    QTest::newRow("unhinged") << Personality::unhinged << "Let's do something.\nAnything. Please.";
    QTest::newRow("grandpa") << Personality::grandpa << "what're we\nfixin' today, kid?";
    QTest::newRow("drillSergeant") << Personality::drillSergeant << "STATE YOUR\nMISSION!";
    QTest::newRow("duchess") << Personality::duchess << "And what shall we\naccomplish, darling?";
    QTest::newRow("paperclip") << Personality::paperclip << "It looks like you're\nabout to start something!";
}

void TestStartScreen::idleNote()
{
    QFETCH(Personality, personality);
    QFETCH(QString, note);
    // The extra parentheses are needed: the comma inside the braces would otherwise split the
    // macro's arguments. Both values of the profanity flag are tried because the idle note must
    // read the same with either.
    QCOMPARE((Voice { personality, false }.idleNote()), note);
    QCOMPARE((Voice { personality, true }.idleNote()), note);
}

// Follows one draft from typing to session. The first-step switch is set before the screen is
// built, so the step field is there to type into, and Return is pressed in that field to show that
// it starts the session as the task field does.
void TestStartScreen::returnStartsTheDraftOnce()
{
    StartScreenRig s([](ModelRig &rig) { rig.settings->setStoredAskFirstStep(true); });
    s.typeTask(QStringLiteral("Fix the budget bug"));
    QCOMPARE(s.model().draftTask(), QStringLiteral("Fix the budget bug"));
    QVERIFY(s.screen->startButton()->isEnabled());
    QTest::mouseClick(s.screen->durationPicker()->chips()[2], Qt::LeftButton); // 45 min
    s.screen->stepField()->setFocus();
    // The spaces at both ends are there to be lost: the session must hold "open the sheet".
    QTest::keyClicks(s.screen->stepField(), QStringLiteral("  open the sheet "));
    s.returnIn(s.screen->stepField());

    QVERIFY(s.model().phase() == Phase::focus);
    QVERIFY(s.model().session());
    // A copy, not a reference, so the id compared further down is the one from the first start
    // even if the model has put another session in its place.
    const FocusSession first = *s.model().session();
    QCOMPARE(first.task, QStringLiteral("Fix the budget bug"));
    QCOMPARE(first.minutes, 45);
    QCOMPARE(first.step, QStringLiteral("open the sheet"));
    QVERIFY(first.origin == SessionOrigin::typed);
    // Starting uses the draft up, and the field follows the model. Text left behind would look
    // like a task still waiting.
    QCOMPARE(s.model().draftTask(), QString());
    QCOMPARE(s.screen->taskField()->text(), QString());

    // A second Return, even with text typed again meanwhile, leaves the session alone.
    s.rig.run(3);
    // The screen still exists while the session runs and can still take a key. The draft is filled
    // again so that Return has something to start; what must stop it is the running session, not a
    // blank field. The history's count of 1 would show a second start.
    s.model().setDraftTask(QStringLiteral("Something else"));
    s.returnIn(s.screen->taskField());
    QCOMPARE(s.model().session()->task, QStringLiteral("Fix the budget bug"));
    QCOMPARE(s.model().session()->id, first.id);
    QCOMPARE(s.model().history().today().sessionsStarted, 1);
}

void TestStartScreen::returnAwayFromTheFields()
{
    // On a choice (a kind, a length), Return and the keypad's Enter are the start button's key,
    // and choose nothing: Space or a click chooses. With no control of the screen's holding the
    // keyboard, they are the start button's key too.
    for (const bool keypad : { false, true }) {
        // This test has no data rows, so the key's name goes into the failure messages to tell
        // which round broke.
        const char *key = keypad ? "keypad Enter" : "Return";
        // Qt reports the two keys with different codes, and the keypad's one also carries a
        // modifier. A handler that knows Key_Return alone would pass the first round and fail the
        // second.
        const auto press = [keypad](QWidget *target) {
            if (keypad)
                QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
            else
                QTest::keyClick(target, Qt::Key_Return);
        };
        StartScreenRig s([](ModelRig &rig) { rig.settings->setStoredTaskKinds(true); });
        s.typeTask(QStringLiteral("Write"));
        QWidget *deep = s.screen->kindPicker()->deepButton();
        deep->setFocus(Qt::TabFocusReason);
        press(deep);
        QVERIFY2(s.model().phase() == Phase::focus, key);
        // The kind stays unset: the key was taken as "start" and did not press the focused choice
        // on its way.
        QVERIFY2(!s.model().session()->kind, key);

        StartScreenRig chip;
        chip.typeTask(QStringLiteral("Write"));
        const int minutes = chip.model().draftMinutes();
        // The last chip is the open timer, a length of 0. Had Return chosen it, the session would
        // run for 0 minutes and not for the draft's length noted above.
        QWidget *open = chip.screen->durationPicker()->chips().last();
        open->setFocus(Qt::TabFocusReason);
        press(open);
        QVERIFY2(chip.model().phase() == Phase::focus, key);
        QCOMPARE(chip.model().session()->minutes, minutes);

        // The other half of the rule: Space picks the kind and starts nothing. Then the focus
        // moves to the screen itself, away from its controls, and the same key must start the
        // session with the kind just picked.
        StartScreenRig space([](ModelRig &rig) { rig.settings->setStoredTaskKinds(true); });
        space.typeTask(QStringLiteral("Write"));
        QWidget *shallow = space.screen->kindPicker()->shallowButton();
        shallow->setFocus(Qt::TabFocusReason);
        QTest::keyClick(shallow, Qt::Key_Space);
        QVERIFY2(space.model().phase() == Phase::idle, key);
        QVERIFY2(space.model().draftKind() == TaskKind::shallow, key);
        space.screen->setFocus(Qt::OtherFocusReason);
        press(space.screen.get());
        QVERIFY2(space.model().phase() == Phase::focus, key);
        QCOMPARE(space.model().session()->task, QStringLiteral("Write"));
        QVERIFY2(space.model().session()->kind == TaskKind::shallow, key);
    }
}

// A task, "Custom", the minutes typed over what the field held, then Return or the keypad's
// Enter in the minutes field: the session starts with the length the field settles on.
void TestStartScreen::returnInTheMinutesField_data()
{
    // The rows are made twice, once for each key, with the key in the row's name because row names
    // should differ. "minutes" is the length both the draft and the session must have, not the
    // text typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<int>("minutes");
    for (const bool keypad : { false, true }) {
        const char *key = keypad ? ", keypad Enter" : ", Return";
        QTest::newRow(qPrintable(QStringLiteral("15") + QLatin1String(key))) << QStringLiteral("15") << keypad << 15;
        QTest::newRow(qPrintable(QStringLiteral("35") + QLatin1String(key))) << QStringLiteral("35") << keypad << 35;
        QTest::newRow(qPrintable(QStringLiteral("120") + QLatin1String(key))) << QStringLiteral("120") << keypad << 120;
        QTest::newRow(qPrintable(QStringLiteral("999, held to 600") + QLatin1String(key)))
            << QStringLiteral("999") << keypad << 600;
        QTest::newRow(qPrintable(QStringLiteral("601, held to 600") + QLatin1String(key)))
            << QStringLiteral("601") << keypad << 600;
        // No length at all: the field's last one stands.
        QTest::newRow(qPrintable(QStringLiteral("0, the length kept") + QLatin1String(key)))
            << QStringLiteral("0") << keypad << 90;
    }
}

void TestStartScreen::returnInTheMinutesField()
{
    QFETCH(QString, typed);
    QFETCH(bool, keypad);
    QFETCH(int, minutes);
    StartScreenRig s;
    s.typeTask(QStringLiteral("Write"));
    DurationPicker *picker = s.screen->durationPicker();
    QTest::mouseClick(picker->chips()[0], Qt::LeftButton);
    QLineEdit *field = picker->minutesField();
    // Selects what the field holds, so the typed digits replace it. Without this they would be
    // added to the 90 that "Custom" opens with here, and be cut at three digits.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, typed);
    // The field keeps what was typed until Return, and says what a start would take.
    QCOMPARE(field->text(), typed);
    // Text and length may differ until Return. For "999" the field still reads 999 while its
    // description and the draft say 600. For "0" they say 90, the length from before, since 0 is
    // no length.
    QCOMPARE(field->accessibleDescription(), Fmt::minutes(minutes));
    QCOMPARE(s.model().draftMinutes(), minutes);
    if (keypad)
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(s.model().phase() == Phase::focus);
    QCOMPARE(s.model().session()->task, QStringLiteral("Write"));
    QCOMPARE(s.model().session()->minutes, minutes);
    // Return also settles the text on the length used: "999" becomes 600 and "0" becomes 90.
    QCOMPARE(field->text(), QString::number(minutes));

    // A second one leaves the session just begun alone.
    const QUuid first = s.model().session()->id;
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(s.model().session()->id, first);
}

// Clicks on the length chips (by index: 0 is "Custom", then 25, 45, 60 and the open timer),
// then Return wherever the keyboard is: the session starts with the last chip's length.
void TestStartScreen::returnAfterAnyLengthPath_data()
{
    // The paths go through the custom editor and out again because picking a preset closes it
    // while the keyboard may be in its field. The last click decides the length, whatever came
    // before it.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("minutes");
    QTest::newRow("a chip alone") << QList<int> { 2 } << 45;
    QTest::newRow("custom, then 25") << QList<int> { 0, 1 } << 25;
    QTest::newRow("custom, then the open timer") << QList<int> { 0, 4 } << 0;
    QTest::newRow("custom, 45, custom, 60") << QList<int> { 0, 2, 0, 3 } << 60;
}

void TestStartScreen::returnAfterAnyLengthPath()
{
    QFETCH(QList<int>, clicks);
    QFETCH(int, minutes);
    StartScreenRig s;
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // test has to wait here before it can ask where the keyboard is.
    s.screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.screen.get()));
    s.typeTask(QStringLiteral("Write the report"));
    const QList<ChoiceChip *> chips = s.screen->durationPicker()->chips();
    for (const int at : clicks)
        QTest::mouseClick(chips[at], Qt::LeftButton);
    // Return goes to the widget that really has the focus, not to a chosen one. If closing the
    // editor left the keyboard nowhere, or outside the screen, the checks here fail before the key
    // is sent.
    QWidget *keyboard = QApplication::focusWidget();
    QVERIFY(keyboard);
    QVERIFY(s.screen->isAncestorOf(keyboard));
    QTest::keyClick(keyboard, Qt::Key_Return);
    QVERIFY(s.model().phase() == Phase::focus);
    QCOMPARE(s.model().session()->task, QStringLiteral("Write the report"));
    QCOMPARE(s.model().session()->minutes, minutes);
}

// Typed or pasted beyond the limit, the rest is refused and a line under the field says so;
// a draft from elsewhere is held to it alike.
void TestStartScreen::aTaskKeepsToItsLimit()
{
    StartScreenRig s;
    QLabel *line = s.screen->taskLimitLine();
    QVERIFY(!s.shows(line));
    // The text starts one short of the limit, so of "bcd" just the "b" fits. It becomes the 500th
    // character, and the ending checked below shows that the surplus was refused and nothing typed
    // earlier was pushed out.
    const QString full(StartText::taskLimit, QLatin1Char('a'));
    s.typeTask(full.left(StartText::taskLimit - 1));
    QVERIFY(!s.shows(line));
    s.typeTask(QStringLiteral("bcd"));
    QCOMPARE(s.screen->taskField()->text().size(), StartText::taskLimit);
    QVERIFY(s.screen->taskField()->text().endsWith(QLatin1Char('b')));
    QCOMPARE(s.model().draftTask(), s.screen->taskField()->text());
    QVERIFY(s.shows(line));
    QCOMPARE(line->text(), QStringLiteral("A task keeps to 500 characters; the rest was left out."));

    // Room again: the line goes.
    QTest::keyClick(s.screen->taskField(), Qt::Key_Backspace);
    QVERIFY(!s.shows(line));

    // A paste of 2000 characters.
    s.screen->taskField()->clear();
    // Replaces what the application's clipboard held. A paste arrives as one change and not key by
    // key, so it tests the limit by another way in.
    QGuiApplication::clipboard()->setText(QString(2000, QLatin1Char('x')));
    s.screen->taskField()->paste();
    QCOMPARE(s.screen->taskField()->text().size(), StartText::taskLimit);
    QVERIFY(s.shows(line));

    // A draft set from elsewhere.
    s.model().setDraftTask(QString(800, QLatin1Char('y')));
    // The cut has to reach the model as well. If the field alone were shortened, a session started
    // now would carry 800 characters that the screen does not show.
    QCOMPARE(s.screen->taskField()->text(), QString(StartText::taskLimit, QLatin1Char('y')));
    QCOMPARE(s.model().draftTask(), s.screen->taskField()->text());
    QVERIFY(s.shows(line));
    s.model().setDraftTask(QStringLiteral("Write"));
    QVERIFY(!s.shows(line));
}

void TestStartScreen::blankDraftsStartNothing()
{
    StartScreenRig s([](ModelRig &rig) { rig.settings->setStoredAskFirstStep(true); });
    // Gives the recent list something to show, so that its being hidden is due to the typed
    // spaces. The check below also accepts a list without rows.
    s.model().history().addRecentTask(QStringLiteral("Old task"));
    s.typeTask(QStringLiteral("   "));
    QVERIFY(!s.screen->startButton()->isEnabled());
    // Any text hides the recent list, even spaces.
    QVERIFY(s.screen->recentRows().isEmpty() || !s.shows(s.screen->recentRows().first()));
    // Both ways to start are tried: the key, which does not go through the button, and a click on
    // the button while it is disabled. The phase must stay idle after the two.
    s.returnIn(s.screen->taskField());
    QTest::mouseClick(s.screen->startButton(), Qt::LeftButton);
    QVERIFY(s.model().phase() == Phase::idle);

    // Return in the step field with an empty task does nothing either.
    s.model().setDraftTask(QString());
    s.screen->stepField()->setFocus();
    QTest::keyClicks(s.screen->stepField(), QStringLiteral("a step"));
    s.returnIn(s.screen->stepField());
    QVERIFY(s.model().phase() == Phase::idle);
    // A refused start must not use up what was typed: the step is still there for when a task is
    // given.
    QCOMPARE(s.model().draftStep(), QStringLiteral("a step"));
}

void TestStartScreen::justGoIgnoresTheDraft()
{
    StartScreenRig s;
    QVERIFY(!s.shows(s.screen->justGoButton()));
    // Switched on after the screen was built, so the button has to appear through the settings'
    // change and not at construction.
    s.settings().setStoredJustGo(true);
    QVERIFY(s.shows(s.screen->justGoButton()));
    QCOMPARE(s.screen->justGoButton()->toolTip(), QStringLiteral("Start an open timer now. Name it when you stop."));
    s.typeTask(QStringLiteral("Typed"));
    QTest::mouseClick(s.screen->justGoButton(), Qt::LeftButton);
    QVERIFY(s.model().phase() == Phase::focus);
    // The typed draft is neither used nor kept: the session has no name and no end, and the draft
    // is cleared so that it does not wait behind the session.
    QCOMPARE(s.model().session()->task, QString());
    QCOMPARE(s.model().session()->minutes, 0);
    QVERIFY(s.model().session()->origin == SessionOrigin::justGo);
    QCOMPARE(s.model().draftTask(), QString());
}

void TestStartScreen::chipsFillOrStart()
{
    StartScreenRig s([](ModelRig &rig) {
        rig.settings->setStoredGuessTask(true);
        rig.settings->setStoredBreadcrumbs(true);
        rig.settings->setStoredAskFirstStep(true);
    });
    QVERIFY(!s.shows(s.screen->guessChip()));
    // The breadcrumb and the guess name different tasks at first, so both chips are due. The
    // pick-up chip's gap depends on its neighbour: 6 below the guess chip, 12 when it stands
    // alone.
    s.model().plan().leave(Breadcrumb {
        QStringLiteral("Quarterly report"), Outcome::partly, QStringLiteral("Draw the charts"), s.rig.clock.now() });
    s.model().setGuess(TaskGuess { QStringLiteral("Mail"), false, std::nullopt });
    QVERIFY(s.shows(s.screen->guessChip()));
    QVERIFY(s.shows(s.screen->pickUpChip()));
    QCOMPARE(s.screen->pickUpGap(), 6);
    QCOMPARE(s.screen->pickUpChip()->text(), QStringLiteral("Draw the charts"));
    QCOMPARE(s.screen->pickUpChip()->shownDetail(), QStringLiteral("Quarterly report"));
    QVERIFY(!s.shows(s.screen->note()));

    // The same task guessed as the breadcrumb's: only the pick-up chip, 12 below the title.
    s.model().setGuess(TaskGuess { QStringLiteral("Quarterly report"), false, std::nullopt });
    QVERIFY(!s.shows(s.screen->guessChip()));
    QCOMPARE(s.screen->pickUpGap(), 12);

    // "Use" fills the draft and starts nothing.
    QTest::mouseClick(s.screen->pickUpChip()->actionButton(), Qt::LeftButton);
    // Filling the draft is also what hides the chip, since offers show only while the draft is
    // empty.
    QCOMPARE(s.model().draftTask(), QStringLiteral("Quarterly report"));
    QCOMPARE(s.model().draftStep(), QStringLiteral("Draw the charts"));
    QCOMPARE(s.screen->taskField()->text(), QStringLiteral("Quarterly report"));
    QVERIFY(s.model().phase() == Phase::idle);
    QVERIFY(!s.shows(s.screen->pickUpChip()));

    // "Start" on the guess starts it, with the chosen length.
    s.model().setDraftTask(QString());
    // The draft has to be emptied first, or the offers stay hidden. The guess is then set to
    // another task again, because one equal to the breadcrumb gets no chip.
    s.model().setGuess(TaskGuess { QStringLiteral("Mail"), false, std::nullopt });
    s.model().setDraftMinutes(60);
    QTest::mouseClick(s.screen->guessChip()->actionButton(), Qt::LeftButton);
    QVERIFY(s.model().phase() == Phase::focus);
    QCOMPARE(s.model().session()->task, QStringLiteral("Mail"));
    QCOMPARE(s.model().session()->minutes, 60);
    QVERIFY(s.model().session()->origin == SessionOrigin::guessed);
}

void TestStartScreen::recentTaskFillsTheField()
{
    StartScreenRig s;
    for (const char *name : { "One", "Two", "Three", "Four" })
        s.model().history().addRecentTask(QString::fromLatin1(name));
    const QList<LinkButton *> rows = s.screen->recentRows();
    // Four names were added and three are listed, newest first: "Four", "Three", "Two". The oldest
    // one falls off, and rows[1] below is "Three".
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.first()->accessibleName(), QStringLiteral("Four"));
    // The turn-back arrow is smaller than the name, 7 apart from it.
    QCOMPARE(rows.first()->symbolPoints(), 9.5);
    QCOMPARE(rows.first()->symbolGap(), 7.0);
    QVERIFY(s.shows(s.screen->note()));
    QVERIFY(!s.screen->startButton()->isEnabled());
    QTest::mouseClick(rows[1], Qt::LeftButton);
    QCOMPARE(s.model().draftTask(), QStringLiteral("Three"));
    QCOMPARE(s.screen->taskField()->text(), QStringLiteral("Three"));
    QVERIFY(s.screen->startButton()->isEnabled());
    // The whole list goes once the draft has text. The row is still read after its own click, so
    // hiding the list must not delete its rows during that click.
    QVERIFY(!s.shows(rows[1]->parentWidget()));
}

void TestStartScreen::titleAndTaskField()
{
    StartScreenRig s;
    // The title's second line sits 2 closer to the first than the face's own line step.
    QFont face = Fonts::ui(27, QFont::Bold);
    face.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    const QFontMetricsF metrics(face);
    StackedHeadline *title = s.screen->titleView();
    QCOMPARE(title->lines(), QStringList({ QStringLiteral("What are we"), QStringLiteral("doing today?") }));
    // Two lines take the first one's ascent, one line step less 2, and the last one's descent,
    // rounded up so that no part of a pixel is cut off.
    QCOMPARE(
        title->sizeHint().height(), int(std::ceil(metrics.ascent() + metrics.lineSpacing() - 2 + metrics.descent())));
    QCOMPARE(title->accessibleName(), QStringLiteral("What are we doing today?"));
    // The task field keeps 12 at either side, one more than the cards' fields.
    QCOMPARE(s.screen->taskField()->textMargins(), QMargins(12, 0, 12, 0));
    QCOMPARE(s.screen->stepField()->textMargins(), QMargins(11, 0, 11, 0));
}

void TestStartScreen::planPickerUsesAnItem()
{
    StartScreenRig s([](ModelRig &rig) { rig.settings->setStoredDailyPlan(true); });
    PlanStore &plan = s.model().plan();
    // This item differs from the others in length and kind, so a click on its row shows in the
    // draft's task, minutes and kind. With the four below, five are open: three rows and "+2
    // more".
    plan.add(QStringLiteral("Write the report"), 30, TaskKind::shallow);
    for (int i = 0; i < 4; ++i)
        plan.add(QStringLiteral("Item ") + QString::number(i), 25, std::nullopt);
    PlanPicker *picker = s.screen->planPicker();
    QVERIFY(s.shows(picker));
    QCOMPARE(picker->rows().size(), 3);
    QCOMPARE(picker->moreText(), QStringLiteral("+2 more"));
    QVERIFY(!s.shows(s.screen->note()));

    // Set to the opposite of the item's kind, so the check shows that the click overwrites an
    // earlier choice.
    s.model().setDraftKind(TaskKind::deep);
    QTest::mouseClick(picker->rows().first(), Qt::LeftButton);
    QCOMPARE(s.model().draftTask(), QStringLiteral("Write the report"));
    QCOMPARE(s.model().draftMinutes(), 30);
    QVERIFY(s.model().draftKind() == TaskKind::shallow);
    QVERIFY(s.model().draftPlanItemID());
    QVERIFY(!s.shows(picker));
    // A plan length that is no preset opens the custom editor.
    QVERIFY(s.screen->durationPicker()->customActive());

    // One more character drops the link for good.
    s.screen->taskField()->setFocus();
    // The link is dropped as soon as the text differs. Deleting the letter restores the text but
    // not the link: a match by wording alone does not tie a draft to an item again.
    QTest::keyClick(s.screen->taskField(), Qt::Key_S);
    QVERIFY(!s.model().draftPlanItemID());
    QTest::keyClick(s.screen->taskField(), Qt::Key_Backspace);
    QCOMPARE(s.model().draftTask(), QStringLiteral("Write the report"));
    QVERIFY(!s.model().draftPlanItemID());

    // Kept, the link makes it a plan session.
    s.model().setDraftTask(QString());
    QTest::mouseClick(picker->rows().first(), Qt::LeftButton);
    s.returnIn(s.screen->taskField());
    QVERIFY(s.model().session()->origin == SessionOrigin::plan);

    // "Edit" opens the plan page.
    s.model().setRoute(Route::main);
    // findChild returns the first match, so this relies on "Edit" being the first LinkButton found
    // inside the picker. Another one placed before it would be clicked in its stead.
    LinkButton *edit = picker->findChild<LinkButton *>();
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(s.model().route() == Route::plan);
}

void TestStartScreen::kindPickerWritesTheDraftKind()
{
    StartScreenRig s;
    QVERIFY(!s.shows(s.screen->kindPicker()));
    s.settings().setStoredTaskKinds(true);
    KindPicker *kinds = s.screen->kindPicker();
    QVERIFY(s.shows(kinds));
    // The two buttons hold one optional choice: a click on the chosen one clears it, and a click
    // on the other moves it, so both are never chosen together.
    QTest::mouseClick(kinds->deepButton(), Qt::LeftButton);
    QVERIFY(s.model().draftKind() == TaskKind::deep);
    QVERIFY(kinds->deepButton()->chosen());
    QTest::mouseClick(kinds->deepButton(), Qt::LeftButton);
    QVERIFY(s.model().draftKind() == std::nullopt);
    QTest::mouseClick(kinds->deepButton(), Qt::LeftButton);
    QTest::mouseClick(kinds->shallowButton(), Qt::LeftButton);
    QVERIFY(s.model().draftKind() == TaskKind::shallow);
    QVERIFY(!kinds->deepButton()->chosen());
    QVERIFY(kinds->shallowButton()->chosen());

    // Deep shows the best stretch once the history has one; the clock stands at 9:00 UTC.
    s.model().history().updateToday([](DayStats &day) {
        for (const QString &hour : { QStringLiteral("9"), QStringLiteral("10") })
            day.deepFocus[hour] = 1800;
    });
    QCOMPARE(kinds->hintText(), QString());
    s.model().setDraftKind(TaskKind::deep);
    // The hint depends on the local hour, and that on the time zone of the machine running the
    // test. So the expected text is worked out from the rig's clock and not written down.
    const int hour = LocalTime::of(s.rig.clock.now()).time().hour();
    QCOMPARE(kinds->hintText(), StartText::kindHint(std::pair { 9, 10 }, hour).value());

    // The session takes the kind only with kinds switched on.
    s.typeTask(QStringLiteral("Deep thing"));
    s.returnIn(s.screen->taskField());
    QVERIFY(s.model().session()->kind == TaskKind::deep);
}

void TestStartScreen::aScreenReaderPicksALength_data()
{
    QTest::addColumn<int>("chip");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("minutes");
    // "toggle" and "press" are both tried because assistive tools may use either. The last row
    // toggles a length already chosen: for one choice among several that must leave it chosen and
    // not switch it off.
    QTest::newRow("toggle 45") << 2 << "toggle" << 45;
    QTest::newRow("press 60") << 3 << "press" << 60;
    QTest::newRow("toggle the open timer") << 4 << "toggle" << 0;
    QTest::newRow("toggle the chosen 25") << 1 << "toggle" << 25;
}

// The lengths are one choice among several on the accessibility bus; its actions pick the
// length the session then runs.
void TestStartScreen::aScreenReaderPicksALength()
{
    QFETCH(int, chip);
    QFETCH(QString, how);
    QFETCH(int, minutes);
    StartScreenRig s;
    s.typeTask(QStringLiteral("Read the draft"));
    const QList<ChoiceChip *> chips = s.screen->durationPicker()->chips();
    // Puts every row at the same start, with 25 chosen, which the "toggle the chosen 25" row
    // depends on.
    QTest::mouseClick(chips[1], Qt::LeftButton);
    QVERIFY(actOn(chips[chip], how));
    QCOMPARE(s.model().draftMinutes(), minutes);
    // Checks the whole group and not just the chip acted on: exactly one is chosen, and the state
    // told to a screen reader agrees with the one drawn.
    for (ChoiceChip *each : chips) {
        QCOMPARE(accessibleRole(each), QAccessible::RadioButton);
        QCOMPARE(each->chosen(), each == chips[chip]);
        QCOMPARE(accessiblyChecked(each), each == chips[chip]);
    }
    QTest::mouseClick(s.screen->startButton(), Qt::LeftButton);
    QVERIFY(s.model().phase() == Phase::focus);
    QCOMPARE(s.model().session()->minutes, minutes);
}

void TestStartScreen::durationChips()
{
    StartScreenRig s;
    DurationPicker *picker = s.screen->durationPicker();
    const QList<ChoiceChip *> chips = picker->chips();
    QCOMPARE(chips.size(), 5);
    QStringList titles;
    for (ChoiceChip *chip : chips)
        titles << chip->text();
    QCOMPARE(titles, (QStringList { "Custom", "25 min", "45 min", "60 min", "∞" }));
    // The "∞" sign is set larger than the other chips' text.
    QCOMPARE(chips[4]->fontSize(), 15);
    QCOMPARE(chips[1]->fontSize(), 12);

    QTest::mouseClick(chips[1], Qt::LeftButton);
    QCOMPARE(s.model().draftMinutes(), 25);
    QVERIFY(chips[1]->chosen());

    // "Custom" starts from the remembered length, held to 1 … 600; a remembered preset still
    // highlights "Custom" alone.
    struct Case
    {
        // The length remembered in the settings before the click, which may lie outside the
        // allowed range.
        int stored;
        // The length "Custom" must then select: 0 is raised to 1 and 601 lowered to 600.
        int selection;
    };
    for (const Case c : { Case { 0, 1 }, Case { 601, 600 }, Case { 90, 90 }, Case { 25, 25 } }) {
        // Back to the open timer in each round, which closes the editor. Without this the click on
        // "Custom" would find it already open and change nothing, and the newly stored length
        // would not be read.
        QTest::mouseClick(chips[4], Qt::LeftButton);
        QCOMPARE(s.model().draftMinutes(), 0);
        QVERIFY(!picker->customActive());
        s.settings().setCustomMinutes(c.stored);
        QTest::mouseClick(chips[0], Qt::LeftButton);
        QVERIFY(picker->customActive());
        QCOMPARE(s.model().draftMinutes(), c.selection);
        QCOMPARE(picker->minutesField()->text(), QString::number(c.selection));
        QVERIFY(chips[0]->chosen());
        for (int i = 1; i < 5; ++i)
            QVERIFY(!chips[i]->chosen());
    }
    // Tapping it again changes nothing.
    picker->minutesField()->setText(QStringLiteral("77"));
    QTest::mouseClick(chips[0], Qt::LeftButton);
    QCOMPARE(s.model().draftMinutes(), 77);
    QCOMPARE(picker->minutesField()->text(), QStringLiteral("77"));
    // The open timer closes the editor.
    QTest::mouseClick(chips[4], Qt::LeftButton);
    QCOMPARE(s.model().draftMinutes(), 0);
    QVERIFY(!s.shows(picker->editor()));
}

void TestStartScreen::durationEditor()
{
    StartScreenRig s;
    DurationPicker *picker = s.screen->durationPicker();
    QLineEdit *field = picker->minutesField();
    s.model().setDraftMinutes(25);
    QTest::mouseClick(picker->chips()[0], Qt::LeftButton);

    // Typed key by key, so the field is cleaned up while the text grows. The three digits kept go
    // to the draft and to the remembered custom length alike.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("1a2b3c4"));
    QCOMPARE(field->text(), QStringLiteral("123"));
    QCOMPARE(s.model().draftMinutes(), 123);
    QCOMPARE(s.settings().customMinutes(), 123);

    // Nothing usable leaves the length alone.
    field->clear();
    QCOMPARE(s.model().draftMinutes(), 123);
    QTest::keyClicks(field, QStringLiteral("000"));
    QCOMPARE(s.model().draftMinutes(), 123);

    // Capped at 600 while the text stays until Return.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("999"));
    QCOMPARE(s.model().draftMinutes(), 600);
    QCOMPARE(field->text(), QStringLiteral("999"));
    // The task is empty in this test, so Return settles the field's text but has no session to
    // start, and the editor can still be used afterwards.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), QStringLiteral("600"));
    // Leaving the field does the same.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("777"));
    QCOMPARE(field->text(), QStringLiteral("777"));
    // The event is sent by hand, so the check does not depend on the window being active or on
    // where the focus would go next.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &leave);
    QCOMPARE(field->text(), QStringLiteral("600"));

    // The slider shows 180 at most, and writes multiples of 5 to all three.
    QCOMPARE(picker->slider()->value(), 180);
    // A value between two steps: 42 becomes 40, and draft, remembered length and field text must
    // agree on it.
    picker->slider()->setValue(42);
    QCOMPARE(s.model().draftMinutes(), 40);
    QCOMPARE(s.settings().customMinutes(), 40);
    QCOMPARE(field->text(), QStringLiteral("40"));
    QCOMPARE(picker->slider()->accessibleDescription(), QStringLiteral("40 minutes"));
    // One minute is below the thumb's lowest place, 5. The description therefore takes the length
    // from the draft and not from the slider, and uses the singular.
    s.model().setDraftMinutes(1);
    QCOMPARE(picker->slider()->accessibleDescription(), QStringLiteral("1 minute"));

    // A screen reader meets the slider as its keys and a drag do: the thumb in 5 … 180, set and
    // stepped as they set and step it; its description says the length itself.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(picker->slider());
    QAccessibleValueInterface *value = face->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), picker->slider()->minimum());
    QCOMPARE(value->maximumValue().toInt(), picker->slider()->maximum());
    QCOMPARE(value->minimumStepSize().toInt(), picker->slider()->singleStep());
    // One length below the thumb's range and one above it. For 3 the value read is the thumb's 5
    // while the description still says 3 minutes; for 300 the value is 180.
    for (const int length : { 3, 300 }) {
        s.model().setDraftMinutes(length);
        QCOMPARE(value->currentValue().toInt(), picker->slider()->value());
        QCOMPARE(face->text(QAccessible::Description), Fmt::minutes(length));
    }
    // Setting the value over accessibility must go the same way as a drag: rounded to a step,
    // written to draft, field and settings, and held to 180 when 900 is asked for.
    value->setCurrentValue(42);
    QCOMPARE(s.model().draftMinutes(), 40);
    QCOMPARE(field->text(), QStringLiteral("40"));
    QCOMPARE(s.settings().customMinutes(), 40);
    QCOMPARE(value->currentValue().toInt(), 40);
    value->setCurrentValue(900);
    QCOMPARE(s.model().draftMinutes(), 180);
    // The starts are chosen for their edges: 3 lies below the thumb's range, 40 inside it, 180 at
    // its top and 300 above it. The key's result serves as the measure for the action, so no
    // expected length after a step is written down here.
    for (const int from : { 3, 40, 180, 300 }) {
        for (const auto &[action, key] : { std::pair(QAccessibleActionInterface::increaseAction(), Qt::Key_Up),
                 std::pair(QAccessibleActionInterface::decreaseAction(), Qt::Key_Down) }) {
            s.model().setDraftMinutes(from);
            QTest::keyClick(picker->slider(), key);
            const int byKey = s.model().draftMinutes();
            // The key press has moved the draft, so the same start is set again before the action.
            // Otherwise the action would be one step ahead.
            s.model().setDraftMinutes(from);
            QVERIFY(face->actionInterface()->actionNames().contains(action));
            face->actionInterface()->doAction(action);
            QCOMPARE(s.model().draftMinutes(), byKey);
            // What it reads after a step is where the step left the thumb.
            QCOMPARE(value->currentValue().toInt(), picker->slider()->value());
            QVERIFY(value->currentValue().toInt() >= value->minimumValue().toInt());
            QVERIFY(value->currentValue().toInt() <= value->maximumValue().toInt());
        }
    }

    // The end time, with its hours.
    s.model().setDraftMinutes(90);
    // Only the two ends of the text are checked, because the time between them depends on the
    // clock.
    QVERIFY(picker->endsText().startsWith(QStringLiteral("Ends around ")));
    QVERIFY(picker->endsText().endsWith(QStringLiteral(" · 1h 30m")));
}

void TestStartScreen::durationEditorFadesIn()
{
    StartScreenRig s;
    DurationPicker *picker = s.screen->durationPicker();
    s.model().setDraftMinutes(25);
    QTest::mouseClick(picker->chips()[0], Qt::LeftButton);
    // Read before the event loop has run again, so the fade is still at its start. The next line
    // lets events through and gives it up to two seconds to finish.
    QCOMPARE(picker->editorOpacity(), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(picker->editorOpacity(), 1.0, 2000);

    // With motion reduced it is there at once.
    QTest::mouseClick(picker->chips()[1], Qt::LeftButton);
    s.model().setReduceMotion(true);
    QTest::mouseClick(picker->chips()[0], Qt::LeftButton);
    QCOMPARE(picker->editorOpacity(), 1.0);
}

void TestStartScreen::durationFollowsTheDraft()
{
    StartScreenRig s;
    DurationPicker *picker = s.screen->durationPicker();
    // Shown with a length that is no preset, the editor is open at once.
    StartScreenRig other([](ModelRig &) {});
    // The length is set first and the screen then hidden and shown, so the picker meets a length
    // of 30 at the moment it appears. It has to be open at full opacity, without the fade a click
    // brings.
    other.model().setDraftMinutes(30);
    other.screen->hide();
    other.screen->show();
    QVERIFY(other.screen->durationPicker()->customActive());
    QCOMPARE(other.screen->durationPicker()->editorOpacity(), 1.0);

    // From outside: a preset only moves the highlight; a length that is none opens the editor.
    s.model().setDraftMinutes(45);
    QVERIFY(!picker->customActive());
    QVERIFY(picker->chips()[2]->chosen());
    s.model().setDraftMinutes(30);
    QVERIFY(picker->customActive());
    QCOMPARE(picker->minutesField()->text(), QStringLiteral("30"));
    // While it is open, anything set from outside leaves it open with its text.
    s.model().setDraftMinutes(45);
    QVERIFY(picker->customActive());
    QVERIFY(picker->chips()[0]->chosen());
    QVERIFY(!picker->chips()[2]->chosen());
    QCOMPARE(picker->minutesField()->text(), QStringLiteral("30"));
}

void TestStartScreen::noteFollowsThePersonality()
{
    StartScreenRig s;
    QVERIFY(s.shows(s.screen->note()));
    // Changed on a screen already shown: the note has to follow the setting without the screen
    // being built or opened again.
    s.settings().setPersonality(Personality::gremlin);
    QCOMPARE(s.screen->note()->text(), QStringLiteral("let's cause some\nproductive chaos."));
    s.settings().setPersonality(Personality::deadpan);
    QCOMPARE(s.screen->note()->text(), QStringLiteral("AWAITING\nINSTRUCTIONS."));
    QCOMPARE(StartScreen::title(), QStringLiteral("What are we\ndoing today?"));
}

void TestStartScreen::permissionNotice()
{
    // Trust is taken away before the model is built, so the screen starts with the notice. It
    // needs both: no trust, and window titles being wanted, which is why switching the tracking
    // off hides it below.
    StartScreenRig s([](ModelRig &rig) { rig.trust.trusted = false; });
    PermissionNudge *notice = s.screen->permissionNudge();
    QVERIFY(s.shows(notice));
    QCOMPARE(notice->text(), QStringLiteral("Window titles are off. I'm half blind."));
    QCOMPARE(notice->linkTitle(), QStringLiteral("Enable"));
    QCOMPARE(notice->height(), 30);
    s.settings().setTrackWindowTitles(false);
    QVERIFY(!s.shows(notice));
    s.settings().setTrackWindowTitles(true);
    QVERIFY(s.shows(notice));

    // Granted meanwhile (a window manager came up): gone within the model's next re-reads.
    s.rig.trust.trusted = true;
    // Changing the fake tells nobody. The model finds out when it next reads the trust, so the
    // clock runs for one such interval before the screen is checked, in both directions.
    s.rig.run(int(AppModel::trustEvery));
    QVERIFY(!s.shows(notice));
    s.rig.trust.trusted = false;
    s.rig.run(int(AppModel::trustEvery));
    QVERIFY(s.shows(notice));

    // Still untrusted, "Enable" asks for the page that explains why; trusted, the notice goes.
    QSignalSpy pages(&s.model().permissions(), &Permissions::settingsPageRequested);
    QTest::mouseClick(notice->link(), Qt::LeftButton);
    QCOMPARE(pages.count(), 1);
    QVERIFY(s.shows(notice));
    // No time is run between this and the click, so the notice can go only because the link reads
    // the trust again itself and does not wait for the next interval.
    s.rig.trust.trusted = true;
    QTest::mouseClick(notice->link(), Qt::LeftButton);
    QVERIFY(!s.shows(notice));
}

void TestStartScreen::workdayLineSwitches()
{
    StartScreenRig s;
    WorkdayLine *line = s.screen->workdayLine();
    QVERIFY(!s.shows(line));
    // With all seven days and a start at midnight, neither the weekday nor the start can put the
    // clock outside work. The end is the one bound left: 1080 = 18 × 60, shown as 18:00.
    s.settings().setWorkDays({ 1, 2, 3, 4, 5, 6, 7 });
    s.settings().setWorkStart(0);
    s.settings().setWorkEnd(1080);
    s.settings().setStoredWorkHours(true);
    // Lets the model look at the clock again with the new hours; the same is done after the end is
    // changed below.
    s.rig.run(1);
    QVERIFY(s.shows(line));
    QCOMPARE(line->text(), QStringLiteral("Workday until 18:00."));
    QCOMPARE(line->symbol(), QStringLiteral("briefcase"));
    QCOMPARE(line->linkTitle(), QStringLiteral("Day off"));

    // The same link does both: the first click takes the day off, the second ends it, and the
    // line's text, symbol and link title follow.
    QTest::mouseClick(line->link(), Qt::LeftButton);
    QCOMPARE(line->text(), QStringLiteral("Day off. I'm not watching."));
    QCOMPARE(line->symbol(), QStringLiteral("moon.zzz"));
    QCOMPARE(line->linkTitle(), QStringLiteral("I'm back"));
    QVERIFY(s.model().isDayOff());

    QTest::mouseClick(line->link(), Qt::LeftButton);
    QVERIFY(!s.model().isDayOff());
    QCOMPARE(line->text(), QStringLiteral("Workday until 18:00."));
    QCOMPARE(line->linkTitle(), QStringLiteral("Day off"));

    // Outside the hours: no switch.
    s.settings().setWorkEnd(1);
    s.rig.run(1);
    QCOMPARE(line->text(), QStringLiteral("Workday's over."));
    QCOMPARE(line->linkTitle(), QString());
}

// Tab goes through the screen as it reads, top to bottom and left to right within a row, rows
// made later (plan items, recent tasks, the chips' contents) included.
void TestStartScreen::tabFollowsTheLayout()
{
    // Switches on the optional parts together, so that the tab order is checked on the fullest
    // screen and not on the few controls of a bare one.
    StartScreenRig s([](ModelRig &rig) {
        rig.settings->setStoredGuessTask(true);
        rig.settings->setStoredBreadcrumbs(true);
        rig.settings->setStoredDailyPlan(true);
        rig.settings->setStoredTaskKinds(true);
        rig.settings->setStoredJustGo(true);
        rig.settings->setStoredAskFirstStep(true);
    });
    s.model().plan().leave(Breadcrumb {
        QStringLiteral("Quarterly report"), Outcome::partly, QStringLiteral("Draw the charts"), s.rig.clock.now() });
    s.model().setGuess(TaskGuess { QStringLiteral("Mail"), false, std::nullopt });
    s.model().plan().add(QStringLiteral("Write the report"), 30, std::nullopt);
    s.model().plan().add(QStringLiteral("Call the bank"), 25, std::nullopt);
    s.model().history().addRecentTask(QStringLiteral("One"));
    // Tall enough for the extra parts. The order is judged by where the pieces lie, so the window
    // must also be exposed, with its layout done, before they are compared.
    s.screen->resize(340, 1100);
    QVERIFY(QTest::qWaitForWindowExposed(s.screen.get()));
    QVERIFY(s.shows(s.screen->guessChip()));
    QVERIFY(s.shows(s.screen->planPicker()));

    // Gathers the faults in one list, so a failure names them together and not just the first.
    const QStringList faults = tabOrderFaults(s.screen.get(), 11);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestStartScreen)
#include "TestStartScreen.moc"
