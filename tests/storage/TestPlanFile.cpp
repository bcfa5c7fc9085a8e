/*
 * Pins down the JSON form of a plan: what a valid file must yield, what is written back, and which
 * malformed files are refused whole. Bytes go through decodePlan into a PlanFile and out again
 * through encodePlan, so one literal serves for reading, for byte-exact writing and, cut short, as
 * a broken file. Two helpers build small files that differ from a valid one in a single member.
 * The broken rows are also put in front of a PlanStore, which has to start empty, keep the bad
 * bytes under another name and still be able to save.
 */
#include "TestSupport.h"

#include "storage/PlanFile.h"
#include "storage/PlanStore.h"
#include "storage/Storage.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Laid out just as the encoder writes: keys in alphabetical order, four spaces of indent, ids in
// upper case and a line feed at the end. The round-trip test compares against these bytes, so
// reformatting the literal breaks it. The second item has no kind and the second crumb no next,
// which covers both optional members in their absent form.
const QByteArray planFullFile = R"({
    "crumbs": [
        {
            "at": "2024-05-13T16:20:00Z",
            "next": "Write the summary",
            "outcome": "partly",
            "task": "Write report"
        },
        {
            "at": "2024-05-14T09:00:05Z",
            "outcome": "notReally",
            "task": "inbox"
        }
    ],
    "items": [
        {
            "day": "2024-05-14",
            "done": false,
            "estimate": 45,
            "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
            "kind": "deep",
            "spent": 120,
            "text": "Write report"
        },
        {
            "day": "2024-05-13",
            "done": true,
            "estimate": 15,
            "id": "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
            "spent": 0,
            "text": "inbox"
        }
    ]
}
)";

// Gives nullopt for two different reasons, text that is not JSON and JSON that PlanFile::fromJson
// refuses, so a broken row does not tell which of the two stopped it.
std::optional<PlanFile> decodePlan(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A failed parse leaves a null document, and without this check it would go on below as an
    // empty array.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // A top-level array is handed on as an array, so that turning it down is left to
    // PlanFile::fromJson.
    return PlanFile::fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
}

// A failed encoding comes back as empty bytes, which then fail the comparison with the fixture.
QByteArray encodePlan(const PlanFile &file)
{
    return Storage::encode(file.toJson()).value_or(QByteArray());
}

// A one-item, one-crumb file with one member replaced (or removed, for an undefined value).
QByteArray withItemMember(const QString &key, const QJsonValue &value)
{
    // These values must stay valid, or the broken rows would be refused for some other reason than
    // the member they change. The optional kind is left out; insert adds it when a row asks for
    // it.
    QJsonObject item { { "id", "6F9619FF-8B86-D011-B42D-00C04FC964FF" }, { "text", "t" }, { "estimate", 5 },
        { "day", "2024-05-14" }, { "done", false }, { "spent", 0 } };
    // Undefined means that the key is gone, while QJsonValue::Null is inserted and written as
    // null. The rows need both cases.
    if (value.isUndefined())
        item.remove(key);
    else
        item.insert(key, value);
    const QJsonObject crumb { { "task", "t" }, { "outcome", "done" }, { "at", "2024-05-14T09:00:00Z" } };
    return QJsonDocument(QJsonObject { { "items", QJsonArray { item } }, { "crumbs", QJsonArray { crumb } } }).toJson();
}

// Works like withItemMember, but leaves items empty so that a refusal can only come from the
// crumb.
QByteArray withCrumbMember(const QString &key, const QJsonValue &value)
{
    QJsonObject crumb { { "task", "t" }, { "outcome", "done" }, { "at", "2024-05-14T09:00:00Z" } };
    if (value.isUndefined())
        crumb.remove(key);
    else
        crumb.insert(key, value);
    return QJsonDocument(QJsonObject { { "items", QJsonArray() }, { "crumbs", QJsonArray { crumb } } }).toJson();
}

} // namespace

