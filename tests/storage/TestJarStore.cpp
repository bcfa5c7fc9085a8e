/*
 * Checks JarStore, a newest-first list of short notes kept in jar.json, from tidying the typed
 * text to recovering from bad files and failed writes. In contrast to a store that waits for a
 * save call, add, toggle, deleteItem and clearCompleted write the file at once; saveIfNeeded() is
 * left to make good a write that failed. Many tests therefore build a second JarStore on the same
 * storage and compare its list with the first, since a store loads in its constructor. Some delete
 * jar.json in between, so that a later write, or the lack of one, can be seen.
 */
#include "TestSupport.h"

#include "storage/JarStore.h"
#include "storage/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString jarName = QStringLiteral("jar.json");

// Fixed to UTC because the file stores times with a trailing Z; local time would make the
// comparisons depend on the machine's zone.
QDateTime jarAt(int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second), Qt::UTC);
}

// Builds an item without a store, for calls that take one. The creation time is fixed at 9:00, and
// text that is not a UUID would give a null id.
JarItem item(const char *uuid, const char *text, bool done = false)
{
    return JarItem{QUuid::fromString(QLatin1String(uuid)), QString::fromUtf8(text), jarAt(9), done};
}

// Three items, the middle one done, as a file the store reads.
QByteArray threeItems()
{
    // Newest first, the order in which the store itself keeps its list: c at 9:02, b at 9:01, a at
    // 9:00.
    return R"([
    {"createdAt": "2024-05-01T09:02:00Z", "done": false, "id": "AAAAAAAA-0000-0000-0000-000000000003", "text": "c"},
    {"createdAt": "2024-05-01T09:01:00Z", "done": true, "id": "AAAAAAAA-0000-0000-0000-000000000002", "text": "b"},
    {"createdAt": "2024-05-01T09:00:00Z", "done": false, "id": "AAAAAAAA-0000-0000-0000-000000000001", "text": "a"}
])";
}

// Reduces a list to its texts, so one comparison covers content, length and order.
QStringList texts(const QList<JarItem> &items)
{
    QStringList result;
    for (const JarItem &item : items)
        result.append(item.text);
    return result;
}

} // namespace

// A slot ending in _data supplies the rows for the test of the same name; Qt Test runs that test
// once per row.
class TestJarStore : public QObject
{
    Q_OBJECT

private slots:
    void addTrimsAndSkipsEmptyText_data();
    void addTrimsAndSkipsEmptyText();
    void addPutsNewestFirst();
    void fileShape();
    void rewriteIsByteIdentical();
    void loadsEitherCaseAndIgnoresUnknownKeys();
    void brokenFileIsKeptAside_data();
    void brokenFileIsKeptAside();
    void toggleByIdOnly();
    void toggleOfUnknownItemWritesNothing();
    void deleteRemovesEveryMatchAndAlwaysSaves();
    void clearCompletedKeepsOpenOrderAndAlwaysSaves();
    void openAndHasCompleted();
    void setItemsDoesNotSave();
    void failedWriteIsRetried();
    void disabledStorageTouchesNoFile();
};

// An empty "stored" column means that the text must not be added at all.
void TestJarStore::addTrimsAndSkipsEmptyText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << QStringLiteral("call mum") << QStringLiteral("call mum");
    QTest::newRow("spaces and a line break around") << QStringLiteral("   call mum  \n") << QStringLiteral("call mum");
    // Only the ends are trimmed. The line break in the middle stays, so it is exempt from the
    // removal of control characters shown in the last row.
    QTest::newRow("inner white space kept") << QStringLiteral("\tcall\n mum\r\n") << QStringLiteral("call\n mum");
    // A no-break space, an em space and a line separator count as white space too, not just the
    // ASCII kinds.
    QTest::newRow("unicode spaces") << QStringLiteral("\u00A0\u2003call mum\u2028") << QStringLiteral("call mum");
    QTest::newRow("only spaces") << QStringLiteral("     ") << QString();
    QTest::newRow("only line breaks") << QStringLiteral("\n\r\n\n") << QString();
    QTest::newRow("empty") << QString() << QString();
    // Whether the text is empty has to be decided after control characters are gone. Checked
    // before that, the NUL would pass as content and leave an item without text.
    QTest::newRow("a NUL and a line break") << QString(QChar(0)) + QStringLiteral("\n") << QString();
    // NUL and escape are dropped, while the printable rest of the sequence, "[31m", stays.
    QTest::newRow("control characters inside")
        << QStringLiteral("call") + QChar(0) + QStringLiteral(" mum\x1b[31m") << QStringLiteral("call mum[31m");
}

