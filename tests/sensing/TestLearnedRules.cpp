/*
 * Checks how LearnedRules turns task texts into keywords, merges them under a key, finds the keys
 * that fit a later task, and keeps the list in a JSON file. Each test first creates a
 * ScopedStorage and prepares the file there, and only then builds the store, because a store takes
 * up what is on disk when it starts. Most results are checked twice, in memory through rules() and
 * on disk through the storage helper. Write failures are staged by putting a folder where the file
 * belongs.
 */
#include "sensing/LearnedRules.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

class TestLearnedRules : public QObject
{
    Q_OBJECT

private slots:
    void learningTwiceMergesTheWords();
    void fileShape();
    void taskWithoutKeywords();
    void contexts_data();
    void contexts();
    void loadsWhatItWrote();
    void strictReading_data();
    void strictReading();
    void failedWriteIsRetried();
    void disabledStorageKeepsRulesInMemory();
    void settingRulesDoesNotWrite();
};

namespace {

const QString fileName = QStringLiteral("learned.json");

// Bytes that do not parse as a JSON array give an empty array here, so comparing with a filled one
// also proves that the file is valid.
QJsonArray fileArray(const ScopedStorage &storage)
{
    return QJsonDocument::fromJson(storage.read(fileName)).array();
}

} // namespace

void TestLearnedRules::learningTwiceMergesTheWords()
{
    ScopedStorage storage;
    LearnedRules rules;
    // The spy must be connected before the first learn, or that signal would be missed in the
    // count of three.
    QSignalSpy changes(&rules, &LearnedRules::rulesChanged);

    rules.learn(QStringLiteral("domain:reddit.com"), QStringLiteral("Budget report for the API"));
    rules.learn(QStringLiteral("app:slack"), QStringLiteral("Ask the team"));
    // The words join those already stored for this key: budget and api are there already and are
    // not doubled, while migration, zebra and élan are new. Sorting by code point puts élan last,
    // since é comes after z.
    rules.learn(QStringLiteral("domain:reddit.com"), QStringLiteral("API migration, budget zebra élan"));

    QCOMPARE(changes.count(), 3);
    QCOMPARE(rules.rules().size(), 2);
    // One rule per key, still in the place of its first learning, words sorted by code point.
    QCOMPARE(rules.rules()[0],
        (LearnedRule {
            QStringLiteral("domain:reddit.com"), { "api", "budget", "migration", "report", "zebra", "élan" } }));
    // Only "team" survives from "Ask the team"; the other two words are no keywords.
    QCOMPARE(rules.rules()[1], (LearnedRule { QStringLiteral("app:slack"), { "team" } }));
}

void TestLearnedRules::fileShape()
{
    ScopedStorage storage;
    LearnedRules rules;
    rules.learn(QStringLiteral("domain:reddit.com"), QStringLiteral("budget report"));
    rules.learn(QStringLiteral("app:slack"), QStringLiteral("API"));

    const QByteArray bytes = storage.read(fileName);
    // Comparing parsed arrays ignores spacing but not order: rules must stand in the order they
    // were learned and words in sorted order.
    QCOMPARE(QJsonDocument::fromJson(bytes).array(),
        QJsonDocument::fromJson(R"([{"key": "domain:reddit.com", "words": ["budget", "report"]},
                                         {"key": "app:slack", "words": ["api"]}])")
            .array());
    // Pretty-printed with sorted keys, as every store file.
    QVERIFY(bytes.contains('\n'));
    QVERIFY(bytes.indexOf("\"key\"") < bytes.indexOf("\"words\""));
    // Read and write for the owner, nothing for group or others.
    QCOMPARE(ScopedStorage::mode(storage.path(fileName)), 0600);
}

void TestLearnedRules::taskWithoutKeywords()
{
    ScopedStorage storage;
    LearnedRules rules;
    // None of these words is a keyword, yet the key is still recorded, with an empty word list.
    rules.learn(QStringLiteral("app:slack"), QStringLiteral("just do it"));
    QCOMPARE(rules.rules(), (QList<LearnedRule> { { QStringLiteral("app:slack"), {} } }));
    QCOMPARE(fileArray(storage), QJsonDocument::fromJson(R"([{"key": "app:slack", "words": []}])").array());
    // Such a rule never applies.
    QVERIFY(rules.contexts(QStringLiteral("just do it")).isEmpty());

    // Learning again without keywords leaves the words alone, and still rewrites the file.
    rules.learn(QStringLiteral("domain:x.com"), QStringLiteral("launch"));
    QVERIFY(QFile::remove(storage.path(fileName)));
    // "the" yields no keyword, so "launch" must stay. The file was removed just before, so finding
    // it again with both rules proves that this call wrote the whole list.
    rules.learn(QStringLiteral("domain:x.com"), QStringLiteral("the"));
    QCOMPARE(rules.rules().last(), (LearnedRule { QStringLiteral("domain:x.com"), { "launch" } }));
    QCOMPARE(fileArray(storage).size(), 2);
}

