/*
 * Takes a PlanStore through its life on a scoped folder and a clock set by hand: loading and
 * pruning on construction, changes, saves, failed saves and clearing. A file that should be loaded
 * has to be written before the store is built. Results are checked in memory through file(), by
 * counting fileChanged signals, and on disk through planOnDisk. To tell whether a call writes,
 * several tests first replace plan.json with the word "sentinel" and then look whether it is still
 * there.
 */
#include "TestSupport.h"

#include "storage/DayKey.h"
#include "storage/PlanStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The three constants belong together: today and yesterday are the day keys of this moment and of
// the day before, so they have to be changed as a set.
const QDateTime planNoon(QDate(2024, 5, 14), QTime(12, 0));
const QString today = QStringLiteral("2024-05-14");
const QString yesterday = QStringLiteral("2024-05-13");

// Each call makes a new id, so two items with the same text are still different items. Tests that
// need a shared id copy it over afterwards.
PlanItem planned(const QString &day, const QString &text, bool done = false)
{
    return PlanItem { QUuid::createUuid(), text, 25, std::nullopt, day, done, 0 };
}

// The outcome is fixed, because the tests here depend on a crumb's age, its next step and its
// place in the list.
Breadcrumb crumbAt(const QDateTime &at, std::optional<QString> next, const QString &task = QStringLiteral("t"))
{
    return Breadcrumb { task, Outcome::partly, std::move(next), at };
}

// Keeps list order and duplicates, so comparing the result checks the order of the items as well
// as their presence.
QStringList textsOf(const QList<PlanItem> &items)
{
    QStringList texts;
    for (const PlanItem &item : items)
        texts.append(item.text);
    return texts;
}

// Reads the file itself and does not ask the store. It gives nullopt for anything that is not a
// valid plan, so a leftover "sentinel" can never pass for a saved one.
std::optional<PlanFile> planOnDisk(const ScopedStorage &storage)
{
    const QJsonDocument document = QJsonDocument::fromJson(storage.read("plan.json"));
    return document.isObject() ? PlanFile::fromJson(document.object()) : std::nullopt;
}

// Uses the same encoder as the application's storage, which lets tests compare the file byte for
// byte after a store has saved it. value() throws if the encoding fails, so no test goes on with
// an empty file.
void writePlan(const ScopedStorage &storage, const PlanFile &file)
{
    storage.write("plan.json", Storage::encode(file.toJson()).value());
}

} // namespace

class TestPlanStore : public QObject
{
    Q_OBJECT

private slots:
    void addTrimsAndSaves()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        // Attached after construction, so the counts cover only what the test itself triggers.
        QSignalSpy changed(&store, &PlanStore::fileChanged);

