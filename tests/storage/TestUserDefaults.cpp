/*
 * Exercises UserDefaults, a store of keys and values kept in one JSON file, through its typed
 * getters and by looking at the file itself. Values are set on one instance and read back through
 * a new one on the same path, which proves they reached the disk. The later tests damage the file
 * or block the folder, then check that the old bytes survive, that a failed write is reported once
 * and that unsaved changes are written later.
 */
#include "TestSupport.h"

#include "storage/UserDefaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_storage = std::make_unique<ScopedStorage>(); }
    void cleanup() { m_storage.reset(); }

    void valuesSurviveANewInstance();
    void typedReadsTellMissingFromWrongType_data();
    void typedReadsTellMissingFromWrongType();
    void flagGetterIsLenient();
    void suitesAreSeparateFiles();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void failedWriteIsToldOnceAndRetried();
    void aFileThatCannotBeMovedAsideIsNeverWrittenOver();

private:
    // init() does not leave a folder at this path, so tests that write the file themselves call
    // mkpath() first.
    QString path() const { return m_storage->configFolder() + QStringLiteral("/settings.json"); }
    std::unique_ptr<ScopedStorage> m_storage;
};

void TestUserDefaults::valuesSurviveANewInstance()
{
    {
        UserDefaults d(path());
        d.setBool(QStringLiteral("flag"), true);
        d.setInteger(QStringLiteral("minutes"), 25);
        d.setReal(QStringLiteral("volume"), 0.35);
        d.setString(QStringLiteral("name"), QStringLiteral("Ada"));
        d.setData(QStringLiteral("list"), QJsonArray{QStringLiteral("a"), QStringLiteral("b")});
        d.setData(QStringLiteral("ignored"), QJsonValue(3)); // only arrays and objects are data
        // Each setter writes at once, so nothing is pending even before the instance goes away.
        QVERIFY(!d.hasUnsavedChanges());
    }
    // The file and the folder that UserDefaults created must be open to their owner alone.
    QCOMPARE(ScopedStorage::mode(path()), 0600);
    QCOMPARE(ScopedStorage::mode(m_storage->configFolder()), 0700);
    UserDefaults d(path());
    QCOMPARE(d.boolean(QStringLiteral("flag")).value, true);
    QCOMPARE(d.integer(QStringLiteral("minutes")).value, 25);
    QCOMPARE(d.real(QStringLiteral("volume")).value, 0.35);
    QCOMPARE(d.string(QStringLiteral("name")).value, QStringLiteral("Ada"));
    QCOMPARE(d.data(QStringLiteral("list")).value.toArray().size(), 2);
    QVERIFY(!d.contains(QStringLiteral("ignored")));

    d.remove(QStringLiteral("name"));
    // The temporary instance reads the file while d is still alive, so remove() must have written
    // at once.
    QCOMPARE(UserDefaults(path()).string(QStringLiteral("name")).lookup, UserDefaults::Lookup::missing);
}

// The rows pin down that these reads do not convert: a key with an unsuitable value gives
// wrongType rather than missing or a parsed value. The text "12" is not an integer, 12.5 is not
// rounded and 12 is not a bool. An integer such as 12 may be read as a double.
void TestUserDefaults::typedReadsTellMissingFromWrongType_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("lookup");
    using L = UserDefaults::Lookup;
    const QByteArray file = R"({"b": true, "i": 12, "d": 12.5, "s": "12", "a": [1], "o": {"x": 1}})";
    QTest::newRow("missing int") << file << "nope" << "int" << int(L::missing);
    QTest::newRow("int") << file << "i" << "int" << int(L::found);
    QTest::newRow("fraction as int") << file << "d" << "int" << int(L::wrongType);
    QTest::newRow("text as int") << file << "s" << "int" << int(L::wrongType);
    QTest::newRow("int as double") << file << "i" << "double" << int(L::found);
    QTest::newRow("text as double") << file << "s" << "double" << int(L::wrongType);
    QTest::newRow("bool") << file << "b" << "bool" << int(L::found);
    QTest::newRow("number as bool") << file << "i" << "bool" << int(L::wrongType);
    QTest::newRow("string") << file << "s" << "string" << int(L::found);
    QTest::newRow("number as string") << file << "i" << "string" << int(L::wrongType);
    QTest::newRow("array data") << file << "a" << "data" << int(L::found);
    QTest::newRow("object data") << file << "o" << "data" << int(L::found);
    QTest::newRow("text as data") << file << "s" << "data" << int(L::wrongType);
}

