/*
 * Checks how the progress store loads, changes and saves its record of unlocks, streaks and debts.
 * The tests that go through the store first set up a ScopedStorage folder and put the starting
 * bytes or settings in place, because the store reads its file while it is being constructed. They
 * then change that store and look at three things: the returned value, the fileChanged signal and
 * the bytes on disk. A second, newly constructed store serves as proof that a change was really
 * written. Where nothing should be written, the file is absent or removed beforehand, so that any
 * write would make it reappear.
 */
#include "TestSupport.h"

#include "storage/Achievement.h"
#include "storage/Json.h"
#include "storage/ProgressStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Nothing here passes this name to ProgressStore, so it has to match the name the store uses
// itself. With a different name the checks that no file exists would pass without testing
// anything.
const QString progressName = QStringLiteral("progress.json");

// Fixed to one day and to UTC, so the encoded text does not depend on the machine's time zone:
// progressAt(15, 30) is written as 2024-05-01T15:30:00Z.
QDateTime progressAt(int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute), Qt::UTC);
}

// Gives a predictable id per number by padding n with zeros to twelve decimal digits, so uuid(9)
// ends in 000000000009. Decimal digits are valid hexadecimal, so the text parses, and the fixed
// first group keeps even uuid(0) from being the null id.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("AAAAAAAA-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The forfeit text is the same for all of them, so two calls with equal arguments build equal
// debts and the tests can compare whole lists.
Debt debt(int n, const QString &day, qint64 catches, bool paid = false)
{
    return Debt{uuid(n), QStringLiteral("20 push-ups"), day, catches, paid};
}

// Every member present, the shape the store writes: sorted keys, whole-second UTC dates,
// upper-case UUIDs, no "detail" while absent.
const QByteArray progressFullFile = R"({
    "bestStreak": 5,
    "cleanTotal": 7,
    "completedTotal": 9,
    "days": [
        "2024-04-30",
        "2024-05-01"
    ],
    "debts": [
        {
            "catches": 3,
            "day": "2024-05-01",
            "forfeit": "20 push-ups",
            "id": "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D",
            "paid": true
        }
    ],
    "streak": 2,
    "unlocked": [
        {
            "at": "2024-05-01T14:00:00Z",
            "id": "first"
        },
        {
            "at": "2024-05-01T15:30:00Z",
            "detail": "12 min on Video “x”",
            "id": "rabbitHole"
        }
    ]
}
)";

// The in-memory counterpart of progressFullFile. The two must be changed together, since the tests
// compare them in both directions.
ProgressFile fullRecord()
{
    ProgressFile file;
    file.unlocked = {Unlock{QStringLiteral("first"), progressAt(14), std::nullopt},
        Unlock{QStringLiteral("rabbitHole"), progressAt(15, 30), QStringLiteral("12 min on Video \u201Cx\u201D")}};
    file.streak = 2;
    file.bestStreak = 5;
    file.cleanTotal = 7;
    file.completedTotal = 9;
    file.days = {QStringLiteral("2024-04-30"), QStringLiteral("2024-05-01")};
    // The id is given in lower case while the file text has it in upper case. QUuid holds the
    // value and not the spelling, so upper case in the output has to come from the encoding.
    file.debts = {Debt{QUuid::fromString(QLatin1String("0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d")),
        QStringLiteral("20 push-ups"), QStringLiteral("2024-05-01"), 3, true}};
    return file;
}