void TestLearnedRules::contexts_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("one shared keyword is enough")
        << QStringLiteral("API migration") << QStringList { "domain:reddit.com" };
    // "Report" matches the domain rule, and "design" and "system" match the design one, so both
    // keys come back.
    QTest::newRow("keywords of several rules")
        << QStringLiteral("Report on the design system") << QStringList { "app:figma", "domain:reddit.com" };
    QTest::newRow("no shared keyword") << QStringLiteral("taxes") << QStringList();
    // "Just" was also the task learned for app:slack, but it is no keyword on either side, so even
    // the same word gives no match.
    QTest::newRow("stopwords only") << QStringLiteral("Just finish the project") << QStringList();
    QTest::newRow("empty task") << QString() << QStringList();
    // Written in lower case, "api" is a short word rather than an acronym.
    QTest::newRow("short word is no keyword") << QStringLiteral("api migration") << QStringList();
}

void TestLearnedRules::contexts()
{
    QFETCH(QString, task);
    QFETCH(QStringList, keys);

    ScopedStorage storage;
    LearnedRules rules;
    rules.learn(QStringLiteral("domain:reddit.com"), QStringLiteral("budget report API"));
    rules.learn(QStringLiteral("app:figma"), QStringLiteral("Design system"));
    // This rule ends up with no words and is there to show that it does not turn up in any row.
    rules.learn(QStringLiteral("app:slack"), QStringLiteral("just"));

    const QSet<QString> result = rules.contexts(task);
    // The result is a set, so the order of the expected keys does not matter.
    QCOMPARE(result, QSet<QString>(keys.cbegin(), keys.cend()));
}

void TestLearnedRules::loadsWhatItWrote()
{
    ScopedStorage storage;
    {
        // The inner scope destroys the first store before the second is built, so what the second
        // one holds can only come from the file.
        LearnedRules rules;
        rules.learn(QStringLiteral("domain:reddit.com"), QStringLiteral("budget report"));
        rules.learn(QStringLiteral("app:slack"), QStringLiteral("team sync"));
    }
    const QByteArray written = storage.read(fileName);
    LearnedRules again;
    QCOMPARE(again.rules().size(), 2);
    QCOMPARE(again.rules()[1], (LearnedRule { QStringLiteral("app:slack"), { "sync", "team" } }));
    // Loading writes nothing.
    QCOMPARE(storage.read(fileName), written);
}

void TestLearnedRules::strictReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The number of rules expected after loading; -1 marks a file that must be rejected as a
    // whole.
    QTest::addColumn<int>("rules");

    QTest::newRow("good") << QByteArray(R"([{"key": "app:slack", "words": ["team"]}])") << 1;
    // An empty list is a usable file with no rules. A file of zero bytes, in the last row, is not
    // JSON and is rejected.
    QTest::newRow("empty array") << QByteArray("[]") << 0;
    QTest::newRow("extra member ignored") << QByteArray(R"([{"key": "app:slack", "words": [], "note": 1}])") << 1;
    QTest::newRow("words missing") << QByteArray(R"([{"key": "app:slack"}])") << -1;
    QTest::newRow("key missing") << QByteArray(R"([{"words": ["team"]}])") << -1;
    QTest::newRow("key null") << QByteArray(R"([{"key": null, "words": []}])") << -1;
    QTest::newRow("words null") << QByteArray(R"([{"key": "app:slack", "words": null}])") << -1;
    QTest::newRow("key a number") << QByteArray(R"([{"key": 4, "words": []}])") << -1;
    QTest::newRow("words a string") << QByteArray(R"([{"key": "app:slack", "words": "team"}])") << -1;
    // The word list is not cut down to its good entries: the single 3 makes the whole file
    // unusable.
    QTest::newRow("a word a number") << QByteArray(R"([{"key": "app:slack", "words": ["team", 3]}])") << -1;
    QTest::newRow("one bad rule spoils the file")
        << QByteArray(R"([{"key": "app:slack", "words": []}, {"key": "app:x"}])") << -1;
    QTest::newRow("object instead of array") << QByteArray(R"({"key": "app:slack", "words": []})") << -1;
    QTest::newRow("rule not an object") << QByteArray(R"(["app:slack"])") << -1;
    QTest::newRow("not JSON") << QByteArray("[{\"key\": ") << -1;
    QTest::newRow("empty file") << QByteArray() << -1;
}

