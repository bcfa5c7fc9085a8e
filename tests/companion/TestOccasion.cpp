/*
 * Checks which special day a date falls on, what each such day brings with it, and how the enums
 * behind them convert to and from text. The date tests pass a day and an optional install day to
 * occasionOn and compare the answer as text, with "none" standing for no occasion. Their rows also
 * fix the precedence when two occasions meet on one date. The later tests start from an occasion
 * name, parse it, and check the title, costume and guest visit found for it. Tables and
 * expectations use the raw enum names, so renaming an enum value breaks rows here.
 */
#include "companion/Occasion.h"
#include "companion/Surprises.h"
#include "sensing/WorkSchedule.h"

#include <QTest>

namespace {

// Turns the empty optional into the word "none", so a row can expect no occasion in the same
// column as a real one, and a failed comparison prints two readable words.
QString name(const std::optional<Occasion> &occasion)
{
    return occasion ? toString(*occasion) : QStringLiteral("none");
}

// Keeps two cases apart: empty text gives no install day at all, while text that does not parse
// gives an optional holding an invalid QDate, the state noDateNoOccasion passes on purpose.
std::optional<QDate> day(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return QDate::fromString(text, Qt::ISODate);
}

} // namespace

// Qt Test runs the private slots as test cases. A slot whose name ends in _data runs first and
// fills the table for the slot of the same name, which then runs once per row; the two must
// therefore keep matching names, and each QFETCH must match a column's name and type.
class TestOccasion : public QObject
{
    Q_OBJECT

private slots:
    // Rows come in groups: fixed dates, Easter, day 256, Friday the 13th, then anniversaries. Near
    // misses sit beside the hits, so a rule that is a day too wide fails as surely as one that is
    // missing. An empty second column means no install day.
    void dates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("occasion");

        QTest::newRow("new year") << "2025-01-01"
                                  << ""
                                  << "newYear";
        QTest::newRow("valentines") << "2025-02-14"
                                    << ""
                                    << "valentines";
        QTest::newRow("april fools") << "2025-04-01"
                                     << ""
                                     << "aprilFools";
        QTest::newRow("pirate day") << "2025-09-19"
                                    << ""
                                    << "pirateDay";
        QTest::newRow("halloween") << "2025-10-31"
                                   << ""
                                   << "halloween";
        // December 23 and 27 fence in the three Christmas days, and the rows between them use
        // three different years, as the year must not matter.
        QTest::newRow("december 23") << "2025-12-23"
                                     << ""
                                     << "none";
        QTest::newRow("december 24") << "2025-12-24"
                                     << ""
                                     << "christmas";
        QTest::newRow("december 25") << "2026-12-25"
                                     << ""
                                     << "christmas";
        QTest::newRow("december 26") << "2027-12-26"
                                     << ""
                                     << "christmas";
        QTest::newRow("december 27") << "2025-12-27"
                                     << ""
                                     << "none";
        QTest::newRow("december 31") << "2025-12-31"
                                     << ""
                                     << "newYearsEve";
        QTest::newRow("an ordinary day") << "2025-05-07"
                                         << ""
                                         << "none";

        QTest::newRow("easter 2024") << "2024-03-31"
                                     << ""
                                     << "easter";
        QTest::newRow("easter 2025") << "2025-04-20"
                                     << ""
                                     << "easter";
        // Only the Sunday counts: the day after Easter 2025 (April 20) is an ordinary day again.
        QTest::newRow("easter monday 2025") << "2025-04-21"
                                            << ""
                                            << "none";
        // The fixed date wins when Easter falls on April 1.
        QTest::newRow("easter 2018 on april 1") << "2018-04-01"
                                                << ""
                                                << "aprilFools";