// Keeps the order of the list, so comparing the result also checks the order in which unlocks were
// added.
QStringList ids(const QList<Unlock> &unlocks)
{
    QStringList result;
    for (const Unlock &unlock : unlocks)
        result.append(unlock.id);
    return result;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the table
// for the test of the same name. The tests share no members, so none relies on another having run.
class TestProgressStore : public QObject
{
    Q_OBJECT

private slots:
    void catalogue();
    void fileShapeAndRoundTrip();
    void rewriteIsByteIdentical();
    void lenientTopLevel_data();
    void lenientTopLevel();
    void brokenFileIsKeptAside_data();
    void brokenFileIsKeptAside();
    void grantOnce();
    void grantOutsideCatalogue();
    void noteCatchIsDueOnMultiples_data();
    void noteCatchIsDueOnMultiples();
    void noteCatchOncePerDayAndCount();
    void noteCatchLimitBelowOneCountsAsOne();
    void ledgerKeepsTheNewestHundred();
    void payAndUnpaid();
    void forgiveAll();
    void setFileDoesNotSave();
    void failedWriteIsRetried();
    void disabledStorageTouchesNoFile();
};

void TestProgressStore::catalogue()
{
    const QList<Achievement> &all = Achievement::all();
    QStringList order;
    for (const Achievement &achievement : all)
        order.append(achievement.id);
    // Compares the complete list in order, so adding, removing or moving an achievement fails here
    // until this list is updated as well.
    QCOMPARE(order,
        QStringList(
            {"first", "clean", "hatTrick", "untouchable", "cleanTen", "days3", "days7", "boomerang", "rabbitHole",
                "research", "ironFocus", "spotless", "nightOwl", "earlyBird", "jarZero", "ownedIt", "paidUp"}));

    const auto ownedIt = Achievement::find(QStringLiteral("ownedIt"));
    QVERIFY(ownedIt);
    QCOMPARE(ownedIt->title, QStringLiteral("Owned it"));
    QCOMPARE(ownedIt->blurb, QString::fromUtf8("Pressed \xE2\x80\x9CI got distracted\xE2\x80\x9D. Honesty counts."));
    QCOMPARE(ownedIt->symbol, QStringLiteral("hand.raised"));
    QCOMPARE(*Achievement::find(QStringLiteral("days7")),
        (Achievement{"days7", "Full week", "Focused seven days running.", "calendar.badge.checkmark"}));
    QCOMPARE(Achievement::find(QStringLiteral("research"))->blurb,
        QStringLiteral("Watched something on-topic on a distracting site, then went back to work."));

    // Lookup is exact: a different case, a trailing space or a null string finds nothing.
    QVERIFY(!Achievement::find(QStringLiteral("First")));
    QVERIFY(!Achievement::find(QStringLiteral("first ")));
    QVERIFY(!Achievement::find(QString()));
}

void TestProgressStore::fileShapeAndRoundTrip()
{
    // Exact bytes of a written record, from a value filled in a different order than the keys.
    const auto encoded = Storage::encode(fullRecord().toJson());
    // A failing QVERIFY returns from the test function, so the dereference below is reached only
    // when there is a value.
    QVERIFY(encoded);
    QCOMPARE(QString::fromUtf8(*encoded), QString::fromUtf8(progressFullFile));

    // Decodes the literal text rather than the bytes just encoded, so a mistake made the same way
    // in both directions cannot cancel itself out.
    const auto decoded = ProgressFile::fromJson(QJsonDocument::fromJson(progressFullFile).object());
    QVERIFY(decoded);
    QCOMPARE(*decoded, fullRecord());

    // A fraction of a second is dropped on the way to the file.
    Unlock unlock{QStringLiteral("first"), progressAt(14).addMSecs(400), std::nullopt};
    QCOMPARE(unlock.toJson().value("at").toString(), QStringLiteral("2024-05-01T14:00:00Z"));
    QVERIFY(!unlock.toJson().contains(QStringLiteral("detail")));
}

void TestProgressStore::rewriteIsByteIdentical()
{
    ScopedStorage storage;
    storage.write(progressName, progressFullFile);
    // The file must already be in place here, because the store loads it in its constructor.
    ProgressStore store;
    QCOMPARE(store.file(), fullRecord());

    // Forgiving a ledger that is all paid changes nothing but rewrites the file.
    store.forgiveAll();
    // The record was decoded and encoded again in between, so a difference in key order,
    // indentation, date form or letter case would show up here.
    QCOMPARE(storage.read(progressName), progressFullFile);
}

// Each row pairs the bytes on disk with a plainer JSON text that must give the same record.
void TestProgressStore::lenientTopLevel_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray empty = "{}";
    QTest::newRow("empty object") << QByteArray("{}") << empty;
    QTest::newRow("only a streak") << QByteArray(R"({"streak": 4})") << QByteArray(R"({"streak": 4})");
    // At the top level a null member counts as absent, whatever type the member normally has.
    QTest::newRow("every member null") << QByteArray(
        R"({"bestStreak": null, "cleanTotal": null, "completedTotal": null, "days": null,
                          "debts": null, "streak": null, "unlocked": null})")
                                       << empty;
    // The unknown members sit both at the top level and inside an unlock, and neither place makes
    // the file unreadable.
    QTest::newRow("unknown members ignored")
        << QByteArray(R"({"version": "2", "bestStreak": 3, "unlocked": [{"id": "clean", "at": "2024-05-01T10:00:00Z",
                          "colour": 1}]})")
        << QByteArray(R"({"bestStreak": 3, "unlocked": [{"id": "clean", "at": "2024-05-01T10:00:00Z"}]})");
    QTest::newRow("detail null") << QByteArray(
        R"({"unlocked": [{"id": "clean", "at": "2024-05-01T10:00:00Z", "detail": null}]})")
                                 << QByteArray(R"({"unlocked": [{"id": "clean", "at": "2024-05-01T10:00:00Z"}]})");
    // 12:00 at an offset of +02:00 is the same moment as 10:00Z, and an id in lower case equals
    // the one in upper case.
    QTest::newRow("an offset date and a lower-case id")
        << QByteArray(R"({"unlocked": [{"id": "clean", "at": "2024-05-01T12:00:00+02:00"}],
                          "debts": [{"catches": 3, "day": "2024-05-01", "forfeit": "", "paid": false,
                                     "id": "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d"}]})")
        << QByteArray(R"({"unlocked": [{"id": "clean", "at": "2024-05-01T10:00:00Z"}],
                          "debts": [{"catches": 3, "day": "2024-05-01", "forfeit": "", "paid": false,
                                     "id": "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"}]})");
}