void TestUserDefaults::typedReadsTellMissingFromWrongType()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, kind);
    QFETCH(int, lookup);
    QDir().mkpath(m_storage->configFolder());
    QVERIFY(Storage::writeAtomically(path(), file));
    UserDefaults d(path());
    UserDefaults::Lookup got = UserDefaults::Lookup::missing;
    if (kind == QLatin1String("int"))
        got = d.integer(key).lookup;
    else if (kind == QLatin1String("double"))
        got = d.real(key).lookup;
    else if (kind == QLatin1String("bool"))
        got = d.boolean(key).lookup;
    else if (kind == QLatin1String("string"))
        got = d.string(key).lookup;
    else
        got = d.data(key).lookup;
    QCOMPARE(int(got), lookup);
}

// boolForKey() gives a plain bool where boolean() would report wrongType: the number 1 counts as
// true, while 0, the text "true" and a missing key all give false.
void TestUserDefaults::flagGetterIsLenient()
{
    QDir().mkpath(m_storage->configFolder());
    QVERIFY(Storage::writeAtomically(path(), R"({"t": true, "one": 1, "zero": 0, "s": "true"})"));
    UserDefaults d(path());
    QVERIFY(d.boolForKey(QStringLiteral("t")));
    QVERIFY(d.boolForKey(QStringLiteral("one")));
    QVERIFY(!d.boolForKey(QStringLiteral("zero")));
    QVERIFY(!d.boolForKey(QStringLiteral("s")));
    QVERIFY(!d.boolForKey(QStringLiteral("missing")));
}

void TestUserDefaults::suitesAreSeparateFiles()
{
    auto suite = UserDefaults::suite(QStringLiteral("snapshots"));
    suite->setBool(QStringLiteral("x"), true);
    QCOMPARE(suite->filePath(), m_storage->configFolder() + QStringLiteral("/snapshots.json"));
    QVERIFY(!QFile::exists(path()));
    // A suite name cannot climb out of the folder.
    QVERIFY(UserDefaults::suite(QStringLiteral("../x"))->filePath().startsWith(m_storage->configFolder() + QLatin1Char('/')));
    // The prefix check alone is not enough: a path such as folder/../x.json starts with the folder
    // and still leads out of it.
    QVERIFY(!UserDefaults::suite(QStringLiteral("../x"))->filePath().contains(QStringLiteral("/../")));
}

// Text that is not JSON, JSON cut off in the middle, and valid JSON whose root is not an object
// are treated alike.
void TestUserDefaults::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("personality = gremlin");
    QTest::newRow("truncated") << QByteArray(R"({"personality": "gre)");
    QTest::newRow("array") << QByteArray("[1, 2]");
}

void TestUserDefaults::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    QDir().mkpath(m_storage->configFolder());
    QVERIFY(Storage::writeAtomically(path(), bytes));
    UserDefaults d(path());
    QVERIFY(d.keys().isEmpty());
    // Only the start of the new name is fixed here, so a pattern finds it. Exactly one such file
    // must exist, with the bytes unchanged.
    const QStringList aside =
        QDir(m_storage->configFolder()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(m_storage->configFolder() + QLatin1Char('/') + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);

    d.setBool(QStringLiteral("hasOnboarded"), true);
    QVERIFY(UserDefaults(path()).boolean(QStringLiteral("hasOnboarded")).value);
}