class TestPlanFile : public QObject
{
    Q_OBJECT

private slots:
    void fullFileReadsEveryField()
    {
        const auto file = decodePlan(planFullFile);
        QVERIFY(file);
        QCOMPARE(file->items.size(), 2);
        const PlanItem &first = file->items.at(0);
        QCOMPARE(first.id, QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
        QCOMPARE(first.text, QStringLiteral("Write report"));
        QCOMPARE(first.estimate, 45);
        QCOMPARE(first.kind, std::optional<TaskKind>(TaskKind::deep));
        QCOMPARE(first.day, QStringLiteral("2024-05-14"));
        QCOMPARE(first.done, false);
        QCOMPARE(first.spent, 120);
        // An absent kind stays empty and is not replaced by a default kind.
        QCOMPARE(file->items.at(1).kind, std::nullopt);
        QCOMPARE(file->items.at(1).done, true);

        QCOMPARE(file->crumbs.size(), 2);
        const Breadcrumb &crumb = file->crumbs.at(0);
        QCOMPARE(crumb.task, QStringLiteral("Write report"));
        QVERIFY(crumb.outcome == Outcome::partly);
        QCOMPARE(crumb.next, std::optional<QString>("Write the summary"));
        QCOMPARE(crumb.at, QDateTime(QDate(2024, 5, 13), QTime(16, 20), Qt::UTC));
        QVERIFY(file->crumbs.at(1).outcome == Outcome::notReally);
        QCOMPARE(file->crumbs.at(1).next, std::nullopt);
    }

    void reEncodingIsByteIdentical()
    {
        const auto file = decodePlan(planFullFile);
        QVERIFY(file);
        QCOMPARE(encodePlan(*file), planFullFile);
        // Goes round once more from the encoder's own output. The inner dereference relies on the
        // comparison above, because a failing QCOMPARE leaves the slot before this line.
        QCOMPARE(encodePlan(*decodePlan(encodePlan(*file))), planFullFile);
    }

    void writtenForms()
    {
        PlanItem item { QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"), "t", 5, TaskKind::shallow, "2024-05-14", true,
            3 };
        const QJsonObject itemJson = item.toJson();
        QCOMPARE(itemJson.value("id").toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
        QCOMPARE(itemJson.value("kind").toString(), QStringLiteral("shallow"));
        // An empty kind must drop the key altogether; it is not written as null.
        item.kind.reset();
        QVERIFY(!item.toJson().contains("kind"));

        // A fraction of a second and a local zone come back as whole UTC seconds.
        const QDateTime local(QDate(2024, 5, 14), QTime(9, 30, 15, 750), Qt::OffsetFromUTC, 2 * 3600);
        const Breadcrumb crumb { "t", Outcome::done, std::nullopt, local };
        const QJsonObject crumbJson = crumb.toJson();
        // 09:30:15.750 at two hours ahead is 07:30:15.750 in UTC. The fraction is cut off, since
        // rounding would give 07:30:16.
        QCOMPARE(crumbJson.value("at").toString(), QStringLiteral("2024-05-14T07:30:15Z"));
        QCOMPARE(crumbJson.value("outcome").toString(), QStringLiteral("done"));
        QVERIFY(!crumbJson.contains("next"));
        const auto back = Breadcrumb::fromJson(crumbJson);
        QVERIFY(back);
        // The fraction is lost for good: the crumb read back is 750 ms earlier than the one
        // written.
        QCOMPARE(back->at, QDateTime(QDate(2024, 5, 14), QTime(7, 30, 15), Qt::UTC));
        QCOMPARE(back->next, std::nullopt);
    }

    void outcomeNames()
    {
        // Adding an outcome changes this count, and with it the set of names that files may
        // contain.
        QCOMPARE(allCases<Outcome>().size(), 3u);
        QCOMPARE(toString(Outcome::notReally), QStringLiteral("notReally"));
        QCOMPARE(fromString<Outcome>(u"partly"), std::optional<Outcome>(Outcome::partly));
        // Names are matched with their case, so "Done" is not "done".
        QCOMPARE(fromString<Outcome>(u"Done"), std::nullopt);
    }

    void lenientMembers()
    {
        // Null optionals, lower-case ids and unknown members are all fine.
        const auto file = decodePlan(R"({"items":[{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","text":"t","estimate":5,
            "day":"2024-05-14","done":false,"spent":0,"kind":null,"colour":"red"}],
            "crumbs":[{"task":"t","outcome":"done","at":"2024-05-14T11:00:00+02:00","next":null}],"version":3})");
        QVERIFY(file);
        QCOMPARE(file->items.at(0).id, QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
        QCOMPARE(file->items.at(0).kind, std::nullopt);
        // 11:00 at two hours ahead is 09:00 in UTC, so an offset is accepted on reading although
        // the written form ends in Z.
        QCOMPARE(file->crumbs.at(0).at, QDateTime(QDate(2024, 5, 14), QTime(9, 0), Qt::UTC));
        QCOMPARE(file->crumbs.at(0).next, std::nullopt);
        // Unknown members are tolerated but not kept, so the next save drops them from the file.
        QVERIFY(!file->toJson().contains("version"));
    }