void TestProgressStore::lenientTopLevel()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    ScopedStorage storage;
    storage.write(progressName, bytes);

    ProgressStore store;
    // The expected text goes through the same decoder, so a row shows that two spellings mean the
    // same record, not what the single fields hold.
    const auto wanted = ProgressFile::fromJson(QJsonDocument::fromJson(expected).object());
    QVERIFY(wanted);
    QCOMPARE(store.file(), *wanted);
    // A rejected file also leaves the store with a usable record, the default one. Only the
    // absence of a kept-aside copy shows that these bytes were accepted.
    QVERIFY(storage.setAside(progressName).isEmpty());
    // Nothing is written at start-up.
    QCOMPARE(storage.read(progressName), bytes);
}

// One fault per row. A single bad entry rejects the whole file; the store does not drop that entry
// and keep the rest.
void TestProgressStore::brokenFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("not JSON") << QByteArray(R"({"streak": )");
    QTest::newRow("a list, not an object") << QByteArray("[]");
    QTest::newRow("streak as a string") << QByteArray(R"({"streak": "4"})");
    QTest::newRow("streak with a fraction") << QByteArray(R"({"streak": 4.5})");
    QTest::newRow("days not a list") << QByteArray(R"({"days": "2024-05-01"})");
    // The first day is valid, and still nothing of the list is kept.
    QTest::newRow("a day not a string") << QByteArray(R"({"days": ["2024-05-01", 20240502]})");
    // Null is tolerated for a top-level member and for an unlock's detail, but not as an entry of
    // a list or as a required field.
    QTest::newRow("a day null") << QByteArray(R"({"days": [null]})");
    QTest::newRow("unlock without at") << QByteArray(R"({"unlocked": [{"id": "first"}]})");
    QTest::newRow("unlock id null") << QByteArray(R"({"unlocked": [{"id": null, "at": "2024-05-01T10:00:00Z"}]})");
    // Reading is stricter than the conversion from memory: toJson drops a fraction of a second,
    // while a date in the file that carries one is refused.
    QTest::newRow("unlock date with a fraction")
        << QByteArray(R"({"unlocked": [{"id": "first", "at": "2024-05-01T10:00:00.5Z"}]})");
    QTest::newRow("unlock detail a number")
        << QByteArray(R"({"unlocked": [{"id": "first", "at": "2024-05-01T10:00:00Z", "detail": 3}]})");
    QTest::newRow("unlock not an object") << QByteArray(R"({"unlocked": ["first"]})");
    QTest::newRow("debt without paid") << QByteArray(
        R"({"debts": [{"catches": 3, "day": "2024-05-01", "forfeit": "x", "id": "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"}]})");
    // Types are not converted, so 0 does not pass for false.
    QTest::newRow("debt paid as a number") << QByteArray(
        R"({"debts": [{"catches": 3, "day": "2024-05-01", "forfeit": "x", "paid": 0, "id": "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"}]})");
    QTest::newRow("debt id not a UUID") << QByteArray(
        R"({"debts": [{"catches": 3, "day": "2024-05-01", "forfeit": "x", "paid": false, "id": "7"}]})");
    QTest::newRow("debt catches as a string") << QByteArray(
        R"({"debts": [{"catches": "3", "day": "2024-05-01", "forfeit": "x", "paid": false, "id": "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"}]})");
    QTest::newRow("a debt null") << QByteArray(R"({"debts": [null]})");
}