        // January to August has 244 days in a leap year, so day 256 is September 12 (244 + 12). In
        // a common year it has 243, which moves the day to September 13 (243 + 13).
        QTest::newRow("day 256, leap year") << "2024-09-12"
                                            << ""
                                            << "programmersDay";
        QTest::newRow("day 256, common year") << "2025-09-13"
                                              << ""
                                              << "programmersDay";
        // One day too late: 243 + 14 = 257.
        QTest::newRow("day 257, common year") << "2025-09-14"
                                              << ""
                                              << "none";
        // One day too early in a common year: 243 + 12 = 255. A rule fixed to September 12 would
        // fail here.
        QTest::newRow("september 12, common year") << "2025-09-12"
                                                   << ""
                                                   << "none";
        // Friday, September 13: day 256 of a common year, but day 257 of a leap year.
        QTest::newRow("friday sep 13, common year") << "2019-09-13"
                                                    << ""
                                                    << "programmersDay";
        QTest::newRow("friday sep 13, leap year") << "2024-09-13"
                                                  << ""
                                                  << "friday13";

        // Needs both halves, the weekday and the day of the month. The rows below give another
        // month, then a 13th that is a Saturday and a Friday that is the 12th.
        QTest::newRow("friday the 13th") << "2025-06-13"
                                         << ""
                                         << "friday13";
        QTest::newRow("friday the 13th of february") << "2026-02-13"
                                                     << ""
                                                     << "friday13";
        QTest::newRow("saturday the 13th") << "2025-12-13"
                                           << ""
                                           << "none";
        // The same date as the common-year September 12 row, this time for its weekday.
        QTest::newRow("friday the 12th") << "2025-09-12"
                                         << ""
                                         << "none";