    // Each row breaks one thing, and a single bad member is enough to refuse the whole file; the
    // good entries beside it are not salvaged.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("items missing") << QByteArray(R"({"crumbs":[]})");
        QTest::newRow("crumbs missing") << QByteArray(R"({"items":[]})");
        QTest::newRow("items an object") << QByteArray(R"({"items":{},"crumbs":[]})");
        QTest::newRow("crumbs null") << QByteArray(R"({"items":[],"crumbs":null})");
        QTest::newRow("item not an object") << QByteArray(R"({"items":["t"],"crumbs":[]})");
        QTest::newRow("id missing") << withItemMember("id", QJsonValue::Undefined);
        QTest::newRow("id not a UUID") << withItemMember("id", "6F9619FF8B86D011B42D00C04FC964FF");
        // QUuid itself takes the form with braces, as the expected ids in this class show, so the
        // reader has to be stricter than QUuid's own parsing.
        QTest::newRow("id in braces") << withItemMember("id", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        QTest::newRow("id a number") << withItemMember("id", 7);
        QTest::newRow("text missing") << withItemMember("text", QJsonValue::Undefined);
        QTest::newRow("day null") << withItemMember("day", QJsonValue::Null);
        // JSON has one number type, so a whole number has to be checked for; 2.5 is refused, not
        // cut to 2.
        QTest::newRow("estimate with a fraction") << withItemMember("estimate", 2.5);
        QTest::newRow("spent as text") << withItemMember("spent", "3");
        QTest::newRow("done as text") << withItemMember("done", "true");
        QTest::newRow("done as a number") << withItemMember("done", 1);
        QTest::newRow("kind not a raw value") << withItemMember("kind", "Deep");
        // A number must not pass as the position of an enum case.
        QTest::newRow("kind a number") << withItemMember("kind", 0);
        QTest::newRow("task missing") << withCrumbMember("task", QJsonValue::Undefined);
        QTest::newRow("outcome not a raw value") << withCrumbMember("outcome", "abandoned");
        QTest::newRow("outcome missing") << withCrumbMember("outcome", QJsonValue::Undefined);
        QTest::newRow("next a number") << withCrumbMember("next", 1);
        QTest::newRow("at missing") << withCrumbMember("at", QJsonValue::Undefined);
        QTest::newRow("at not a date") << withCrumbMember("at", "yesterday");
        QTest::newRow("at without a zone") << withCrumbMember("at", "2024-05-14T09:00:00");
        // The reader refuses a fraction where the writer cuts it off, so a time has to be written
        // through Breadcrumb::toJson to be readable again.
        QTest::newRow("at with a fraction") << withCrumbMember("at", "2024-05-14T09:00:00.250Z");
        QTest::newRow("at a number") << withCrumbMember("at", 1715677200);
        // The last 20 bytes start at the closing quote of the final "inbox", so the text ends
        // inside a string and fails to parse.
        QTest::newRow("truncated") << planFullFile.left(planFullFile.size() - 20);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("top level an array") << QByteArray("[{}]");
    }

    void brokenFiles()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!decodePlan(bytes));

        // The bad file has to be in place before the store is built, because the store loads on
        // construction.
        ScopedStorage storage;
        storage.write("plan.json", bytes);
        ManualClock clock(QDateTime(QDate(2024, 5, 14), QTime(12, 0)));
        PlanStore store(clock);

        QVERIFY(store.file().items.isEmpty());
        QVERIFY(store.file().crumbs.isEmpty());
        // The unreadable file is moved out of the way at load time, so that a later save cannot
        // overwrite it.
        QVERIFY(!storage.exists("plan.json"));
        const QStringList aside = storage.setAside("plan.json");
        QCOMPARE(aside.size(), 1);
        QCOMPARE(storage.read(aside.first()), bytes);

        // A load that failed must not block saving: the first change writes a fresh, readable
        // plan.json.
        store.add("fresh", 10, std::nullopt);
        const auto saved = decodePlan(storage.read("plan.json"));
        QVERIFY(saved);
        QCOMPARE(saved->items.size(), 1);
        // Checked again after the save, which must leave the copy set aside untouched.
        QCOMPARE(storage.read(aside.first()), bytes);
    }

    void validBaseFixturesDecode()
    {
        // The broken rows above differ from these in one member only.
        QVERIFY(decodePlan(withItemMember("kind", "deep")));
        // Like kind above, next is absent from the base, so these two lines also show that the
        // helpers can add a member.
        QVERIFY(decodePlan(withCrumbMember("next", "go on")));
    }
};

// Runs the slots without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestPlanFile)
#include "TestPlanFile.moc"