void TestJarStore::addTrimsAndSkipsEmptyText()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    ScopedStorage storage;
    // The clock stands on a full second, as the file keeps no fractions and the reloaded item is
    // compared in full below.
    ManualClock clock(jarAt(10, 15, 30));
    JarStore jar(clock);
    QSignalSpy changes(&jar, &JarStore::itemsChanged);

    jar.add(typed);

    // Rejected text leaves no trace: no item, no signal and no file, not even an empty list.
    if (stored.isEmpty()) {
        QVERIFY(jar.items().isEmpty());
        QCOMPARE(changes.count(), 0);
        QVERIFY(!storage.exists(jarName));
        return;
    }
    QCOMPARE(changes.count(), 1);
    QCOMPARE(jar.items().size(), 1);
    const JarItem &added = jar.items().first();
    QCOMPARE(added.text, stored);
    QCOMPARE(added.createdAt, jarAt(10, 15, 30));
    QVERIFY(!added.done);
    QVERIFY(!added.id.isNull());
    // A new store finds the item although nothing called saveIfNeeded(), so add() writes by
    // itself.
    QCOMPARE(JarStore(clock).items(), jar.items());
}

void TestJarStore::addPutsNewestFirst()
{
    ScopedStorage storage;
    ManualClock clock(jarAt(9));
    JarStore jar(clock);
    // Equal texts are separate items with their own ids, unlike recent tasks, where a repeat
    // replaces the earlier entry.
    jar.add(QStringLiteral("same"));
    clock.advance(60);
    jar.add(QStringLiteral("same"));
    clock.advance(60);
    jar.add(QStringLiteral("other"));

    QCOMPARE(texts(jar.items()), QStringList({"other", "same", "same"}));
    // Index 1 is the second "same", added after 60 seconds; the one from 9:00 has moved to the
    // end.
    QCOMPARE(jar.items().at(1).createdAt, jarAt(9, 1));
    QCOMPARE(jar.items().at(2).createdAt, jarAt(9, 0));
    QVERIFY(jar.items().at(1).id != jar.items().at(2).id);
    // The file holds the list in the same order.
    QCOMPARE(JarStore(clock).items(), jar.items());
}

void TestJarStore::fileShape()
{
    ScopedStorage storage;
    // A fraction of a second never reaches the file.
    ManualClock clock(jarAt(10, 15, 30).addMSecs(750));
    JarStore jar(clock);
    jar.add(QStringLiteral("buy milk"));

    const QByteArray bytes = storage.read(jarName);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QVERIFY(document.isArray());
    QCOMPARE(document.array().size(), 1);
    const QJsonObject object = document.array().first().toObject();
    // QJsonObject returns its keys sorted whatever the text looks like, so this proves which
    // members exist but not their order. The order is checked on the raw bytes further down.
    QCOMPARE(object.keys(), QStringList({"createdAt", "done", "id", "text"}));
    // 10:15:30.750 becomes 10:15:30, so the fraction is cut off; rounding would give 31.
    QCOMPARE(object.value("createdAt").toString(), QStringLiteral("2024-05-01T10:15:30Z"));
    QCOMPARE(object.value("done"), QJsonValue(false));
    QCOMPARE(object.value("text").toString(), QStringLiteral("buy milk"));
    const QString id = object.value("id").toString();
    // 32 hex digits and 4 hyphens make 36. The default form of QUuid::toString() adds braces and
    // would have 38.
    QCOMPARE(id.size(), 36);
    QCOMPARE(id, id.toUpper());
    QCOMPARE(QUuid::fromString(id), jar.items().first().id);

    // Keys sorted in the text itself, one member per line.
    QVERIFY(bytes.indexOf("\"createdAt\"") < bytes.indexOf("\"done\""));
    QVERIFY(bytes.indexOf("\"done\"") < bytes.indexOf("\"id\""));
    QVERIFY(bytes.indexOf("\"id\"") < bytes.indexOf("\"text\""));
    // The four members alone, on lines of their own, together with the brackets and braces around
    // them, take more than five line breaks; compact JSON would have next to none.
    QVERIFY(bytes.count('\n') > 5);
}

