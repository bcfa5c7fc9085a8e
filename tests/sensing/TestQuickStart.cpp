#include "sensing/QuickStart.h"

#include <QTest>

class TestQuickStart : public QObject
{
    Q_OBJECT

private slots:
    void splitsTaskAndLength_data();
    void splitsTaskAndLength();
    void blankLineGivesNothing_data();
    void blankLineGivesNothing();
    void defaultLengthIsPassedThrough();
    void hostileLinesGiveAQuietOutcome_data();
    void hostileLinesGiveAQuietOutcome();
};

void TestQuickStart::splitsTaskAndLength_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("minutes");

    const auto row = [](const char *line, const char *task, int minutes) {
        QTest::newRow(line) << QString::fromUtf8(line) << QString::fromUtf8(task) << minutes;
    };
    // With a default of 25 minutes.
    row("Write intro 45", "Write intro", 45);
    row("Write intro 47", "Write intro 47", 25);
    row("Write intro for 47", "Write intro", 47);
    row("Write intro 2h", "Write intro", 120);
    row("Write intro 12 hours", "Write intro", 600);
    row("Write intro 0m", "Write intro", 1);
    row("Write intro 250", "Write intro 250", 25);
    row("Write intro 250m", "Write intro", 250);
    row("Write intro 45M", "Write intro", 45);
    row("Read chapter 10", "Read chapter", 10);
    row("Read chapter 3", "Read chapter 3", 25);
    row("45", "45", 25);
    row("45 min", "45 min", 25);
    row("Write 1005", "Write 1", 5);
    row("Write 1000", "Write 1000", 25);

    // Round numbers: multiples of 5 from 5 to 240.
    row("Write intro 5", "Write intro", 5);
    row("Write intro 240", "Write intro", 240);
    row("Write intro 245", "Write intro 245", 25);
    row("Write intro 0", "Write intro 0", 25);
    row("Write intro 4", "Write intro 4", 25);
    // A unit or "for" makes any number a length, clamped to 1...600.
    row("Write intro 3 min", "Write intro", 3);
    row("Write intro for 0", "Write intro", 1);
    row("Write intro FOR 2 Hours", "Write intro", 120);
    row("Write intro 999h", "Write intro", 600);
    row("Write intro 30mins", "Write intro", 30);
    row("Write intro 30 minutes", "Write intro", 30);
    row("Write intro 1hr", "Write intro", 60);
    row("Write intro 2 HRS", "Write intro", 120);
    row("Write intro 1 hour", "Write intro", 60);
    // Only a length at the very end counts.
    row("Write intro 45x", "Write intro 45x", 25);
    row("Write 45 intro", "Write 45 intro", 25);
    row("Write 5 10", "Write 5", 10);
    row("for 45", "for 45", 25);
    row("Write intro 45 seconds", "Write intro 45 seconds", 25);
    // White space around the parts.
    row("  Write intro 45 \n", "Write intro", 45);
    row("Write intro\t45", "Write intro", 45);
    row("Write intro \t for \t 20 \t m", "Write intro", 20);
    row("Write intro 45\u00a0min", "Write intro", 45);
    row("Write intro\n45", "Write intro", 45);
    // A vertical tab is not white space to the length search, nor trimmed from the task.
    row("Write intro\v45", "Write intro\v", 45);
    // Digits of other scripts match but are not read as a length.
    row("Write intro \u0664\u0665", "Write intro \u0664\u0665", 25);
    row("Write intro \uff14\uff15", "Write intro \uff14\uff15", 25);
}

void TestQuickStart::splitsTaskAndLength()
{
    QFETCH(QString, line);
    QFETCH(QString, task);
    QFETCH(int, minutes);

    const auto result = QuickStart::parse(line, 25);
    QVERIFY(result);
    QCOMPARE(result->task, task);
    QCOMPARE(result->minutes, minutes);
}

void TestQuickStart::blankLineGivesNothing_data()
{
    QTest::addColumn<QString>("line");

    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("   ");
    QTest::newRow("tabs and line breaks") << QStringLiteral("\t\r\n \u2028\u0085");
    QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00a0\u3000");
}

void TestQuickStart::blankLineGivesNothing()
{
    QFETCH(QString, line);

    QVERIFY(!QuickStart::parse(line, 25));
}

void TestQuickStart::defaultLengthIsPassedThrough()
{
    // The caller's default is its own business: it is neither clamped nor checked.
    QCOMPARE(QuickStart::parse(QStringLiteral("Read chapter 3"), 0),
        (QuickStart::Result { QStringLiteral("Read chapter 3"), 0 }));
    QCOMPARE(QuickStart::parse(QStringLiteral("Essay"), 900), (QuickStart::Result { QStringLiteral("Essay"), 900 }));
    QCOMPARE(QuickStart::parse(QStringLiteral("Essay 45"), 900), (QuickStart::Result { QStringLiteral("Essay"), 45 }));
}

void TestQuickStart::hostileLinesGiveAQuietOutcome_data()
{
    QTest::addColumn<QString>("line");

    // Long runs must not make the search from every position slow.
    QTest::newRow("huge gap") << QStringLiteral("a") + QString(300'000, u' ') + QStringLiteral("b");
    QTest::newRow("huge gap before for") << QStringLiteral("a") + QString(300'000, u' ') + QStringLiteral("for")
            + QString(300'000, u' ') + QStringLiteral("x");
    QTest::newRow("many fors") << QStringLiteral("for ").repeated(100'000) + QStringLiteral("x");
    QTest::newRow("long digit run") << QString(300'000, u'7') + QStringLiteral(" x");
    QTest::newRow("long digit run at the end") << QStringLiteral("Write ") + QString(300'000, u'7');
    QTest::newRow("NUL bytes") << QStringLiteral("Write") + QChar(0) + QStringLiteral(" 45") + QChar(0);
    QTest::newRow("lone surrogates") << QChar(0xD800) + QStringLiteral(" 45 ") + QChar(0xDC00);
    QTest::newRow("surrogate before the length") << QStringLiteral("Write ") + QChar(0xDBFF) + QStringLiteral(" 45");
    QTest::newRow("invalid UTF-8") << QString::fromUtf8("Write \xff\xfe 45\xc3");
}

void TestQuickStart::hostileLinesGiveAQuietOutcome()
{
    QFETCH(QString, line);

    // A linear search takes milliseconds here, a quadratic one minutes: the test's own time
    // limit is what such a search runs into, however slow or fast the machine.
    const auto result = QuickStart::parse(line, 25);
    QVERIFY(result);
    QVERIFY(!result->task.isEmpty());
    QVERIFY(result->minutes == 25 || (result->minutes >= 1 && result->minutes <= 600));
    QVERIFY(line.contains(result->task));
}

QTEST_GUILESS_MAIN(TestQuickStart)
#include "TestQuickStart.moc"
