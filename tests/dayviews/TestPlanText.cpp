/*
 * Checks the short texts and the one yes-or-no answer that PlanText derives from plan items.
 * Estimates are in minutes and time spent is in seconds, so the tables aim at the places where the
 * two meet: whole minutes, the step to hours, and sums or products too large for 64 bits. Each row
 * builds its items with planItem and compares one call with an exact result; nothing is kept
 * between rows.
 */
#include "dayviews/PlanText.h"

#include <QTest>

#include <limits>

namespace {

// The estimate is in minutes and spent in seconds: planItem(25, 1500) is 25 minutes planned and 25
// minutes taken. A new id per call keeps two otherwise equal items apart.
PlanItem planItem(qint64 estimate, qint64 spent, bool done = false, std::optional<TaskKind> kind = {})
{
    PlanItem item;
    item.id = QUuid::createUuid();
    item.text = QStringLiteral("task");
    item.estimate = estimate;
    item.spent = spent;
    item.done = done;
    item.kind = kind;
    item.day = QStringLiteral("2026-03-09");
    return item;
}

constexpr qint64 most = std::numeric_limits<qint64>::max();

} // namespace

// Both the item and the list of items are used as table columns, and each needs its own
// declaration, at global scope and before the class that uses them.
Q_DECLARE_METATYPE(PlanItem)
Q_DECLARE_METATYPE(QList<PlanItem>)

class TestPlanText : public QObject
{
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
    void detail_data();
    void detail();
    void overBudget_data();
    void overBudget();
    void bringForward_data();
    void bringForward();
    void headline();
};

void TestPlanText::summary_data()
{
    QTest::addColumn<QList<PlanItem>>("items");
    QTest::addColumn<QString>("summary");
    QTest::newRow("two open of 45, nothing spent")
        << QList<PlanItem> { planItem(45, 0), planItem(45, 0) } << "0 of 2 done · planned 1h 30m · took 0m";
    QTest::newRow("one done, 25 planned, 25 taken")
        << QList<PlanItem> { planItem(25, 1500, true) } << "1 of 1 done · planned 25m · took 25m";
    QTest::newRow("90, 60 and 45") << QList<PlanItem> { planItem(90, 0), planItem(60, 0), planItem(45, 0) }
                                   << "0 of 3 done · planned 3h 15m · took 0m";
    // Time taken is cut to whole minutes and not rounded, so 59 s still reads 0m.
    QTest::newRow("seconds under a minute")
        << QList<PlanItem> { planItem(25, 59, true), planItem(25, 0, true) } << "2 of 2 done · planned 50m · took 0m";
    // From 60 minutes on the text has hours and minutes, and the zero minutes stay: 1h 0m.
    QTest::newRow("an hour taken exactly")
        << QList<PlanItem> { planItem(60, 3600) } << "0 of 1 done · planned 1h 0m · took 1h 0m";
    // Hand-edited files: the sums stop at the largest number instead of wrapping to negative.
    QTest::newRow("estimates that overflow") << QList<PlanItem> { planItem(most, 0), planItem(most / 60, 0) }
                                             << "0 of 2 done · planned " + QString::number(most / 3600) + "h "
            + QString::number(most % 3600 / 60) + "m · took 0m";
    QTest::newRow("seconds that overflow") << QList<PlanItem> { planItem(1, most), planItem(1, most) }
                                           << "0 of 2 done · planned 2m · took " + QString::number(most / 3600) + "h "
            + QString::number(most % 3600 / 60) + "m";
}

void TestPlanText::summary()
{
    QFETCH(QList<PlanItem>, items);
    QFETCH(QString, summary);
    QCOMPARE(PlanText::summary(items), summary);
}

void TestPlanText::detail_data()
{
    QTest::addColumn<PlanItem>("item");
    QTest::addColumn<QString>("detail");
    QTest::newRow("estimate only") << planItem(25, 0) << "25m planned";
    // Below a full minute the spent part is left out altogether, where the summary would write 0m.
    QTest::newRow("59 seconds add nothing") << planItem(25, 59) << "25m planned";
    QTest::newRow("60 seconds") << planItem(25, 60) << "25m planned · 1m spent";
    QTest::newRow("an hour") << planItem(45, 3600) << "45m planned · 1h 0m spent";
    // The estimate stays in minutes even at 60, while 3900 s spent is split into 1h 5m. The kind
    // comes last.
    QTest::newRow("spent and deep") << planItem(60, 3900, false, TaskKind::deep) << "60m planned · 1h 5m spent · deep";
    // The item is done, yet the text says nothing of it. Without spent time the kind follows the
    // estimate directly.
    QTest::newRow("shallow, nothing spent") << planItem(90, 0, true, TaskKind::shallow) << "90m planned · shallow";
}

void TestPlanText::detail()
{
    QFETCH(PlanItem, item);
    QFETCH(QString, detail);
    QCOMPARE(PlanText::detail(item), detail);
}

void TestPlanText::overBudget_data()
{
    QTest::addColumn<PlanItem>("item");
    QTest::addColumn<bool>("over");
    QTest::newRow("nothing spent") << planItem(25, 0) << false;
    // 25 minutes are 1500 s, and five minutes of grace make 1800. The budget itself is not over;
    // 1801 is.
    QTest::newRow("exactly five minutes over") << planItem(25, 1800) << false;
    QTest::newRow("one second more") << planItem(25, 1801) << true;
    // Being done doesn't clear the mark: 4000 s is past 1800 either way.
    QTest::newRow("done and over") << planItem(25, 4000, true) << true;
    // Without an estimate the grace is the whole budget, so 300 s pass and 301 don't.
    QTest::newRow("no estimate, five minutes") << planItem(0, 300) << false;
    QTest::newRow("no estimate, a second more") << planItem(0, 301) << true;
    // A huge estimate would wrap to a negative budget and call everything over.
    QTest::newRow("estimate beyond the range") << planItem(most / 2, most - 1) << false;
    // The budget stops at the largest number and the time spent equals it, so the strict
    // comparison says no.
    QTest::newRow("most seconds, most minutes") << planItem(most, most) << false;
}

void TestPlanText::overBudget()
{
    QFETCH(PlanItem, item);
    QFETCH(bool, over);
    QCOMPARE(PlanText::overBudget(item), over);
}

void TestPlanText::bringForward_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // The wording is the same for one and for several, with only the number put in.
    QTest::newRow("one") << 1 << "Bring 1 unfinished from last time";
    QTest::newRow("three") << 3 << "Bring 3 unfinished from last time";
}

void TestPlanText::bringForward()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(PlanText::bringForward(count), text);
}

void TestPlanText::headline()
{
    // The flag picks one of two fixed texts, and the line break in the first is part of what
    // callers get.
    QCOMPARE(PlanText::headline(false), QStringLiteral("Three things.\nThat's plenty."));
    QCOMPARE(PlanText::headline(true), QStringLiteral("Today."));
}

// Only strings and numbers are tested, so no display is needed.
QTEST_GUILESS_MAIN(TestPlanText)
#include "TestPlanText.moc"