void TestJarStore::rewriteIsByteIdentical()
{
    ScopedStorage storage;
    {
        JarStore jar;
        jar.add(QStringLiteral("one"));
        // Quotes and a non-ASCII letter have to be escaped or encoded the same way on both writes
        // for the bytes to match.
        jar.add(QStringLiteral("two \"quoted\" \u00E9"));
        jar.toggle(jar.items().first());
    }
    const QByteArray first = storage.read(jarName);

    JarStore reloaded;
    // Deleting an id that is not in the list changes nothing but still saves, which forces a
    // rewrite of exactly what was loaded.
    reloaded.deleteItem(item("00000000-0000-0000-0000-0000000000FF", "absent"));
    QCOMPARE(storage.read(jarName), first);
}

void TestJarStore::loadsEitherCaseAndIgnoresUnknownKeys()
{
    ScopedStorage storage;
    storage.write(jarName, R"([{"createdAt": "2024-05-01T09:00:00Z", "done": true, "extra": [1, 2],
                              "id": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "text": "lower"}])");
    JarStore jar;
    QCOMPARE(jar.items().size(), 1);
    const JarItem loaded = jar.items().first();
    // QUuid compares values and not spelling, so a lower-case id in the file matches an upper-case
    // one.
    QCOMPARE(loaded.id, QUuid::fromString(QLatin1String("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE")));
    QCOMPARE(loaded.createdAt, jarAt(9));
    QVERIFY(loaded.done);

    // The next save writes the id upper-case and drops the unknown key.
    jar.toggle(loaded);
    const QByteArray bytes = storage.read(jarName);
    QVERIFY(bytes.contains("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    QVERIFY(!bytes.contains("extra"));
    // An unknown key is no reason to treat the file as broken, so nothing was moved aside.
    QVERIFY(storage.setAside(jarName).isEmpty());
}

void TestJarStore::brokenFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The valid date and id shared by most rows, so that such a row fails for the one defect it
    // names. The rows about the id and the date spell out their own item.
    const QByteArray good = R"("createdAt": "2024-05-01T09:00:00Z", "id": "AAAAAAAA-0000-0000-0000-000000000001")";
    QTest::newRow("not JSON") << QByteArray("[{\"text\": ");
    QTest::newRow("an object, not a list") << QByteArray(R"({"items": []})");
    // A missing member is not filled with a default; the file counts as broken.
    QTest::newRow("without done") << QByteArray("[{" + good + R"(, "text": "a"}])");
    QTest::newRow("without text") << QByteArray("[{" + good + R"(, "done": false}])");
    // The string "false" is not converted to a boolean, nor is null in the next row taken as empty
    // text.
    QTest::newRow("done as a string") << QByteArray("[{" + good + R"(, "done": "false", "text": "a"}])");
    QTest::newRow("text null") << QByteArray("[{" + good + R"(, "done": false, "text": null}])");
    QTest::newRow("id not a UUID") << QByteArray(
        R"([{"createdAt": "2024-05-01T09:00:00Z", "id": "12", "done": false, "text": "a"}])");
    QTest::newRow("date not ISO 8601") << QByteArray(
        R"([{"createdAt": "1 May 2024", "id": "AAAAAAAA-0000-0000-0000-000000000001", "done": false, "text": "a"}])");
    QTest::newRow("an element not an object") << QByteArray(R"([42])");
    // One bad element rejects the whole file. Loading just the good one would lose the other at
    // the next save, while the file kept aside still holds both.
    QTest::newRow("one good item, one bad")
        << QByteArray("[{" + good + R"(, "done": false, "text": "a"}, {"text": "b"}])");
}

void TestJarStore::brokenFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    ScopedStorage storage;
    storage.write(jarName, bytes);

    JarStore jar;
    QVERIFY(jar.items().isEmpty());
    // Moved aside at once, untouched, and nothing written in its place at start-up.
    QVERIFY(!storage.exists(jarName));
    const QStringList aside = storage.setAside(jarName);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(storage.read(aside.first()), bytes);

    // Work goes on with an empty list: the new item gets a fresh jar.json, and the copy set aside
    // keeps its bytes.
    jar.add(QStringLiteral("fresh"));
    QCOMPARE(JarStore().items().size(), 1);
    QCOMPARE(storage.read(aside.first()), bytes);
}

