/*
 * Checks how a day's distractions are ranked and how the history is read from JSON and written
 * back. decode() and encode() carry bytes into a HistoryFile and out again, and two literals fix
 * the expected bytes: fullFile for reading and exact rewriting, sortedFile for the order of keys.
 * The lenient rows show what a day may omit or add, the broken rows what makes a whole file be
 * refused. Broken bytes are also put in front of a HistoryStore, which has to move them aside,
 * start empty and still be able to save.
 */
#include "TestSupport.h"

#include "storage/HistoryFile.h"
#include "storage/HistoryStore.h"
#include "storage/Storage.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// A full day, a bare day and the recent tasks, exactly as a save writes them.
const QByteArray fullFile = R"({
    "days": {
        "2024-05-13": {
            "breaks": 2,
            "caught": 1,
            "deepDrift": {
                "10": 30
            },
            "deepFocus": {
                "9": 600
            },
            "distractions": {
                "YouTube": {
                    "bundleID": "org.example.Tube",
                    "count": 3,
                    "seconds": 240
                },
                "reddit.com": {
                    "count": 0,
                    "seconds": 30
                }
            },
            "driftSeconds": 270,
            "escapes": 2,
            "fastestRecovery": 12,
            "focusSeconds": 1500,
            "gateways": {
                "Terminal": 2
            },
            "hourDrift": {
                "10": 270
            },
            "hourFocus": {
                "10": 900,
                "9": 600
            },
            "justChecking": 1,
            "longestRabbitHole": 200,
            "recoveryCount": 1,
            "recoveryTotal": 12,
            "relevantClaims": 1,
            "screenBreaks": 1,
            "sessionsCompleted": 1,
            "sessionsStarted": 3,
            "stuckMoments": 1
        },
        "2024-05-14": {
            "breaks": 0,
            "caught": 0,
            "deepDrift": {
            },
            "deepFocus": {
            },
            "distractions": {
            },
            "driftSeconds": 0,
            "escapes": 0,
            "focusSeconds": 0,
            "gateways": {
            },
            "hourDrift": {
            },
            "hourFocus": {
            },
            "justChecking": 0,
            "longestRabbitHole": 0,
            "recoveryCount": 0,
            "recoveryTotal": 0,
            "relevantClaims": 0,
            "screenBreaks": 0,
            "sessionsCompleted": 0,
            "sessionsStarted": 1,
            "stuckMoments": 0
        }
    },
    "recentTasks": [
        "Write report",
        "inbox"
    ]
}
)";

// Two days put together in different orders: keys and days sorted as text ("23" before "9"),
// the optional bundle id only where there is one.
const QByteArray sortedFile = R"({
    "days": {
        "2024-05-13": {
            "breaks": 0,
            "caught": 0,
            "deepDrift": {
            },
            "deepFocus": {
            },
            "distractions": {
            },
            "driftSeconds": 0,
            "escapes": 0,
            "focusSeconds": 0,
            "gateways": {
            },
            "hourDrift": {
            },
            "hourFocus": {
            },
            "justChecking": 0,
            "longestRabbitHole": 0,
            "recoveryCount": 0,
            "recoveryTotal": 0,
            "relevantClaims": 0,
            "screenBreaks": 0,
            "sessionsCompleted": 0,
            "sessionsStarted": 0,
            "stuckMoments": 0
        },
        "2024-05-14": {
            "breaks": 0,
            "caught": 0,
            "deepDrift": {
            },
            "deepFocus": {
            },
            "distractions": {
                "a": {
                    "bundleID": "x",
                    "count": 3,
                    "seconds": 4
                },
                "b": {
                    "count": 1,
                    "seconds": 2
                }
            },
            "driftSeconds": 0,
            "escapes": 0,
            "focusSeconds": 0,
            "gateways": {
            },
            "hourDrift": {
            },
            "hourFocus": {
                "23": 2,
                "9": 1
            },
            "justChecking": 0,
            "longestRabbitHole": 0,
            "recoveryCount": 0,
            "recoveryTotal": 0,
            "relevantClaims": 0,
            "screenBreaks": 0,
            "sessionsCompleted": 0,
            "sessionsStarted": 0,
            "stuckMoments": 0
        }
    },
    "recentTasks": [
    ]
}
)";