void TestUserDefaults::failedWriteIsToldOnceAndRetried()
{
    // Declared before the guard, so it is destroyed after the guard has removed the handler that
    // refers to it.
    QStringList told;
    Storage::setWriteFailureHandler([&told](const QString &fileName, const QString &error, int) {
        told << fileName + QStringLiteral(": ") + error;
    });
    // Runs on an early return from a failed QVERIFY too; a handler left behind would refer to a
    // dead local list.
    const auto forget = qScopeGuard([] { Storage::setWriteFailureHandler({}); });

    // A file where the config folder should be: no write can succeed, for root either.
    QVERIFY(QDir().mkpath(QFileInfo(m_storage->configFolder()).path()));
    QFile blocker(m_storage->configFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    UserDefaults d(path());
    d.setBool(QStringLiteral("hasOnboarded"), true);
    d.setInteger(QStringLiteral("defaultMinutes"), 40);
    // Both changes stay in memory. Two writes failed, yet told has a single entry, with ENOTDIR
    // because a part of the path is a file and not a folder.
    QVERIFY(d.hasUnsavedChanges());
    QCOMPARE(told, QStringList { QStringLiteral("settings.json: ") + qt_error_string(ENOTDIR) });

    // The next change after the folder is back writes everything held so far.
    QVERIFY(blocker.remove());
    d.setString(QStringLiteral("personality"), QStringLiteral("deadpan"));
    QVERIFY(!d.hasUnsavedChanges());
    const UserDefaults back(path());
    QVERIFY(back.boolean(QStringLiteral("hasOnboarded")).value);
    QCOMPARE(back.integer(QStringLiteral("defaultMinutes")).value, 40);
    QCOMPARE(back.string(QStringLiteral("personality")).value, QStringLiteral("deadpan"));
    QCOMPARE(told.size(), 1);
}

// Covers an unreadable file that cannot be renamed: writing over it would destroy the only copy,
// so writes are refused until it is gone.
void TestUserDefaults::aFileThatCannotBeMovedAsideIsNeverWrittenOver()
{
    QStringList told;
    Storage::setWriteFailureHandler([&told](const QString &fileName, const QString &error, int) {
        told << fileName + QStringLiteral(": ") + error;
    });
    const auto forget = qScopeGuard([] { Storage::setWriteFailureHandler({}); });

    // A name with no room left for the ".unreadable-…" suffix: the move fails for root too.
    QDir().mkpath(m_storage->configFolder());
    // 240 letters and ".json" make 245 characters, which fits the usual limit of 255 for a file
    // name. The 12 characters of ".unreadable-" alone would bring it to 257, so the rename fails
    // with ENAMETOOLONG.
    const QString longPath = m_storage->configFolder() + QLatin1Char('/') + QString(240, u's') + QStringLiteral(".json");
    QVERIFY(Storage::writeAtomically(longPath, "personality = gremlin"));
    UserDefaults d(longPath);
    QVERIFY(d.keys().isEmpty());

    // Every change fails with the reason, told once, and the file stays as it was.
    const quint64 before = Storage::writeCount();
    d.setBool(QStringLiteral("hasOnboarded"), true);
    d.setInteger(QStringLiteral("defaultMinutes"), 40);
    QVERIFY(d.hasUnsavedChanges());
    const QString reason = QStringLiteral("the file on the disk cannot be read, and ZU! could not move it aside (")
        + qt_error_string(ENAMETOOLONG) + QLatin1Char(')');
    const auto failure = Storage::failureSince(before);
    QVERIFY(failure);
    QCOMPARE(failure->error, reason);
    // Two changes were refused but only one message arrives; it names the file without its folder.
    QCOMPARE(told, QStringList { QFileInfo(longPath).fileName() + QStringLiteral(": ") + reason });
    QFile file(longPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("personality = gremlin"));
    file.close();

    // Once the file is gone the next change writes everything held.
    QVERIFY(QFile::remove(longPath));
    // This one change also writes defaultMinutes, which has been waiting in memory since its own
    // write was refused.
    d.setString(QStringLiteral("personality"), QStringLiteral("deadpan"));
    QVERIFY(!d.hasUnsavedChanges());
    const UserDefaults back(longPath);
    QCOMPARE(back.integer(QStringLiteral("defaultMinutes")).value, 40);
    QCOMPARE(back.string(QStringLiteral("personality")).value, QStringLiteral("deadpan"));
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "TestUserDefaults.moc"