void TestJarStore::toggleByIdOnly()
{
    ScopedStorage storage;
    storage.write(jarName, threeItems());
    JarStore jar;
    QSignalSpy changes(&jar, &JarStore::itemsChanged);

    // Only the id counts: other fields of the passed item are ignored.
    JarItem stale = jar.items().first();
    // The stored item is open while this copy says done. Toggling has to flip the stored value,
    // false to true; flipping the copy's value would give false.
    stale.text = QStringLiteral("edited elsewhere");
    stale.done = true;
    jar.toggle(stale);
    QVERIFY(jar.items().first().done);
    QCOMPARE(jar.items().first().text, QStringLiteral("c"));
    QCOMPARE(changes.count(), 1);
    QVERIFY(JarStore().items().first().done);

    // The same copy now turns the item back to open, so its done field is not simply taken over
    // either. The order of the list stays as it was.
    jar.toggle(stale);
    QVERIFY(!jar.items().first().done);
    QVERIFY(!JarStore().items().first().done);
    QCOMPARE(texts(jar.items()), QStringList({"c", "b", "a"}));
}

void TestJarStore::toggleOfUnknownItemWritesNothing()
{
    ScopedStorage storage;
    storage.write(jarName, threeItems());
    JarStore jar;
    const JarItem gone = jar.items().first();
    jar.deleteItem(gone);
    // deleteItem() has just written the file. Removing it here, and creating the spy afterwards,
    // means that a file or a signal seen below could only come from toggle().
    QVERIFY(QFile::remove(storage.path(jarName)));
    QSignalSpy changes(&jar, &JarStore::itemsChanged);

    jar.toggle(gone);
    QCOMPARE(changes.count(), 0);
    QVERIFY(!storage.exists(jarName));
    QCOMPARE(texts(jar.items()), QStringList({"b", "a"}));
}

void TestJarStore::deleteRemovesEveryMatchAndAlwaysSaves()
{
    ScopedStorage storage;
    // A hand-edited file may repeat an id; deleting removes every copy.
    storage.write(jarName, R"([
        {"createdAt": "2024-05-01T09:00:00Z", "done": false, "id": "AAAAAAAA-0000-0000-0000-000000000001", "text": "x"},
        {"createdAt": "2024-05-01T09:00:00Z", "done": false, "id": "AAAAAAAA-0000-0000-0000-000000000002", "text": "y"},
        {"createdAt": "2024-05-01T09:00:00Z", "done": true, "id": "AAAAAAAA-0000-0000-0000-000000000001", "text": "x2"},
        {"createdAt": "2024-05-01T09:00:00Z", "done": false, "id": "AAAAAAAA-0000-0000-0000-000000000003", "text": "z"}
    ])");
    JarStore jar;
    QSignalSpy changes(&jar, &JarStore::itemsChanged);

    // The id ending in 1 belongs to both "x" and "x2", one open and one done; both go, and the
    // text passed along plays no part.
    jar.deleteItem(item("AAAAAAAA-0000-0000-0000-000000000001", "whatever"));
    QCOMPARE(texts(jar.items()), QStringList({"y", "z"}));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(texts(JarStore().items()), QStringList({"y", "z"}));

    // Nothing to remove: the list stays, yet it is announced and written again.
    QVERIFY(QFile::remove(storage.path(jarName)));
    jar.deleteItem(item("AAAAAAAA-0000-0000-0000-000000000009", "absent"));
    QCOMPARE(texts(jar.items()), QStringList({"y", "z"}));
    QCOMPARE(changes.count(), 2);
    // A missing file would load as an empty list, so reading y and z back shows that the file was
    // written again.
    QCOMPARE(texts(JarStore().items()), QStringList({"y", "z"}));
}

void TestJarStore::clearCompletedKeepsOpenOrderAndAlwaysSaves()
{
    ScopedStorage storage;
    storage.write(jarName, threeItems());
    JarStore jar;
    QSignalSpy changes(&jar, &JarStore::itemsChanged);

    jar.clearCompleted();
    QCOMPARE(texts(jar.items()), QStringList({"c", "a"}));
    QCOMPARE(changes.count(), 1);
    const QByteArray written = storage.read(jarName);
    QCOMPARE(texts(JarStore().items()), QStringList({"c", "a"}));

    // No completed item is left now, yet the second call announces a change and restores the
    // deleted file with the same bytes.
    QVERIFY(QFile::remove(storage.path(jarName)));
    jar.clearCompleted();
    QCOMPARE(changes.count(), 2);
    QCOMPARE(storage.read(jarName), written);
}