// Gives nothing both for bytes that are not JSON and for JSON that HistoryFile refuses, so callers
// cannot tell the two apart.
std::optional<HistoryFile> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // An array is handed on as an array so that fromJson() itself has to refuse it. Calling
    // object() on such a document would turn "[]" into an empty object and hide the wrong shape.
    return HistoryFile::fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
}

QByteArray encode(const HistoryFile &file)
{
    // A failed encoding becomes empty bytes, which match neither expected literal, so the
    // comparison reports it.
    return Storage::encode(file.toJson()).value_or(QByteArray());
}

} // namespace

class TestHistoryFile : public QObject
{
    Q_OBJECT

private slots:
    void rankingPutsCountsBeforeSeconds_data()
    {
        // Labels with "count:seconds"; the expected order as labels.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QStringList() << QStringList();
        // Chat has 3 incidents and 60 seconds, Video has 2 and 3600: the larger count wins however
        // long the other lasted.
        QTest::newRow("count dominates") << QStringList { "Video:2:3600", "Chat:3:60" }
                                         << QStringList { "Chat", "Video" };
        QTest::newRow("equal counts by seconds") << QStringList { "A:2:10", "B:2:90", "C:2:50" }
                                                 << QStringList { "B", "C", "A" };
        // A distraction with time but no incident still appears; its 99999 seconds do not lift it
        // above a single incident of one second.
        QTest::newRow("no incident goes last") << QStringList { "Idle:0:99999", "Once:1:1" }
                                               << QStringList { "Once", "Idle" };
        // All nine rows must come back, from count 9 down to 1, so a ranking cut off at a shorter
        // length would fail here.
        QTest::newRow("nine kept") << QStringList { "a:1:1", "b:2:1", "c:3:1", "d:4:1", "e:5:1", "f:6:1", "g:7:1",
            "h:8:1", "i:9:1" } << QStringList { "i", "h", "g", "f", "e", "d", "c", "b", "a" };
    }

