/*
 * Qt Test runs a slot such as easter() once per row of the table that its partner ending in _data
 * fills. The slot reads the row with QFETCH and compares the result of one call into Surprises
 * with the expected column. Two slots, yearsCountWholeDays() and sets(), take no table and spell
 * out their cases. The calls need no object, and the class has no fields, so neither rows nor
 * slots depend on the order they run in.
 */
#include "companion/Surprises.h"

#include <QTest>

#include <optional>

class TestSurprises : public QObject
{
    Q_OBJECT

private slots:
    // The column names and types must match the QFETCH lines in easter(), because Qt Test looks
    // the data up by name at run time. Month and day stay separate numbers so that the row can be
    // built into a MonthDay there.
    void easter_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("2024") << 2024 << 3 << 31;
        QTest::newRow("2025") << 2025 << 4 << 20;
        QTest::newRow("2018, on april 1") << 2018 << 4 << 1;
        QTest::newRow("2008, early") << 2008 << 3 << 23;
        QTest::newRow("2011") << 2011 << 4 << 24;
        QTest::newRow("2000") << 2000 << 4 << 23;
        QTest::newRow("2038, the latest") << 2038 << 4 << 25;
        // Together with April 25 in the row above, this marks the two ends of the range in which
        // Gregorian Easter can fall. An error of one week in the calculation would push either of
        // these rows out of that range.
        QTest::newRow("2285, the earliest") << 2285 << 3 << 22;
    }
    void easter()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        // The parentheses around the MonthDay keep the comma inside its braces from splitting the
        // macro's argument.
        QVERIFY(Surprises::easter(year) == (Surprises::MonthDay { month, day }));
    }

    // The expected number is the count of anniversaries reached, held to at least 1. From
    // 2024-03-05, the day 2026-03-04 has reached one and gives 1, while 2026-03-05 gives 2. The
    // install day has reached none and still gives 1, as do a reversed pair and a null date.
    void years_data()
    {
        QTest::addColumn<QDate>("since");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("years");
        const QDate installed(2024, 3, 5);
        QTest::newRow("install day") << installed << installed << 1;
        QTest::newRow("a month later") << installed << QDate(2024, 4, 5) << 1;
        QTest::newRow("first anniversary") << installed << QDate(2025, 3, 5) << 1;
        QTest::newRow("the day before the second") << installed << QDate(2026, 3, 4) << 1;
        QTest::newRow("second anniversary") << installed << QDate(2026, 3, 5) << 2;
        QTest::newRow("the day before the third") << installed << QDate(2027, 3, 4) << 2;
        QTest::newRow("tenth anniversary") << installed << QDate(2034, 3, 5) << 10;
        QTest::newRow("backwards") << installed << QDate(2020, 3, 5) << 1;
        // 2026 has no February 29, so the anniversary has no day of its own. The row asks only
        // that it has been reached by March 1.
        QTest::newRow("from february 29") << QDate(2024, 2, 29) << QDate(2026, 3, 1) << 2;
        QTest::newRow("no date") << QDate() << QDate(2026, 3, 5) << 1;
    }
    void years()
    {
        QFETCH(QDate, since);
        QFETCH(QDate, to);
        QFETCH(int, years);
        QCOMPARE(Surprises::years(since, to), years);
    }

    void yearsCountWholeDays()
    {
        // Late on the install day and early on the second anniversary: the times do not matter.
        const QDateTime since(QDate(2024, 3, 5), QTime(23, 30));
        // Here 23 hours and 20 minutes are missing to two full years, so counting elapsed time
        // would give 1. The next line guards the other side: 23:59 is later in the day than 23:30,
        // but the date is still one short.
        QCOMPARE(Surprises::years(since, QDateTime(QDate(2026, 3, 5), QTime(0, 10))), 2);
        QCOMPARE(Surprises::years(since, QDateTime(QDate(2026, 3, 4), QTime(23, 59))), 1);
    }

    // The whole text has to be one of the known phrases once case, outer white space and the bangs
    // or full stops at its ends are ignored. Inner characters count exactly, so a doubled space or
    // a stop inside a word fails, and so does a phrase followed by more words.
    void honestTasks_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<bool>("honest");
        QTest::newRow("capitals, spaces, bangs") << "  PROCRASTINATING!!  " << true;
        QTest::newRow("final full stop") << "nothing much." << true;
        QTest::newRow("procrastinate") << "procrastinate" << true;
        QTest::newRow("procrastination, mixed ends") << "Procrastination!.!" << true;
        QTest::newRow("nothing") << "Nothing" << true;
        QTest::newRow("doomscroll") << "doomscroll" << true;
        QTest::newRow("doomscrolling.") << "Doomscrolling." << true;
        QTest::newRow("new lines and tabs") << "\n\tnothing \n" << true;
        QTest::newRow("leading bang") << "!nothing" << true;
        QTest::newRow("only the start") << "nothing much to do" << false;
        QTest::newRow("question mark") << "procrastinating?" << false;
        QTest::newRow("two inner spaces") << "nothing  much" << false;
        QTest::newRow("stop inside") << "no.thing" << false;
        // Taking off the stop leaves "nothing much" with a space behind it, and that space must
        // not be trimmed in a second pass.
        QTest::newRow("space before the stop") << "nothing much ." << false;
        QTest::newRow("a real task") << "write the report" << false;
        QTest::newRow("empty") << "" << false;
        // Nothing remains once the bangs are gone, and an empty remainder must not count as a
        // match.
        QTest::newRow("only bangs") << "!!!" << false;
    }
    void honestTasks()
    {
        QFETCH(QString, task);
        QFETCH(bool, honest);
        QCOMPARE(Surprises::isHonestTask(task), honest);
    }

    // Two different rules give true. "zy" must be the entire text, apart from case and outer
    // spaces, while "zu!" with its bang may stand anywhere in it. That is why "cozy chair" fails
    // although it contains the letters.
    void aboutZy_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<bool>("about");
        QTest::newRow("zy") << "zy" << true;
        QTest::newRow("Zy with spaces") << "  Zy " << true;
        QTest::newRow("ZY") << "ZY" << true;
        QTest::newRow("mentions ZU!") << "fix the ZU! bug" << true;
        QTest::newRow("Zu! alone") << "Zu!" << true;
        QTest::newRow("zu without bang") << "zu" << false;
        QTest::newRow("starts with zy") << "zyzzyva" << false;
        QTest::newRow("zy inside") << "cozy chair" << false;
        QTest::newRow("empty") << "" << false;
    }
    void aboutZy()
    {
        QFETCH(QString, task);
        QFETCH(bool, about);
        QCOMPARE(Surprises::isAboutZy(task), about);
    }

    // Either the domain or the title is enough. The domain must equal a known host exactly and
    // counts even outside a browser. The title counts only in a browser, and must begin with "ZU!"
    // in capitals, followed by the end or by something not glued on: "ZU! home" passes and "ZU!s"
    // does not.
    void ownSite_data()
    {
        QTest::addColumn<QString>("domain"); // "-" for none
        QTest::addColumn<QString>("title"); // "-" for none
        QTest::addColumn<bool>("browser");
        QTest::addColumn<bool>("own");
        QTest::newRow("own host") << "zy.app"
                                  << "-" << true << true;
        QTest::newRow("own host, www") << "www.zy.app"
                                       << "-" << true << true;
        QTest::newRow("own host outside a browser") << "zy.app"
                                                    << "Anything" << false << true;
        QTest::newRow("a sub-domain") << "docs.zy.app"
                                      << "-" << true << false;
        QTest::newRow("title with a dash") << "-" << QString::fromUtf8("ZU! \u2014 Focus companion") << true << true;
        QTest::newRow("same title outside a browser")
            << "-" << QString::fromUtf8("ZU! \u2014 Focus companion") << false << false;
        // A foreign domain does not veto a matching title; the two are judged separately.
        QTest::newRow("other host, our title") << "example.com"
                                               << "ZU! home" << true << true;
        QTest::newRow("just the name") << "-"
                                       << "ZU!" << true << true;
        QTest::newRow("name with more glued on") << "-"
                                                 << "ZU!s" << true << false;
        QTest::newRow("lower case") << "-"
                                    << "zu! home" << true << false;
        QTest::newRow("name later in the title") << "-"
                                                 << "Reading about ZU! " << true << false;
        QTest::newRow("no title") << "-"
                                  << "-" << true << false;
        QTest::newRow("nothing at all") << "-"
                                        << "-" << false << false;
    }
    void ownSite()
    {
        QFETCH(QString, domain);
        QFETCH(QString, title);
        QFETCH(bool, browser);
        QFETCH(bool, own);
        // A table cell cannot leave a QString out, so "-" stands in for a missing value and
        // becomes nullopt here. Naming std::optional<QString> in the second branch gives both
        // branches of the conditional a common type.
        const auto optional = [](const QString &text) {
            return text == QLatin1String("-") ? std::nullopt : std::optional<QString>(text);
        };
        QCOMPARE(Surprises::isOwnSite(optional(domain), optional(title), browser), own);
    }

    // "letter" counts anywhere, even inside "Newsletter", but "dear" has to be a word with a space
    // after it. "Endear yourself" contains "dear " and still fails, because the word does not
    // begin there; "Dear" alone fails for want of the space.
    void letters_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("letter");
        QTest::newRow("starts with Dear") << "Dear Sam - Untitled document" << true;
        QTest::newRow("letter in capitals") << "Cover LETTER.odt" << true;
        QTest::newRow("dear in the middle") << "Oh dear me" << true;
        QTest::newRow("newsletter") << "Newsletter draft" << true;
        QTest::newRow("Deary") << "Deary me" << false;
        QTest::newRow("dear alone") << "Dear" << false;
        QTest::newRow("endear") << "Endear yourself" << false;
        QTest::newRow("plain") << "Quarterly report" << false;
        QTest::newRow("empty") << "" << false;
    }
    void letters()
    {
        QFETCH(QString, title);
        QFETCH(bool, letter);
        QCOMPARE(Surprises::looksLikeLetter(title), letter);
    }

    // A text summons in one of two ways: it is a single known word once outer spaces and
    // punctuation are ignored, or it begins with the full phrase "it looks like". Further words
    // are allowed after the phrase but not after the word.
    void paperclip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("summons");
        QTest::newRow("clippy?") << "clippy?" << true;
        QTest::newRow("Clippy!!") << "Clippy!!" << true;
        QTest::newRow("paperclip.") << " paperclip. " << true;
        QTest::newRow("question first") << "?clippy" << true;
        QTest::newRow("it looks like") << "It looks like you're writing a letter" << true;
        QTest::newRow("just the phrase") << "it looks like" << true;
        QTest::newRow("paper clip") << "paper clip" << false;
        QTest::newRow("clippy and more") << "clippy is great" << false;
        QTest::newRow("almost the phrase") << "it looks lik" << false;
        QTest::newRow("empty") << "" << false;
    }
    void paperclip()
    {
        QFETCH(QString, text);
        QFETCH(bool, summons);
        QCOMPARE(Surprises::summonsPaperclip(text), summons);
    }

    void sets()
    {
        const QSet<QString> &apps = Surprises::letterApps();
        QVERIFY(apps.contains(QStringLiteral("com.microsoft.Word")));
        QVERIFY(apps.contains(QStringLiteral("libreoffice-writer")));
        QVERIFY(apps.contains(QStringLiteral("org.gnome.TextEditor")));
        QVERIFY(apps.contains(QStringLiteral("org.kde.kate")));
        QVERIFY(!apps.contains(QStringLiteral("firefox")));
        // The size and the loop work together: the loop rules out any host but these two, and the
        // size catches an added or dropped entry.
        QCOMPARE(Surprises::ownDomains().size(), 2);
        for (const QString &host : Surprises::ownDomains())
            QVERIFY(host == QLatin1String("zy.app") || host == QLatin1String("www.zy.app"));
    }
};

// These checks need no window system, so the guiless main creates just a QCoreApplication. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSurprises)
#include "TestSurprises.moc"