void TestProgressStore::brokenFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    ScopedStorage storage;
    storage.write(progressName, bytes);

    ProgressStore store;
    QCOMPARE(store.file(), ProgressFile());
    // The unreadable file is moved away during loading, before any change is made, so a later save
    // cannot overwrite it.
    QVERIFY(!storage.exists(progressName));
    const QStringList aside = storage.setAside(progressName);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(storage.read(aside.first()), bytes);

    // The next change writes a fresh record beside the kept file.
    QVERIFY(store.grant(QStringLiteral("first"), std::nullopt, progressAt(10)));
    // The temporary store reads from disk, so this passes only if grant() saved the record by
    // itself.
    QVERIFY(ProgressStore().isUnlocked(QStringLiteral("first")));
    QCOMPARE(storage.read(aside.first()), bytes);
}

void TestProgressStore::grantOnce()
{
    ScopedStorage storage;
    ProgressStore store;
    // Created after the store, so the count starts at zero and covers only the calls made below.
    QSignalSpy changes(&store, &ProgressStore::fileChanged);

    const auto unlock = store.grant(QStringLiteral("boomerang"), std::nullopt, progressAt(10));
    QVERIFY(unlock);
    QCOMPARE(*unlock, (Unlock{QStringLiteral("boomerang"), progressAt(10), std::nullopt}));
    QCOMPARE(changes.count(), 1);
    QVERIFY(store.isUnlocked(QStringLiteral("boomerang")));
    QVERIFY(!store.isUnlocked(QStringLiteral("Boomerang")));
    // file() hands out a reference into the temporary store. That works here because the temporary
    // lives until the end of the full expression, which includes the comparison.
    QCOMPARE(ProgressStore().file().unlocked, QList<Unlock>{*unlock});

    // The first grant fixes time and detail; a second one changes and writes nothing.
    QVERIFY(QFile::remove(storage.path(progressName)));
    QVERIFY(!store.grant(QStringLiteral("boomerang"), QStringLiteral("again"), progressAt(11)));
    QCOMPARE(changes.count(), 1);
    // The file was removed just before the second grant, so a write would have brought it back.
    QVERIFY(!storage.exists(progressName));
    QCOMPARE(store.unlockFor(QStringLiteral("boomerang")), unlock);

    // A detail is kept and written.
    const auto rabbit = store.grant(QStringLiteral("rabbitHole"), QStringLiteral("4 min on Reddit"), progressAt(12));
    QVERIFY(rabbit);
    QCOMPARE(ProgressStore().unlockFor(QStringLiteral("rabbitHole"))->detail, QStringLiteral("4 min on Reddit"));
    QCOMPARE(ids(store.file().unlocked), QStringList({"boomerang", "rabbitHole"}));
    QVERIFY(!store.unlockFor(QStringLiteral("first")));
}

void TestProgressStore::grantOutsideCatalogue()
{
    ScopedStorage storage;
    // An unlock of an unknown id read from the file still counts as unlocked.
    storage.write(progressName, R"({"unlocked": [{"id": "legacy", "at": "2024-05-01T10:00:00Z"}]})");
    ProgressStore store;
    QVERIFY(store.isUnlocked(QStringLiteral("legacy")));
    QSignalSpy changes(&store, &ProgressStore::fileChanged);

    QVERIFY(!store.grant(QStringLiteral("megaStar"), std::nullopt, progressAt(10)));
    // Refused on two counts: the id is outside the catalogue and it is already unlocked.
    QVERIFY(!store.grant(QStringLiteral("legacy"), std::nullopt, progressAt(10)));
    QVERIFY(!store.grant(QString(), std::nullopt, progressAt(10)));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(store.file().unlocked.size(), 1);
    QVERIFY(store.saveIfNeeded());
    // A save would have encoded the record again in the indented layout of progressFullFile. The
    // unchanged one-line text shows that none took place.
    QCOMPARE(
        storage.read(progressName), QByteArray(R"({"unlocked": [{"id": "legacy", "at": "2024-05-01T10:00:00Z"}]})"));
}