        store.add("  Write report\n", 45, TaskKind::deep);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.file().items.size(), 1);
        const PlanItem item = store.file().items.first();
        QCOMPARE(item.text, QStringLiteral("Write report"));
        QCOMPARE(item.estimate, 45);
        QCOMPARE(item.kind, std::optional<TaskKind>(TaskKind::deep));
        QCOMPARE(item.day, today);
        QVERIFY(!item.done);
        QCOMPARE(item.spent, 0);
        QVERIFY(!item.id.isNull());
        // add saves at once; no saveIfNeeded is called in between.
        QCOMPARE(planOnDisk(storage), store.file());
        QVERIFY(storage.read("plan.json").contains(item.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));

        // Text that is empty after trimming must be ignored altogether: no item, no signal and no
        // write, so the sentinel stays.
        storage.write("plan.json", "sentinel");
        store.add(" \t\n ", 10, std::nullopt);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.file().items.size(), 1);
        QCOMPARE(storage.read("plan.json"), QByteArray("sentinel"));
    }

    void matchAndItem()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        const PlanItem old = planned(yesterday, "Inbox");
        const PlanItem first = planned(today, "Inbox");
        const PlanItem second = planned(today, "inbox");
        PlanItem twin = planned(today, "twin");
        // Two items of today now share an id, which shows below how far a change by id reaches.
        twin.id = first.id;
        store.setFile({ { old, first, second, twin }, {} });

        // Yesterday's "Inbox" comes first in the list but is passed over, since only today counts.
        // Among today's items case is ignored and the first in list order wins, so the result is
        // first and not second.
        QCOMPARE(store.match("INBOX"), first);
        // match does not trim what it is given, although add trims what it stores, so a trailing
        // space is enough to miss.
        QCOMPARE(store.match("Inbox "), std::nullopt);
        QCOMPARE(store.match("nothing"), std::nullopt);
        store.markDone(first.id);
        // Done items no longer match, so the search moves on to the next open item with that text.
        QCOMPARE(store.match("Inbox")->id, second.id);

        QCOMPARE(store.item(std::nullopt), std::nullopt);
        // Looking up by id covers all days, unlike match.
        QCOMPARE(store.item(old.id), old);
        QCOMPARE(store.item(first.id)->text, QStringLiteral("Inbox"));
        QCOMPARE(store.item(QUuid::createUuid()), std::nullopt);
        QCOMPARE(textsOf(store.today()), QStringList({ "Inbox", "inbox", "twin" }));
        // twin has the same id as first and is still open, so markDone changed only the first item
        // with that id. deleteItem differs here and removes them all.
        QCOMPARE(textsOf(store.todayOpen()), QStringList({ "inbox", "twin" }));
    }

    void toggleAndMarkDone()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        const PlanItem a = planned(today, "a");
        store.setFile({ { a }, {} });
        // setFile writes nothing, so the plan.json read below can only come from toggle.
        QVERIFY(!storage.exists("plan.json"));
        QSignalSpy changed(&store, &PlanStore::fileChanged);

        store.toggle(a.id);
        QVERIFY(store.file().items.first().done);
        QVERIFY(planOnDisk(storage)->items.first().done);
        store.toggle(a.id);
        QVERIFY(!planOnDisk(storage)->items.first().done);
        QCOMPARE(changed.size(), 2);

        store.markDone(a.id);
        QVERIFY(planOnDisk(storage)->items.first().done);
        QCOMPARE(changed.size(), 3);

        // Nothing to change: nothing published, nothing written.
        storage.write("plan.json", "sentinel");
        // The item is already done, and the two ids after it are unknown. In none of these cases
        // is there a signal or a write.
        store.markDone(a.id);
        store.markDone(QUuid::createUuid());
        store.toggle(QUuid::createUuid());
        QCOMPARE(changed.size(), 3);
        QCOMPARE(storage.read("plan.json"), QByteArray("sentinel"));
    }

    void deleteRemovesEveryCopyAndAlwaysSaves()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        PlanItem a = planned(today, "a");
        const PlanItem b = planned(today, "b");
        PlanItem c = planned(today, "c");
        // Gives a and c one id, with b between them, so a removal that stopped at the first hit
        // would leave "c" behind.
        c.id = a.id;
        store.setFile({ { a, b, c }, {} });

        store.deleteItem(a.id);
        QCOMPARE(textsOf(store.file().items), QStringList { "b" });
        QCOMPARE(textsOf(planOnDisk(storage)->items), QStringList { "b" });

        storage.write("plan.json", "sentinel");
        // An unknown id removes nothing, yet the file is written: the sentinel gives way to the
        // current plan. The byte-identical test further down uses this to force a save.
        store.deleteItem(QUuid::createUuid());
        QCOMPARE(textsOf(planOnDisk(storage)->items), QStringList { "b" });
    }

    // The rows spell out the rule: take the latest day before today that has items, keep its open
    // items in list order, and drop those whose text is already planned today, whatever its case.
    void carryOver_data()
    {
        QTest::addColumn<QList<PlanItem>>("items");
        QTest::addColumn<QStringList>("expected");

        // 20 May lies after today, so it does not count as an earlier day.
        QTest::newRow("nothing earlier") << QList<PlanItem> { planned(today, "a"), planned("2024-05-20", "later") }
                                         << QStringList();
        QTest::newRow("open item of yesterday")
            << QList<PlanItem> { planned(yesterday, "A", true), planned(yesterday, "B") } << QStringList { "B" };
        QTest::newRow("already planned today in other case") << QList<PlanItem> { planned(yesterday, "A", true),
            planned(yesterday, "B"), planned(today, "b") } << QStringList();
        // Finishing the task today must not bring yesterday's open copy back, so done items of
        // today block a text as well.
        QTest::newRow("planned today and done still counts")
            << QList<PlanItem> { planned(yesterday, "B"), planned(today, "B", true) } << QStringList();
        // The day need not be yesterday. Here it is 11 May, three days back, and only the finished
        // "y" is left out.
        QTest::newRow("last planning day three days back") << QList<PlanItem> { planned("2024-05-11", "x"),
            planned("2024-05-11", "y", true), planned("2024-05-11", "z") }
                                                           << QStringList { "x", "z" };
        // The 13th is the latest earlier day even though nothing on it is open, so the search
        // stops there and "old" from the 10th is not offered.
        QTest::newRow("last planning day all done hides older days")
            << QList<PlanItem> { planned("2024-05-10", "old"), planned(yesterday, "A", true) } << QStringList();
        QTest::newRow("only the most recent earlier day")
            << QList<PlanItem> { planned(yesterday, "new"), planned("2024-05-10", "old") } << QStringList { "new" };
        // The day is chosen by its date and not by list position, while the items keep their
        // order: "2" stays before "1".
        QTest::newRow("list order kept") << QList<PlanItem> { planned(yesterday, "2"), planned("2024-05-10", "old"),
            planned(yesterday, "1") } << QStringList { "2", "1" };
    }

    void carryOver()
    {
        QFETCH(QList<PlanItem>, items);
        QFETCH(QStringList, expected);
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        store.setFile({ items, {} });
        QCOMPARE(textsOf(store.carryOver()), expected);
    }

    void bringForwardCopiesIntoToday()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        PlanItem open = planned(yesterday, "Write report");
        open.kind = TaskKind::deep;
        open.estimate = 50;
        open.spent = 600;
        const PlanItem done = planned(yesterday, "Inbox", true);
        store.setFile({ { open, done }, {} });
        QSignalSpy changed(&store, &PlanStore::fileChanged);

        store.bringForward();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.file().items.size(), 3);
        // Bringing forward copies and does not move: yesterday's item keeps its day, its open
        // state and its 600 booked seconds.
        QCOMPARE(store.file().items.at(0), open);
        // Index 2 because the copy is appended after the two existing items. The finished "Inbox"
        // is not copied.
        const PlanItem copy = store.file().items.at(2);
        // A new id keeps the two apart, so time booked on the copy later does not reach
        // yesterday's item.
        QVERIFY(copy.id != open.id);
        QCOMPARE(copy.text, open.text);
        QCOMPARE(copy.estimate, 50);
        QCOMPARE(copy.kind, std::optional<TaskKind>(TaskKind::deep));
        QCOMPARE(copy.day, today);
        QVERIFY(!copy.done);
        // Time spent belongs to the day it was booked on, so the copy starts at zero while
        // estimate and kind are carried along.
        QCOMPARE(copy.spent, 0);
        QCOMPARE(planOnDisk(storage), store.file());

        // The copies now match by text, so a second call carries nothing but still saves.
        storage.write("plan.json", "sentinel");
        store.bringForward();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.file().items.size(), 3);
        QCOMPARE(planOnDisk(storage), store.file());
    }

    void leaveKeepsTheNewestSixty()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        // Tasks "0" to "59", one second apart, fill the list exactly to its limit without dropping
        // any.
        for (int i = 0; i < 60; ++i)
            store.leave(crumbAt(planNoon.addSecs(i), std::nullopt, QString::number(i)));
        QCOMPARE(store.file().crumbs.size(), 60);

        QSignalSpy changed(&store, &PlanStore::fileChanged);
        store.leave(crumbAt(planNoon.addSecs(60), "next", "60"));
        // The call that goes over the limit publishes twice, so a listener has to cope with two
        // signals for one leave.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(store.file().crumbs.size(), 60);
        // With "60" added there are 61 crumbs. The oldest, "0", is dropped, which leaves "1" to
        // "60".
        QCOMPARE(store.file().crumbs.first().task, QStringLiteral("1"));
        QCOMPARE(store.file().crumbs.last().task, QStringLiteral("60"));
        QCOMPARE(planOnDisk(storage)->crumbs.size(), 60);
    }

    void pickUp_data()
    {
        QTest::addColumn<QList<Breadcrumb>>("crumbs");
        QTest::addColumn<bool>("offered");

        const QDateTime threeDays = planNoon.addDays(-3);
        // The limit is counted in elapsed seconds, 4 * 86400 = 345600, and not in calendar days.
        const qint64 fourDays = 4 * 86400;
        QTest::newRow("no crumbs") << QList<Breadcrumb>() << false;
        QTest::newRow("recent with a next step") << QList<Breadcrumb> { crumbAt(threeDays, "Outline") } << true;
        QTest::newRow("next step a single space") << QList<Breadcrumb> { crumbAt(threeDays, " ") } << false;
        // The non-breaking space U+00A0 counts as blank, just like a plain space or a tab.
        QTest::newRow("next step blanks and tabs") << QList<Breadcrumb> { crumbAt(threeDays, " \t\u00a0") } << false;
        // A line break is not treated as blank, so a step made of nothing else is still offered.
        // Trimming all whitespace in the check would change this row.
        QTest::newRow("next step a line break") << QList<Breadcrumb> { crumbAt(threeDays, "\n") } << true;
        QTest::newRow("next step empty") << QList<Breadcrumb> { crumbAt(threeDays, "") } << false;
        // Only the newest crumb is looked at. When it has no next step, the older "Outline" is not
        // used in its place.
        QTest::newRow("newest has none, older has one")
            << QList<Breadcrumb> { crumbAt(threeDays, "Outline"), crumbAt(threeDays.addSecs(60), std::nullopt) }
            << false;
        // An age of 345599 seconds is still offered and 345600 is not, so the limit itself is
        // already too old.
        QTest::newRow("just under four days")
            << QList<Breadcrumb> { crumbAt(planNoon.addSecs(-fourDays + 1), "x") } << true;
        QTest::newRow("exactly four days") << QList<Breadcrumb> { crumbAt(planNoon.addSecs(-fourDays), "x") } << false;
        QTest::newRow("four days and a second")
            << QList<Breadcrumb> { crumbAt(planNoon.addSecs(-fourDays - 1), "x") } << false;
    }

    void pickUp()
    {
        QFETCH(QList<Breadcrumb>, crumbs);
        QFETCH(bool, offered);
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        store.setFile({ {}, crumbs });
        const auto crumb = store.pickUp();
        QCOMPARE(crumb.has_value(), offered);
        if (offered)
            QCOMPARE(*crumb, crumbs.last());
    }

    // The blank check only decides whether a crumb is offered. Leading spaces and the final line
    // break stay in the text handed out.
    void pickUpKeepsTheStepAsWritten()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        store.setFile({ {}, { crumbAt(planNoon.addSecs(-60), "  Outline the intro\n") } });
        QCOMPARE(store.pickUp()->next, std::optional<QString>("  Outline the intro\n"));
    }

    void addSpentWaitsForTheNextSave()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        store.add("Write report", 30, std::nullopt);
        const QUuid id = store.file().items.first().id;
        QVERIFY(!store.hasUnsavedChanges());
        const QByteArray saved = storage.read("plan.json");

        // The two calls add up to 2. The unknown id is ignored, and its 5 seconds are not booked
        // elsewhere.
        store.addSpent(id, 1);
        store.addSpent(id, 1);
        store.addSpent(QUuid::createUuid(), 5);
        QCOMPARE(store.file().items.first().spent, 2);
        QVERIFY(store.hasUnsavedChanges());
        // Booking time only marks the plan as unsaved, so frequent small bookings do not each cost
        // a write.
        QCOMPARE(storage.read("plan.json"), saved);

        store.saveIfNeeded();
        QVERIFY(!store.hasUnsavedChanges());
        QCOMPARE(planOnDisk(storage)->items.first().spent, 2);

        storage.write("plan.json", "sentinel");
        // With nothing pending, saveIfNeeded must not touch the file.
        store.saveIfNeeded();
        QCOMPARE(storage.read("plan.json"), QByteArray("sentinel"));

        // A saving change takes the booked seconds along.
        store.addSpent(id, 3);
        store.leave(crumbAt(planNoon, std::nullopt));
        QVERIFY(!store.hasUnsavedChanges());
        // The 2 seconds saved earlier plus the 3 pending ones. leave writes the whole plan, so it
        // clears the pending mark too.
        QCOMPARE(planOnDisk(storage)->items.first().spent, 5);
    }

    void failedWriteIsTriedAgain()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        // A folder where the file belongs makes every write fail, for root too.
        QVERIFY(QDir(storage.supportFolder()).mkdir("plan.json"));

        store.add("Write report", 30, std::nullopt);
        // The item stays in memory after the failed write, and the plan stays marked as unsaved so
        // that a later call can try again.
        QVERIFY(store.hasUnsavedChanges());
        store.addSpent(store.file().items.first().id, 4);
        store.saveIfNeeded();
        // A retry that fails as well must not clear the mark, or the change would be lost without
        // notice.
        QVERIFY(store.hasUnsavedChanges());

        // The folder has to go before a file of that name can be created.
        QVERIFY(QDir(storage.path("plan.json")).removeRecursively());
        store.saveIfNeeded();
        QVERIFY(!store.hasUnsavedChanges());
        QCOMPARE(planOnDisk(storage), store.file());
        // One successful retry brings the disk up to date with both changes, the added item and
        // its 4 seconds.
        QCOMPARE(planOnDisk(storage)->items.first().spent, 4);
    }

    void pruneAtStartUp()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        const QString fourteenBack = DayKey::of(planNoon.addDays(-14));
        const QString fifteenBack = DayKey::of(planNoon.addDays(-15));
        PlanFile file;
        // Items are kept by day: 30 April, 14 days back, stays and 29 April goes, whether done or
        // not. Future days are not pruned.
        file.items = { planned(fifteenBack, "gone", true), planned(fourteenBack, "kept"), planned(today, "today"),
            planned("2024-05-20", "future") };
        // 2592000 seconds are 30 * 86400. A crumb of exactly that age is still kept, unlike in
        // pickUp, where reaching the limit is already too old.
        file.crumbs = { crumbAt(planNoon.addDays(-31), "gone", "31"), crumbAt(planNoon.addSecs(-2592000), "edge", "30"),
            crumbAt(planNoon.addDays(-29), "kept", "29") };
        writePlan(storage, file);
        const QByteArray bytes = storage.read("plan.json");

        // Built only now, because pruning happens while the file is loaded.
        PlanStore store(clock);
        QCOMPARE(fourteenBack, QStringLiteral("2024-04-30"));
        QCOMPARE(textsOf(store.file().items), QStringList({ "kept", "today", "future" }));
        QCOMPARE(store.file().crumbs.size(), 2);
        QCOMPARE(store.file().crumbs.first().task, QStringLiteral("30"));
        // Pruning alone does not count as a change: the file keeps its old entries until something
        // else causes a save.
        QVERIFY(!store.hasUnsavedChanges());
        QCOMPARE(storage.read("plan.json"), bytes);
    }

    void loadThenSaveIsByteIdentical()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanFile file;
        PlanItem item = planned(today, "Write report");
        item.kind = TaskKind::shallow;
        item.spent = 90;
        // Everything here is recent enough to survive pruning. An older entry would be dropped on
        // load and the bytes would differ.
        file.items = { item, planned(yesterday, "Inbox", true) };
        file.crumbs = { crumbAt(planNoon.addDays(-1), "Outline"), crumbAt(planNoon.addSecs(-60), std::nullopt) };
        writePlan(storage, file);
        const QByteArray bytes = storage.read("plan.json");

        PlanStore store(clock);
        QCOMPARE(store.file(), file);
        // Deleting an unknown id rewrites the file without changing anything.
        store.deleteItem(QUuid::createUuid());
        QCOMPARE(storage.read("plan.json"), bytes);
    }

    void dayRollsOverAtMidnight()
    {
        ScopedStorage storage;
        ManualClock clock(QDateTime(QDate(2024, 5, 14), QTime(23, 58)));
        PlanStore store(clock);
        store.add("Write report", 30, std::nullopt);
        QCOMPARE(store.file().items.first().day, today);
        QVERIFY(store.match("write report"));

        // Four minutes later it is another day. Nothing tells the store, so it has to ask the
        // clock on each call and must not keep the day from its construction.
        clock.set(QDateTime(QDate(2024, 5, 15), QTime(0, 2)));
        QVERIFY(store.today().isEmpty());
        QVERIFY(!store.match("write report"));
        // The item still carries 14 May, which has become the latest earlier day, so it now turns
        // up as carried over.
        QCOMPARE(textsOf(store.carryOver()), QStringList { "Write report" });
    }

    void clearRemovesTheFile()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        store.add("a", 5, std::nullopt);
        store.leave(crumbAt(planNoon, "b"));
        // Leaves unsaved seconds behind on purpose, so that clear has a pending mark to drop as
        // well.
        store.addSpent(store.file().items.first().id, 1);
        QSignalSpy changed(&store, &PlanStore::fileChanged);

        store.clear();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.file(), PlanFile());
        QVERIFY(!store.hasUnsavedChanges());
        QVERIFY(!storage.exists("plan.json"));
        // Had the mark survived, this call would bring plan.json back with an empty plan.
        store.saveIfNeeded();
        QVERIFY(!storage.exists("plan.json"));
    }

    void disabledStorageWorksInMemoryOnly()
    {
        ScopedStorage storage;
        PlanFile file;
        file.items = { planned(today, "on disk") };
        writePlan(storage, file);
        const QByteArray bytes = storage.read("plan.json");
        // Comes after the file is written and before the store is built, so there is a plan on
        // disk that the store must not load.
        Storage::setDisabled(true);

        ManualClock clock(planNoon);
        PlanStore store(clock);
        QVERIFY(store.file().items.isEmpty());
        store.add("in memory", 5, std::nullopt);
        store.addSpent(store.file().items.first().id, 3);
        store.saveIfNeeded();
        // Without storage nothing may stay pending, even though the item and its time were never
        // written.
        QVERIFY(!store.hasUnsavedChanges());
        QCOMPARE(textsOf(store.today()), QStringList { "in memory" });
        // clear empties the memory only; with storage disabled the existing file must be neither
        // deleted nor changed.
        store.clear();
        QCOMPARE(storage.read("plan.json"), bytes);
        QVERIFY(storage.setAside("plan.json").isEmpty());
    }

    void setFileNeitherSavesNorMarks()
    {
        ScopedStorage storage;
        ManualClock clock(planNoon);
        PlanStore store(clock);
        QSignalSpy changed(&store, &PlanStore::fileChanged);
        // Replaces the whole plan and tells listeners, but leaves the disk alone. A plan put in
        // this way is not written by saveIfNeeded, only by a later change that saves.
        store.setFile({ { planned(today, "demo") }, {} });
        QCOMPARE(changed.size(), 1);
        QVERIFY(!store.hasUnsavedChanges());
        store.saveIfNeeded();
        QVERIFY(!storage.exists("plan.json"));
    }
};

QTEST_GUILESS_MAIN(TestPlanStore)
#include "TestPlanStore.moc"