void TestJarStore::openAndHasCompleted()
{
    ScopedStorage storage;
    storage.write(jarName, threeItems());
    JarStore jar;
    QCOMPARE(texts(jar.open()), QStringList({"c", "a"}));
    QVERIFY(jar.hasCompleted());

    // Index 1 is "b", the only completed item. Reopened, it shows up in open() between c and a, at
    // its old place.
    jar.toggle(jar.items().at(1));
    QCOMPARE(texts(jar.open()), QStringList({"c", "b", "a"}));
    QVERIFY(!jar.hasCompleted());

    jar.setItems({});
    QVERIFY(jar.open().isEmpty());
    QVERIFY(!jar.hasCompleted());
}

void TestJarStore::setItemsDoesNotSave()
{
    ScopedStorage storage;
    JarStore jar;
    QSignalSpy changes(&jar, &JarStore::itemsChanged);
    jar.setItems({item("AAAAAAAA-0000-0000-0000-000000000001", "staged")});
    QCOMPARE(changes.count(), 1);
    // Returns true because nothing is pending, not because something was written: setItems()
    // announces the new list but leaves it off the disk.
    QVERIFY(jar.saveIfNeeded());
    QVERIFY(!storage.exists(jarName));
}

void TestJarStore::failedWriteIsRetried()
{
    ScopedStorage storage;
    JarStore jar;
    // A folder where the file must go makes the write fail, for root too.
    QVERIFY(QDir().mkpath(storage.path(jarName)));

    // The list accepts the item although its write fails; the failure shows only in what
    // saveIfNeeded() returns.
    jar.add(QStringLiteral("first"));
    QVERIFY(!jar.saveIfNeeded());
    // The failed attempts must leave whatever occupies the path alone.
    QVERIFY(QFileInfo(storage.path(jarName)).isDir());

    QVERIFY(QDir(storage.path(jarName)).removeRecursively());
    QVERIFY(jar.saveIfNeeded());
    QCOMPARE(texts(JarStore().items()), QStringList({"first"}));

    // Once written, nothing is pending: a clean store writes nothing.
    QVERIFY(QFile::remove(storage.path(jarName)));
    QVERIFY(jar.saveIfNeeded());
    QVERIFY(!storage.exists(jarName));

    // A failed write is also made good by the next change, with the whole list.
    QVERIFY(QDir().mkpath(storage.path(jarName)));
    // This write is blocked by the folder again. The next add() writes the full list, not just its
    // own item, so "second" reaches the file together with "third" and nothing stays pending.
    jar.add(QStringLiteral("second"));
    QVERIFY(QDir(storage.path(jarName)).removeRecursively());
    jar.add(QStringLiteral("third"));
    QVERIFY(jar.saveIfNeeded());
    QCOMPARE(texts(JarStore().items()), QStringList({"third", "second", "first"}));
}

void TestJarStore::disabledStorageTouchesNoFile()
{
    ScopedStorage storage;
    storage.write(jarName, threeItems());
    // Set before the store is built, since loading happens in the constructor; the three items on
    // disk must not turn up in the list.
    Storage::setDisabled(true);

    JarStore jar;
    QVERIFY(jar.items().isEmpty());
    // The item is added, marked done and cleared, which leaves only the one added last. The
    // operations work as usual, just without a file.
    jar.add(QStringLiteral("in memory"));
    jar.toggle(jar.items().first());
    jar.clearCompleted();
    jar.add(QStringLiteral("still in memory"));
    QCOMPARE(texts(jar.items()), QStringList({"still in memory"}));
    // Nothing can be written, yet this reports success, so callers do not keep retrying while
    // storage is disabled.
    QVERIFY(jar.saveIfNeeded());

    QCOMPARE(storage.read(jarName), threeItems());
    QVERIFY(storage.setAside(jarName).isEmpty());
}

QTEST_GUILESS_MAIN(TestJarStore)
#include "TestJarStore.moc"