        // Zero years is not an anniversary; the first one comes a full year later, in the next
        // row.
        QTest::newRow("install day itself") << "2024-03-05"
                                            << "2024-03-05"
                                            << "none";
        QTest::newRow("first anniversary") << "2025-03-05"
                                           << "2024-03-05"
                                           << "anniversary";
        QTest::newRow("sixth anniversary") << "2030-03-05"
                                           << "2024-03-05"
                                           << "anniversary";
        // Month and day match but the year is earlier (2023 against 2024), so comparing month and
        // day alone would wrongly find an anniversary.
        QTest::newRow("the day before installing") << "2023-03-05"
                                                   << "2024-03-05"
                                                   << "none";
        QTest::newRow("the day after an anniversary") << "2025-03-06"
                                                      << "2024-03-05"
                                                      << "none";
        QTest::newRow("no install day") << "2025-03-05"
                                        << ""
                                        << "none";
        // Both an anniversary and New Year's Eve: the calendar occasion wins. The next two rows
        // expect the same of Halloween and Friday the 13th.
        QTest::newRow("installed on december 31") << "2024-12-31"
                                                  << "2023-12-31"
                                                  << "newYearsEve";
        QTest::newRow("installed on halloween") << "2026-10-31"
                                                << "2025-10-31"
                                                << "halloween";
        // The weekday of the later date decides: June 13 was a Tuesday in 2023 but is a Friday in
        // 2025.
        QTest::newRow("installed on a friday the 13th") << "2025-06-13"
                                                        << "2023-06-13"
                                                        << "friday13";
        // The anniversary follows the calendar date, not the feast: in 2025 Easter is on April 20,
        // so March 31 is left with the anniversary alone.
        QTest::newRow("installed on easter 2024") << "2025-03-31"
                                                  << "2024-03-31"
                                                  << "anniversary";
        // An install on February 29 has its anniversary on February 29 only. Neither February 28
        // nor March 1 stands in for it, so after 2024 the first one comes in 2028.
        QTest::newRow("feb 29 in a common year") << "2025-02-28"
                                                 << "2024-02-29"
                                                 << "none";
        QTest::newRow("march 1 after feb 29") << "2025-03-01"
                                              << "2024-02-29"
                                              << "none";
        QTest::newRow("feb 29 in the next leap year") << "2028-02-29"
                                                      << "2024-02-29"
                                                      << "anniversary";
    }
    // Puts each row through both overloads of occasionOn, the one for a date and the one for a
    // moment, which must agree.
    void dates()
    {
        QFETCH(QString, date);
        QFETCH(QString, installed);
        QFETCH(QString, occasion);
        const QDate when = QDate::fromString(date, Qt::ISODate);
        // Without this check a mistyped date would become an invalid QDate, which has no occasion,
        // and a row expecting "none" would pass without testing anything.
        QVERIFY(when.isValid());
        QCOMPARE(name(occasionOn(when, day(installed))), occasion);
        // A moment counts by its local date, from the first second of the day to the last.
        QCOMPARE(name(occasionOn(QDateTime(when, QTime(0, 0)), day(installed))), occasion);
        // Both ends of the day matter because a detour through UTC would shift one of them: at
        // UTC+2, local midnight is still 22:00 of the day before.
        QCOMPARE(name(occasionOn(QDateTime(when, QTime(23, 59, 59)), day(installed))), occasion);
    }

    // Default-built QDate and QDateTime values are invalid, and both overloads must answer them
    // with an empty optional.
    void noDateNoOccasion()
    {
        QVERIFY(!occasionOn(QDate()));
        QVERIFY(!occasionOn(QDateTime()));
        // An install day that is not a date gives no anniversary.
        QVERIFY(!occasionOn(QDate(2025, 3, 5), QDate()));
    }

    // Checks Surprises::easter by its properties (a real date, a Sunday, within the possible
    // range) rather than against a list of dates, then checks that occasionOn agrees with it.
    // Exact dates are pinned by the Easter rows of dates_data.
    void everyEasterIsEaster()
    {
        // Easter moves between March 22 and April 25; on each of them the rule must land on it.
        for (int year = 1990; year <= 2100; ++year) {
            const Surprises::MonthDay easter = Surprises::easter(year);
            const QDate date(year, easter.month, easter.day);
            QVERIFY2(date.isValid(), qPrintable(QString::number(year)));
            // This numbering starts with Sunday as 1, unlike QDate::dayOfWeek, where 1 is Monday
            // and Sunday is 7.
            QCOMPARE(WorkSchedule::weekday(date), 1); // a Sunday
            QVERIFY(date >= QDate(year, 3, 22) && date <= QDate(year, 4, 25));
            // April 1 is the one fixed occasion in that range, so in a year such as 2018 the
            // expected answer changes. No install day is passed, so an anniversary cannot
            // interfere.
            const QString expected
                = date == QDate(year, 4, 1) ? QStringLiteral("aprilFools") : QStringLiteral("easter");
            QCOMPARE(name(occasionOn(date)), expected);
        }
    }

    // An empty costume means the occasion has none. An empty guest means no visit, and then the
    // headline and line columns are not compared.
    void occasions_data()
    {
        QTest::addColumn<QString>("occasion");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("costume");
        QTest::addColumn<QString>("guest");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("line");

        QTest::newRow("newYear") << "newYear"
                                 << "New Year's Day"
                                 << "partyHat"
                                 << "calendarPage"
                                 << "NEW YEAR, SAME TABS."
                                 << "Happy new year. I'll be watching all of it.";
        QTest::newRow("valentines") << "valentines"
                                    << "Valentine's Day"
                                    << "heart"
                                    << "envelope"
                                    << "BE MINE?"
                                    << "It looks like you're writing a love letter. Would you like help?";
        QTest::newRow("aprilFools") << "aprilFools"
                                    << "April Fools' Day"
                                    << "paperclipBrows"
                                    << "paperclip"
                                    << "IT LOOKS LIKE IT'S APRIL 1."
                                    << "I'm running things today. Would you like help? You're getting it anyway.";
        QTest::newRow("easter") << "easter"
                                << "Easter"
                                << "eggshell"
                                << "egg"
                                << "YOU FOUND ME."
                                << "Happy Easter. That's the whole egg.";
        // A costume without a guest, so the last two columns are only fillers to complete the row.
        QTest::newRow("pirateDay") << "pirateDay"
                                   << "Talk Like a Pirate Day"
                                   << "eyepatch"
                                   << ""
                                   << ""
                                   << "";
        // The reverse of the pirate row: a guest but no costume.
        QTest::newRow("programmersDay") << "programmersDay"
                                        << "Programmer's Day"
                                        << ""
                                        << "rubberDuck"
                                        << "DAY 256."
                                        << "Happy Programmer's Day. Explain your bug to me. Out loud.";
        QTest::newRow("friday13") << "friday13"
                                  << "Friday the 13th"
                                  << "catEars"
                                  << "blackCat"
                                  << "FRIDAY THE 13TH."
                                  << QString::fromUtf8("Don't let me cross your path\u2026 to Reddit.");
        QTest::newRow("halloween") << "halloween"
                                   << "Halloween"
                                   << "pumpkin"
                                   << "tabGhost"
                                   << "BOO."
                                   << "I'm the ghost of every tab you never closed.";
        QTest::newRow("christmas") << "christmas"
                                   << "Christmas"
                                   << "santaHat"
                                   << "fairyLights"
                                   << "WORKING ON CHRISTMAS?"
                                   << "Why? Go and eat something.";
        QTest::newRow("newYearsEve") << "newYearsEve"
                                     << "New Year's Eve"
                                     << "partyHat"
                                     << "partyPopper" << QString::fromUtf8("10\u2026 9\u2026 8\u2026")
                                     << QString::fromUtf8("\u2026back to work. Kidding. Go and celebrate.");
        // This line is the wording for one year, the count that occasions() passes; other counts
        // are in anniversaryCountsTheYears_data.
        QTest::newRow("anniversary") << "anniversary"
                                     << "Your ZU! anniversary"
                                     << "partyHat"
                                     << "cake"
                                     << "HAPPY ZU! DAY."
                                     << "A year of nagging. Thanks for staying.";
    }
    // Parses the name back into an Occasion and looks up everything that hangs on it.
    void occasions()
    {
        QFETCH(QString, occasion);
        QFETCH(QString, title);
        QFETCH(QString, costume);
        QFETCH(QString, guest);
        QFETCH(QString, headline);
        QFETCH(QString, line);

        const auto parsed = fromString<Occasion>(occasion);
        // Ends the row on an unknown name, before the empty optional would be dereferenced below.
        QVERIFY(parsed);
        // The leading :: is needed because QFETCH has declared a local variable called title,
        // which hides the function; costume below has the same clash.
        QCOMPARE(::title(*parsed), title);
        const auto worn = ::costume(*parsed);
        // A missing costume becomes a null QString, which compares equal to the empty string of
        // the row.
        QCOMPARE(worn ? toString(*worn) : QString(), costume);
        const auto guestVisit = visit(*parsed, 1);
        QCOMPARE(guestVisit ? toString(guestVisit->guest) : QString(), guest);
        // Pirate day has no visit to read from. That a visit is there when expected has already
        // been settled by the guest comparison above.
        if (guestVisit) {
            QCOMPARE(guestVisit->headline, headline);
            QCOMPARE(guestVisit->line, line);
        }
    }

    // One year is spelled out as "A year"; from two on the number is written in front of "years".
    void anniversaryCountsTheYears_data()
    {
        QTest::addColumn<int>("years");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << 1 << "A year of nagging. Thanks for staying.";
        QTest::newRow("two") << 2 << "2 years of nagging. Thanks for staying.";
        QTest::newRow("three") << 3 << "3 years of nagging. Thanks for staying.";
        QTest::newRow("twelve") << 12 << "12 years of nagging. Thanks for staying.";
    }
    void anniversaryCountsTheYears()
    {
        QFETCH(int, years);
        QFETCH(QString, line);
        // Dereferences the visit unchecked, relying on the anniversary having a guest, as its row
        // in occasions_data requires.
        QCOMPARE(visit(Occasion::anniversary, years)->line, line);
        // Only the anniversary looks at the years.
        QCOMPARE(visit(Occasion::halloween, years)->line, visit(Occasion::halloween, 1)->line);
    }

    // Pins the spelling, the number and the order of the enum values, since whole lists are
    // compared. Adding, renaming or moving a value means changing the matching list here.
    void casesAndRawValues()
    {
        QStringList occasions;
        for (Occasion occasion : allCases<Occasion>())
            occasions << toString(occasion);
        QCOMPARE(occasions,
            QStringList({ "newYear", "valentines", "aprilFools", "easter", "pirateDay", "programmersDay", "friday13",
                "halloween", "christmas", "newYearsEve", "anniversary" }));

        QStringList costumes;
        for (Costume costume : allCases<Costume>())
            costumes << toString(costume);
        QCOMPARE(costumes,
            QStringList(
                { "partyHat", "heart", "paperclipBrows", "eggshell", "eyepatch", "catEars", "pumpkin", "santaHat" }));
        QVERIFY(fromString<Costume>(u"santaHat") == Costume::santaHat);
        // Parsing is exact: a different capital, like an unknown word, gives an empty optional
        // rather than a nearest match.
        QVERIFY(!fromString<Costume>(u"SantaHat"));
        QVERIFY(!fromString<Costume>(u"santahat"));
        QVERIFY(!fromString<Costume>(u"crown"));
        QVERIFY(!fromString<Occasion>(u"Easter"));

        QStringList guests;
        for (Guest guest : allCases<Guest>())
            guests << toString(guest);
        // One more guest than the occasions bring: no row of occasions_data expects the mug.
        QCOMPARE(guests,
            QStringList({ "paperclip", "calendarPage", "envelope", "egg", "rubberDuck", "blackCat", "tabGhost",
                "fairyLights", "partyPopper", "cake", "mug" }));
    }

    void guests_data()
    {
        QTest::addColumn<QString>("guest");
        QTest::addColumn<QString>("title");
        QTest::newRow("paperclip") << "paperclip"
                                   << "Paperclip";
        QTest::newRow("calendarPage") << "calendarPage"
                                      << "Calendar page";
        QTest::newRow("envelope") << "envelope"
                                  << "Envelope";
        QTest::newRow("egg") << "egg"
                             << "Egg";
        QTest::newRow("rubberDuck") << "rubberDuck"
                                    << "Rubber duck";
        QTest::newRow("blackCat") << "blackCat"
                                  << "Black cat";
        QTest::newRow("tabGhost") << "tabGhost"
                                  << "Tab ghost";
        QTest::newRow("fairyLights") << "fairyLights"
                                     << "Fairy lights";
        QTest::newRow("partyPopper") << "partyPopper"
                                     << "Party popper";
        QTest::newRow("cake") << "cake"
                              << "Cake";
        QTest::newRow("mug") << "mug"
                             << "Mug";
    }
    // Covers the titles by guest rather than by occasion, which is how the mug gets checked too.
    void guests()
    {
        QFETCH(QString, guest);
        QFETCH(QString, title);
        const auto parsed = fromString<Guest>(guest);
        QVERIFY(parsed);
        QCOMPARE(::title(*parsed), title);
    }

    // Changes one field at a time in a copy and expects it to stop being equal, so an operator==
    // that skipped the line or the guest would fail.
    void visitsCompareByEveryField()
    {
        const GuestVisit duck = *visit(Occasion::programmersDay);
        GuestVisit other = duck;
        QVERIFY(other == duck);
        other.line += QLatin1Char('!');
        QVERIFY(!(other == duck));
        // Restores the copy first, so that the guest is the only difference in the next check.
        other = duck;
        other.guest = Guest::mug;
        QVERIFY(!(other == duck));
        QVERIFY(!(PaperclipTip::letter == PaperclipTip::found));
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOccasion)
#include "TestOccasion.moc"