    void rankingPutsCountsBeforeSeconds()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        DayStats day;
        for (const QString &entry : entries) {
            const QStringList parts = entry.split(u':');
            // "Video:2:3600" becomes the label Video with count 2 and 3600 seconds, and no bundle
            // id. A label in these rows therefore cannot contain a colon itself.
            day.distractions.insert(parts[0], DistractionStat { parts[1].toLongLong(), parts[2].toLongLong(), {} });
        }
        // Kept to show at the end that ranking leaves the day itself unchanged.
        const DayStats before = day;
        QStringList labels;
        for (const RankedDistraction &row : day.topDistractions()) {
            labels << row.label;
            // The labels alone would not reveal a row that carries another distraction's numbers.
            QCOMPARE(row.stat, day.distractions.value(row.label));
        }
        QCOMPARE(labels, expected);
        QCOMPARE(day, before);
    }

    void rankingKeepsFullTies()
    {
        DayStats day;
        day.distractions.insert(QStringLiteral("x"), DistractionStat { 2, 30, {} });
        day.distractions.insert(QStringLiteral("y"), DistractionStat { 2, 30, {} });
        const QList<RankedDistraction> ranked = day.topDistractions();
        QCOMPARE(ranked.size(), 2);
        // The order of two full ties is left open; what counts is that both survive. A ranking
        // that used count and seconds as a unique key would drop one of them.
        QVERIFY(ranked[0].label != ranked[1].label);
    }

    void fullFileReadsEveryField()
    {
        const auto file = decode(fullFile);
        QVERIFY(file);
        QCOMPARE(file->recentTasks, QStringList({ "Write report", "inbox" }));
        QCOMPARE(file->days.size(), 2);

        const DayStats day = file->days.value("2024-05-13");
        QCOMPARE(day.focusSeconds, 1500);
        QCOMPARE(day.driftSeconds, 270);
        QCOMPARE(day.sessionsStarted, 3);
        QCOMPARE(day.sessionsCompleted, 1);
        QCOMPARE(day.breaks, 2);
        QCOMPARE(day.escapes, 2);
        QCOMPARE(day.caught, 1);
        QCOMPARE(day.longestRabbitHole, 200);
        // Compared as an optional, so a missing value cannot pass for a recovery of zero seconds.
        QCOMPARE(day.fastestRecovery, std::optional<qint64>(12));
        QCOMPARE(day.recoveryTotal, 12);
        QCOMPARE(day.recoveryCount, 1);
        QCOMPARE(day.justChecking, 1);
        QCOMPARE(day.relevantClaims, 1);
        QCOMPARE(day.screenBreaks, 1);
        QCOMPARE(day.stuckMoments, 1);
        QCOMPARE(day.distractions.value("YouTube"), (DistractionStat { 3, 240, QStringLiteral("org.example.Tube") }));
        // This entry has no bundleID in the file, which has to read as no value and not as an
        // empty string.
        QCOMPARE(day.distractions.value("reddit.com"), (DistractionStat { 0, 30, std::nullopt }));
        // The order inside these literals does not matter: the map sorts its keys as text, which
        // puts "10" before "9".
        QCOMPARE(day.hourFocus, (QMap<QString, qint64> { { "9", 600 }, { "10", 900 } }));
        QCOMPARE(day.hourDrift, (QMap<QString, qint64> { { "10", 270 } }));
        QCOMPARE(day.deepFocus, (QMap<QString, qint64> { { "9", 600 } }));
        QCOMPARE(day.deepDrift, (QMap<QString, qint64> { { "10", 30 } }));
        QCOMPARE(day.gateways, (QMap<QString, qint64> { { "Terminal", 2 } }));

        DayStats bare;
        bare.sessionsStarted = 1;
        // Comparing the whole day also covers the fields not named here: the zeros and empty
        // objects in the file must equal a fresh DayStats, with fastestRecovery unset.
        QCOMPARE(file->days.value("2024-05-14"), bare);
    }

    void reEncodingIsByteIdentical()
    {
        const auto file = decode(fullFile);
        QVERIFY(file);
        // Bytes are compared, not parsed values, so indentation, key order, the form of empty
        // objects and the final newline all count. A change to the layout or to the set of keys
        // needs the same change in the literals.
        QCOMPARE(encode(*file), fullFile);
    }

    void encodingIgnoresInsertionOrder()
    {
        HistoryFile first;
        DayStats a;
        a.hourFocus.insert("9", 1);
        a.hourFocus.insert("23", 2);
        // The braces fill count, seconds and bundle id in that order: one incident, two seconds,
        // no id.
        a.distractions.insert("b", { 1, 2, std::nullopt });
        a.distractions.insert("a", { 3, 4, QStringLiteral("x") });
        first.days.insert("2024-05-14", a);
        first.days.insert("2024-05-13", DayStats());

        HistoryFile second;
        DayStats b;
        b.distractions.insert("a", { 3, 4, QStringLiteral("x") });
        b.distractions.insert("b", { 1, 2, std::nullopt });
        b.hourFocus.insert("23", 2);
        b.hourFocus.insert("9", 1);
        second.days.insert("2024-05-13", DayStats());
        second.days.insert("2024-05-14", b);

        // Each file is checked against the literal and not against the other file, so two results
        // that agree on a wrong order would still fail.
        QCOMPARE(encode(first), sortedFile);
        QCOMPARE(encode(second), sortedFile);
    }

    void emptyDayWritesAllKeysButFastestRecovery()
    {
        const QJsonObject object = DayStats().toJson();
        // These are 14 counters and 6 maps, written even when zero or empty. A new member that is
        // always written raises this number and the 21 below.
        QCOMPARE(object.size(), 20);
        QVERIFY(!object.contains("fastestRecovery"));

        DayStats day;
        // Zero is a recorded time and differs from none: once set, it has to be written, which
        // makes 21 keys.
        day.fastestRecovery = 0;
        QCOMPARE(day.toJson().size(), 21);
        QCOMPARE(day.toJson().value("fastestRecovery"), QJsonValue(0));
    }

    void lenientMembers_data()
    {
        // lenientMembers() looks up the day "2024-05-14", so each row has to use that date; under
        // another one the row's day would never be compared.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DayStats>("expected");

        QTest::newRow("empty day object") << QByteArray(R"({"days":{"2024-05-14":{}},"recentTasks":[]})") << DayStats();
        // Null counts as absent for a day's own members, both counters and maps. Inside a
        // distraction this holds for bundleID but not for seconds, as the broken rows show.
        QTest::newRow("nulls in optional places")
            << QByteArray(R"({"days":{"2024-05-14":{"focusSeconds":null,"fastestRecovery":null,
                 "distractions":null,"hourFocus":null}},"recentTasks":[]})")
            << DayStats();
        DayStats counted;
        counted.caught = 4;
        QTest::newRow("unknown keys ignored")
            << QByteArray(R"({"days":{"2024-05-14":{"caught":4,"mood":"sunny"}},"recentTasks":[],"v":2})") << counted;
        DayStats tally;
        tally.distractions.insert("X", { 2, 5, std::nullopt });
        QTest::newRow("tally without bundle id") << QByteArray(
            R"({"days":{"2024-05-14":{"distractions":{"X":{"count":2,"seconds":5,"bundleID":null}}}},
                 "recentTasks":[]})") << tally;
        DayStats hours;
        // "09" and "9" stay two entries with their own values. Turning the keys into numbers would
        // merge them and lose either the 1 or the 2.
        hours.hourFocus = { { "0", 5 }, { "23", 7 }, { "09", 1 }, { "9", 2 } };
        QTest::newRow("hour keys kept as written")
            << QByteArray(R"({"days":{"2024-05-14":{"hourFocus":{"0":5,"23":7,"09":1,"9":2}}},"recentTasks":[]})")
            << hours;
        DayStats whole;
        whole.breaks = 3;
        // 3.0 has a whole value and reads as 3, while the 1.5 among the broken rows has none and
        // is refused.
        QTest::newRow("whole number written with a point")
            << QByteArray(R"({"days":{"2024-05-14":{"breaks":3.0}},"recentTasks":[]})") << whole;
    }

    void lenientMembers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(DayStats, expected);
        const auto file = decode(bytes);
        QVERIFY(file);
        QCOMPARE(file->days.value("2024-05-14"), expected);
    }

    void absentOptionalsStayAbsentOnTheWayBack()
    {
        const auto file = decode(R"({"days":{"2024-05-14":{"distractions":{"X":{"count":1,"seconds":0}}}},
                                    "recentTasks":[]})");
        QVERIFY(file);
        const QJsonObject day = file->toJson().value("days").toObject().value("2024-05-14").toObject();
        QVERIFY(!day.contains("fastestRecovery"));
        // The whole object is compared, so a bundleID written as null or as empty text would fail
        // too.
        QCOMPARE(day.value("distractions").toObject().value("X").toObject(),
            (QJsonObject { { "count", 1 }, { "seconds", 0 } }));
    }

    // Every broken shape is refused as a whole; through the store, the file is kept aside
    // untouched and the history starts empty.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        // Both top-level members are required, unlike the members of a day: leaving one out
        // refuses the file even when the other is valid.
        QTest::newRow("recentTasks missing") << QByteArray(R"({"days":{}})");
        QTest::newRow("days missing") << QByteArray(R"({"recentTasks":[]})");
        QTest::newRow("days null") << QByteArray(R"({"days":null,"recentTasks":[]})");
        QTest::newRow("days an array") << QByteArray(R"({"days":[],"recentTasks":[]})");
        QTest::newRow("recentTasks an object") << QByteArray(R"({"days":{},"recentTasks":{}})");
        // One wrong element refuses the file; the valid "a" before it is not kept.
        QTest::newRow("recent task not a string") << QByteArray(R"({"days":{},"recentTasks":["a",3]})");
        QTest::newRow("day not an object") << QByteArray(R"({"days":{"2024-05-14":5},"recentTasks":[]})");
        QTest::newRow("counter as text") << QByteArray(R"({"days":{"2024-05-14":{"breaks":"3"}},"recentTasks":[]})");
        QTest::newRow("counter with a fraction")
            << QByteArray(R"({"days":{"2024-05-14":{"focusSeconds":1.5}},"recentTasks":[]})");
        QTest::newRow("counter a Boolean") << QByteArray(R"({"days":{"2024-05-14":{"caught":true}},"recentTasks":[]})");
        QTest::newRow("fastest recovery as text")
            << QByteArray(R"({"days":{"2024-05-14":{"fastestRecovery":"12"}},"recentTasks":[]})");
        // Once a distraction is listed, its count is required, although a day may leave out its
        // own counters.
        QTest::newRow("tally without count")
            << QByteArray(R"({"days":{"2024-05-14":{"distractions":{"X":{"seconds":4}}}},"recentTasks":[]})");
        QTest::newRow("tally seconds null") << QByteArray(
            R"({"days":{"2024-05-14":{"distractions":{"X":{"count":1,"seconds":null}}}},"recentTasks":[]})");
        QTest::newRow("bundle id a number")
            << QByteArray(R"({"days":{"2024-05-14":{"distractions":{"X":{"count":1,"seconds":1,"bundleID":7}}}},
                 "recentTasks":[]})");
        QTest::newRow("tally not an object")
            << QByteArray(R"({"days":{"2024-05-14":{"distractions":{"X":1}}},"recentTasks":[]})");
        QTest::newRow("distractions an array")
            << QByteArray(R"({"days":{"2024-05-14":{"distractions":[]}},"recentTasks":[]})");
        QTest::newRow("hour value as text")
            << QByteArray(R"({"days":{"2024-05-14":{"hourFocus":{"9":"60"}}},"recentTasks":[]})");
        QTest::newRow("gateways an array")
            << QByteArray(R"({"days":{"2024-05-14":{"gateways":[1]}},"recentTasks":[]})");
        QTest::newRow("top level an array") << QByteArray("[]");
        // Half of a valid file stops at the JSON parser, so none of the days before the cut are
        // recovered.
        QTest::newRow("truncated") << fullFile.left(fullFile.size() / 2);
        // A file of no bytes is a parse error, so it is treated as broken and set aside, not taken
        // for a history that has yet to begin.
        QTest::newRow("empty file") << QByteArray();
        // The length has to be given: the first byte is zero, and without a length the constructor
        // would stop there and produce an empty array.
        QTest::newRow("not JSON") << QByteArray("\x00\xff\xfe garbage", 11);
    }

    void brokenFiles()
    {
        QFETCH(QByteArray, bytes);
        // Confirms that the bytes are refused on their own, so the rest of the case tests only
        // what the store does about it.
        QVERIFY(!decode(bytes));

        ScopedStorage storage;
        // Has to be in place before the store is constructed, because the checks right after the
        // constructor expect the file to have been read and moved aside already.
        storage.write("history.json", bytes);
        ManualClock clock(QDateTime(QDate(2024, 5, 14), QTime(12, 0)));
        HistoryStore store(clock);

        QVERIFY(store.file().days.isEmpty());
        QVERIFY(store.file().recentTasks.isEmpty());
        QVERIFY(!storage.exists("history.json"));
        // Exactly one kept copy is expected, and it must hold the original bytes, not a repaired
        // or re-encoded form.
        const QStringList aside = storage.setAside("history.json");
        QCOMPARE(aside.size(), 1);
        QCOMPARE(storage.read(aside.first()), bytes);

        // The next save writes a fresh file and leaves the kept one alone.
        store.addRecentTask("fresh");
        // The added task gives this call something to write, and the check after it expects no
        // change left pending.
        store.saveIfNeeded();
        QVERIFY(!store.hasUnsavedChanges());
        const auto saved = decode(storage.read("history.json"));
        QVERIFY(saved);
        QCOMPARE(saved->recentTasks, QStringList { "fresh" });
        QCOMPARE(storage.read(aside.first()), bytes);
    }
};

QTEST_GUILESS_MAIN(TestHistoryFile)
#include "TestHistoryFile.moc"
