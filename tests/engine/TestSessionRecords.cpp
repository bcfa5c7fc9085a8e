/*
 * Checks the record of a finished session, the break prompts and the names of some enumerations.
 * whereItWent() is expected to name at most two labels, largest first, and to leave out those
 * under thirty seconds. Prompts are compared by kind and by the values they carry, and enumeration
 * names are checked in both directions, through toString and fromString.
 */
#include "engine/SessionRecords.h"

#include <QTest>

class TestSessionRecords : public QObject
{
    Q_OBJECT

private slots:
    void whereItWent_data();
    void whereItWent();
    void whereItWentWithATie();
    void breakPromptEquality();
    void namesOfTheEnumerations();
};

using Contexts = QMap<QString, qint64>;

void TestSessionRecords::whereItWent_data()
{
    QTest::addColumn<Contexts>("contexts");
    QTest::addColumn<QString>("expected"); // empty: nothing

    QTest::newRow("two of three") << Contexts { { "A", 100 }, { "B", 40 }, { "C", 35 } } << "A + B";
    // The seconds decide the order; the map's own key order would put A first.
    QTest::newRow("largest first") << Contexts { { "A", 40 }, { "B", 100 } } << "B + A";
    QTest::newRow("second too short") << Contexts { { "A", 100 }, { "B", 29 } } << "A";
    // Thirty seconds is the least that counts, as the 29 in the row above is left out.
    QTest::newRow("exactly thirty") << Contexts { { "A", 30 }, { "B", 30 } } << "A + B";
    QTest::newRow("only a short one") << Contexts { { "A", 29 } } << "";
    QTest::newRow("none") << Contexts {} << "";
    // The third is never named even when the second is too short to be.
    QTest::newRow("third not promoted") << Contexts { { "A", 100 }, { "B", 10 }, { "C", 5 } } << "A";
    // The label must come through as it is, where a chained arg() would take its %1 for a place to
    // fill.
    QTest::newRow("label with a placeholder") << Contexts { { "%1 site", 60 } } << "%1 site";
}

void TestSessionRecords::whereItWent()
{
    QFETCH(Contexts, contexts);
    QFETCH(QString, expected);
    CompletedSession done;
    done.contexts = contexts;
    const auto result = done.whereItWent();
    if (expected.isEmpty())
        QVERIFY(!result.has_value());
    else
        QCOMPARE(result.value_or(QString()), expected);
}

// With equal times the choice between the three is left open, so the test asks only for two
// different labels that are both in the map.
void TestSessionRecords::whereItWentWithATie()
{
    CompletedSession done;
    done.contexts = { { "A", 50 }, { "B", 50 }, { "C", 50 } };
    const QString text = done.whereItWent().value_or(QString());
    const QStringList parts = text.split(QStringLiteral(" + "));
    QCOMPARE(parts.size(), 2);
    QVERIFY(parts.at(0) != parts.at(1));
    for (const QString &part : parts)
        QVERIFY(done.contexts.contains(part));
}

void TestSessionRecords::breakPromptEquality()
{
    QVERIFY(BreakPrompt::reminder(1, 50) == BreakPrompt::reminder(1, 50));
    // Other minutes alone, and below another level alone, make two reminders unequal.
    QVERIFY(!(BreakPrompt::reminder(1, 50) == BreakPrompt::reminder(1, 60)));
    QVERIFY(!(BreakPrompt::reminder(1, 50) == BreakPrompt::reminder(2, 50)));
    QVERIFY(BreakPrompt::sessionDone() == BreakPrompt::sessionDone());
    QVERIFY(!(BreakPrompt::sessionDone() == BreakPrompt::breakOver()));
}

void TestSessionRecords::namesOfTheEnumerations()
{
    // The phase travels to buddies as its case name.
    QCOMPARE(toString(Phase::focus), QStringLiteral("focus"));
    // The sizes pin the number of cases, so adding or removing one fails here first.
    QCOMPARE(allCases<Phase>().size(), std::size_t(4));
    QVERIFY(fromString<Phase>(u"rest") == Phase::rest);
    // The lookup minds case: the name must be spelled exactly as toString() gives it.
    QVERIFY(!fromString<Phase>(u"Focus").has_value());
    QCOMPARE(toString(Route::buddies), QStringLiteral("buddies"));
    QCOMPARE(allCases<Route>().size(), std::size_t(8));
    QCOMPARE(toString(InterventionKind::restore), QStringLiteral("restore"));
    QVERIFY(allCases<InterventionKind>().back() == InterventionKind::chaos);
}

QTEST_GUILESS_MAIN(TestSessionRecords)
#include "TestSessionRecords.moc"