// A debt is due when the day's count is above zero and divisible by the limit, with a limit below
// one taken as one. For limit 3, a count of 4 leaves a remainder of 1 and is not due, while 6
// leaves none and is.
void TestProgressStore::noteCatchIsDueOnMultiples_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("dayCaught");
    QTest::addColumn<bool>("due");

    QTest::newRow("3: first catch") << qint64(3) << qint64(1) << false;
    QTest::newRow("3: second") << qint64(3) << qint64(2) << false;
    QTest::newRow("3: third") << qint64(3) << qint64(3) << true;
    QTest::newRow("3: fourth") << qint64(3) << qint64(4) << false;
    QTest::newRow("3: fifth") << qint64(3) << qint64(5) << false;
    QTest::newRow("3: sixth") << qint64(3) << qint64(6) << true;
    // Zero is divisible by 3, so the remainder alone would make this due; the count must also be
    // positive.
    QTest::newRow("3: no catches") << qint64(3) << qint64(0) << false;
    // In C++ -3 % 3 is 0 as well, so a negative count needs the same guard.
    QTest::newRow("3: negative count") << qint64(3) << qint64(-3) << false;
    QTest::newRow("1: every catch") << qint64(1) << qint64(7) << true;
    QTest::newRow("5: tenth") << qint64(5) << qint64(10) << true;
    QTest::newRow("0 counts as 1") << qint64(0) << qint64(1) << true;
    QTest::newRow("0 counts as 1, later catch") << qint64(0) << qint64(4) << true;
    // Raised to 1, the limit makes any positive count due. With -2 itself, 5 would leave a
    // remainder of 1 and not be due.
    QTest::newRow("negative counts as 1") << qint64(-2) << qint64(5) << true;
    QTest::newRow("0 and no catches") << qint64(0) << qint64(0) << false;
}

void TestProgressStore::noteCatchIsDueOnMultiples()
{
    QFETCH(qint64, limit);
    QFETCH(qint64, dayCaught);
    QFETCH(bool, due);
    ScopedStorage storage;
    ProgressStore store;
    QSignalSpy changes(&store, &ProgressStore::fileChanged);

    const auto owed = store.noteCatch(dayCaught, limit, QStringLiteral("a cold shower"), QStringLiteral("2024-05-01"));
    // The three effects go together: a debt is returned, the file is written and one signal is
    // sent, or none of these happens.
    QCOMPARE(owed.has_value(), due);
    QCOMPARE(storage.exists(progressName), due);
    QCOMPARE(changes.count(), due ? 1 : 0);
    // Without a debt the optional is empty, so the field checks below must not run.
    if (!due)
        return;
    QVERIFY(!owed->id.isNull());
    QCOMPARE(owed->forfeit, QStringLiteral("a cold shower"));
    QCOMPARE(owed->day, QStringLiteral("2024-05-01"));
    QCOMPARE(owed->catches, dayCaught);
    QVERIFY(!owed->paid);
    QCOMPARE(ProgressStore().file().debts, QList<Debt>{*owed});
}

void TestProgressStore::noteCatchOncePerDayAndCount()
{
    ScopedStorage storage;
    ProgressStore store;
    const QString day = QStringLiteral("2024-05-01");
    QVERIFY(store.noteCatch(3, 3, QStringLiteral("x"), day));
    const auto sixth = store.noteCatch(6, 3, QStringLiteral("x"), day);
    QVERIFY(sixth);

    // The same count on the same day is owed once, paid or not, whatever the forfeit text.
    QVERIFY(QFile::remove(storage.path(progressName)));
    QVERIFY(!store.noteCatch(6, 3, QStringLiteral("x"), day));
    // pay() saves the record, so the file exists again and has to be removed a second time before
    // the next check.
    store.pay(sixth->id);
    QVERIFY(QFile::remove(storage.path(progressName)));
    QVERIFY(!store.noteCatch(6, 3, QStringLiteral("something else"), day));
    QVERIFY(!storage.exists(progressName));
    // A limit changed in between still finds the earlier debt of that count.
    QVERIFY(!store.noteCatch(6, 2, QStringLiteral("x"), day));

    // Another day, or the same count under another limit's multiple, is new.
    QVERIFY(store.noteCatch(6, 3, QStringLiteral("x"), QStringLiteral("2024-05-02")));
    // 4 was never a multiple of the earlier limit 3, so no debt of that count exists yet for this
    // day.
    QVERIFY(store.noteCatch(4, 2, QStringLiteral("x"), day));
    // Counts 3, 6 and 4 on the first of May and count 6 on the second.
    QCOMPARE(store.file().debts.size(), 4);
}