void TestLearnedRules::strictReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rules);

    ScopedStorage storage;
    // The file must be in place before the store is built, or there would be nothing to read.
    storage.write(fileName, bytes);
    LearnedRules learned;
    if (rules >= 0) {
        QCOMPARE(learned.rules().size(), rules);
        QVERIFY(storage.setAside(fileName).isEmpty());
        return;
    }
    // A file that cannot be used is kept aside untouched, and the store starts empty.
    QVERIFY(learned.rules().isEmpty());
    const QStringList aside = storage.setAside(fileName);
    // QCOMPARE leaves the test on failure, so first() below is not reached with an empty list.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(storage.read(aside.first()), bytes);
    QVERIFY(!storage.exists(fileName));

    // Learning after a rejected file starts a new one holding only the new rule, and must leave
    // the copy that was set aside as it is.
    learned.learn(QStringLiteral("app:slack"), QStringLiteral("team"));
    QCOMPARE(fileArray(storage).size(), 1);
    QCOMPARE(storage.read(aside.first()), bytes);
}

void TestLearnedRules::failedWriteIsRetried()
{
    ScopedStorage storage;
    LearnedRules rules;
    // A folder where the file must go makes the write fail, for root too.
    QVERIFY(QDir().mkpath(storage.path(fileName)));
    rules.learn(QStringLiteral("app:slack"), QStringLiteral("team"));
    QCOMPARE(rules.rules().size(), 1);
    // The rule is kept in memory although it could not be written, and false says that the write
    // is still owed.
    QVERIFY(!rules.saveIfNeeded());

    // The next change writes the whole list.
    QVERIFY(QDir(storage.path(fileName)).removeRecursively());
    rules.learn(QStringLiteral("app:figma"), QStringLiteral("design"));
    QVERIFY(rules.saveIfNeeded());
    // A new store reads the file from scratch, so equal lists mean that the rule whose write
    // failed has reached the disk too.
    QCOMPARE(LearnedRules().rules(), rules.rules());

    // Or the next check, when no change comes.
    QVERIFY(QFile::remove(storage.path(fileName)));
    // The file had to be removed first, since a folder cannot be created where a file of that name
    // exists.
    QVERIFY(QDir().mkpath(storage.path(fileName)));
    rules.learn(QStringLiteral("app:figma"), QStringLiteral("icons"));
    QVERIFY(QDir(storage.path(fileName)).removeRecursively());
    // Nothing was learned since the folder went away, so this call itself has to do the owed
    // write.
    QVERIFY(rules.saveIfNeeded());
    QCOMPARE(LearnedRules().rules(), rules.rules());
}

void TestLearnedRules::disabledStorageKeepsRulesInMemory()
{
    ScopedStorage storage;
    const QByteArray existing(R"([{"key": "app:slack", "words": ["team"]}])");
    storage.write(fileName, existing);
    // Set before the store is built, so that loading is covered as well as writing: the rule
    // already in the file must not show up.
    Storage::setDisabled(true);

    LearnedRules rules;
    QVERIFY(rules.rules().isEmpty());
    rules.learn(QStringLiteral("app:figma"), QStringLiteral("design"));
    QCOMPARE(rules.rules().size(), 1);
    // With storage disabled nothing is owed, so this reports success although the file keeps its
    // old bytes.
    QVERIFY(rules.saveIfNeeded());
    QCOMPARE(storage.read(fileName), existing);
}

void TestLearnedRules::settingRulesDoesNotWrite()
{
    ScopedStorage storage;
    LearnedRules rules;
    QVERIFY(QDir().mkpath(storage.path(fileName)));
    // The folder blocks this write, which leaves an unwritten change for setRules to deal with.
    rules.learn(QStringLiteral("app:slack"), QStringLiteral("team"));
    QVERIFY(QDir(storage.path(fileName)).removeRecursively());

    // Clearing learned data empties the list; the old, unwritten rules must not come back.
    QSignalSpy changes(&rules, &LearnedRules::rulesChanged);
    // Replacing the list signals once and also cancels the owed write. Otherwise saveIfNeeded
    // below would create the file, which must still be absent at the end.
    rules.setRules({});
    QCOMPARE(changes.count(), 1);
    QVERIFY(rules.saveIfNeeded());
    QVERIFY(!storage.exists(fileName));
}

// Each test source has its own main, so this one builds into a separate program from the link
// tests.
QTEST_GUILESS_MAIN(TestLearnedRules)
#include "TestLearnedRules.moc"