// With a limit of 0 read as 1, the counts 1 to 4 each owe one debt, and the repeated call is
// turned down because that day already has a debt of that count.
void TestProgressStore::noteCatchLimitBelowOneCountsAsOne()
{
    ScopedStorage storage;
    ProgressStore store;
    const QString day = QStringLiteral("2024-05-01");
    for (qint64 caught = 1; caught <= 4; ++caught) {
        QVERIFY(store.noteCatch(caught, 0, QStringLiteral("x"), day));
        QVERIFY(!store.noteCatch(caught, 0, QStringLiteral("x"), day));
    }
    QCOMPARE(store.file().debts.size(), 4);
    QCOMPARE(store.file().debts.last().catches, 4);
}

// Starts with a full ledger of 100 debts, so the next one is the 101st and pushes out the oldest,
// uuid(1), leaving uuid(2) at the front.
void TestProgressStore::ledgerKeepsTheNewestHundred()
{
    ScopedStorage storage;
    ProgressStore store;
    ProgressFile file;
    for (int n = 1; n <= 100; ++n)
        file.debts.append(debt(n, QStringLiteral("2024-01-01"), n));
    store.setFile(file);

    // The ledger already holds a debt with count 3, but for another day, so this one does not
    // count as a repeat.
    const auto owed = store.noteCatch(3, 3, QStringLiteral("x"), QStringLiteral("2024-05-01"));
    QVERIFY(owed);
    // Copies the list, because the store it comes from is gone at the end of this statement.
    const QList<Debt> debts = ProgressStore().file().debts;
    QCOMPARE(debts.size(), 100);
    QCOMPARE(debts.first().id, uuid(2));
    QCOMPARE(debts.last(), *owed);
    // The trimming applies to the record in memory too, not just to what is written.
    QCOMPARE(store.file().debts, debts);
}

void TestProgressStore::payAndUnpaid()
{
    ScopedStorage storage;
    ProgressStore store;
    ProgressFile file;
    file.debts = {debt(1, "2024-04-30", 3), debt(2, "2024-04-30", 6, true), debt(3, "2024-05-01", 3)};
    // setFile() sends fileChanged itself, so the spy is created only afterwards and counts the
    // payments alone.
    store.setFile(file);
    QSignalSpy changes(&store, &ProgressStore::fileChanged);

    QCOMPARE(store.unpaid(), QList<Debt>({debt(1, "2024-04-30", 3), debt(3, "2024-05-01", 3)}));

    // An id that is not in the ledger is ignored: no signal and no file.
    store.pay(uuid(9));
    QCOMPARE(changes.count(), 0);
    QVERIFY(!storage.exists(progressName));

    store.pay(uuid(1));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(store.unpaid(), QList<Debt>{debt(3, "2024-05-01", 3)});
    QCOMPARE(ProgressStore().unpaid(), store.unpaid());

    // Paying a paid debt again still writes.
    QVERIFY(QFile::remove(storage.path(progressName)));
    store.pay(uuid(2));
    QCOMPARE(changes.count(), 2);
    QVERIFY(storage.exists(progressName));
}

void TestProgressStore::forgiveAll()
{
    ScopedStorage storage;
    ProgressStore store;
    QSignalSpy changes(&store, &ProgressStore::fileChanged);

    // An empty ledger is still written.
    store.forgiveAll();
    QVERIFY(storage.exists(progressName));
    QCOMPARE(ProgressStore().file(), ProgressFile());

    ProgressFile file;
    file.debts = {debt(1, "2024-04-30", 3), debt(2, "2024-04-30", 6, true), debt(3, "2024-05-01", 3)};
    store.setFile(file);
    // Drops the signals of the first forgiveAll() and of setFile(), so that the count below
    // belongs to the next call.
    changes.clear();
    // Debt 2 is paid already and is announced all the same, which is why three signals are
    // expected and not two.
    store.forgiveAll();
    // One announcement per debt, one write.
    QCOMPARE(changes.count(), 3);
    QVERIFY(store.unpaid().isEmpty());
    // Forgiving marks debts as paid and keeps them in the ledger.
    QCOMPARE(store.file().debts.size(), 3);
    // Read back by a store that lives through the loop: file() hands out a reference.
    const ProgressStore reread;
    QCOMPARE(reread.file().debts.size(), 3);
    for (const Debt &each : reread.file().debts)
        QVERIFY(each.paid);
}

void TestProgressStore::setFileDoesNotSave()
{
    ScopedStorage storage;
    storage.write(progressName, progressFullFile);
    ProgressStore store;
    QSignalSpy changes(&store, &ProgressStore::fileChanged);

    // The reset: an empty record and the file removed, without a save.
    store.setFile(ProgressFile());
    Storage::deleteFile(progressName);
    QCOMPARE(changes.count(), 1);
    // True means that nothing is waiting to be written. If setFile() marked the record as unsaved,
    // this call would recreate the file that was just deleted.
    QVERIFY(store.saveIfNeeded());
    QVERIFY(!storage.exists(progressName));

    // The next change writes a new file.
    QVERIFY(store.grant(QStringLiteral("clean"), std::nullopt, progressAt(9)));
    // Only the new unlock is there, so nothing of the record loaded at the start has come back.
    QCOMPARE(ids(ProgressStore().file().unlocked), QStringList({"clean"}));
}

void TestProgressStore::failedWriteIsRetried()
{
    ScopedStorage storage;
    // A regular file where the support folder should be makes every write fail, for root too.
    const QString blocker = storage.root() + QStringLiteral("/blocked");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The folder would have to be created beneath a regular file, which the file system refuses
    // whatever the user's rights.
    Storage::setDirectory(blocker + QStringLiteral("/Zy"));

    ProgressStore store;
    // The grant and the debt are returned even though their saves fail; the result speaks for the
    // record in memory.
    QVERIFY(store.grant(QStringLiteral("first"), std::nullopt, progressAt(9)));
    QVERIFY(store.noteCatch(3, 3, QStringLiteral("x"), QStringLiteral("2024-05-01")));
    // Asked twice, because a failed retry must leave the changes pending and not clear them.
    QVERIFY(!store.saveIfNeeded());
    QVERIFY(!store.saveIfNeeded());

    QVERIFY(QFile::remove(blocker));
    // With the blocker gone the folder can be created, and one save carries both the grant and the
    // debt.
    QVERIFY(store.saveIfNeeded());
    const ProgressFile written = ProgressStore().file();
    QCOMPARE(written, store.file());
    QCOMPARE(written.debts.size(), 1);

    // Nothing pending any more: a clean store writes nothing.
    QVERIFY(QFile::remove(Storage::filePath(progressName)));
    // Returns true without writing, as the removed file staying absent shows.
    QVERIFY(store.saveIfNeeded());
    QVERIFY(!QFile::exists(Storage::filePath(progressName)));
}

void TestProgressStore::disabledStorageTouchesNoFile()
{
    ScopedStorage storage;
    storage.write(progressName, progressFullFile);
    // Must come before the store is constructed. The store then skips loading, so its record is
    // the default one although a full file is on disk.
    Storage::setDisabled(true);

    ProgressStore store;
    QCOMPARE(store.file(), ProgressFile());
    QVERIFY(store.grant(QStringLiteral("first"), std::nullopt, progressAt(9)));
    QVERIFY(store.noteCatch(3, 3, QStringLiteral("x"), QStringLiteral("2024-05-01")));
    store.forgiveAll();
    // Disabled storage reports success rather than a pending save, so callers do not see it as a
    // failure.
    QVERIFY(store.saveIfNeeded());
    QCOMPARE(store.file().unlocked.size(), 1);

    QCOMPARE(storage.read(progressName), progressFullFile);
    QVERIFY(storage.setAside(progressName).isEmpty());
}

// Provides main() with a QCoreApplication, so the tests run without a display. The moc include
// below is needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestProgressStore)
#include "TestProgressStore.moc"
