#include "TestSupport.h"

#include "storage/Json.h"
#include "storage/Storage.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <unistd.h>

class TestStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void directoryIsMadePrivateOnFirstUse();
    void encodingSortsKeysAndRepeatsExactly();
    void encodingRefusesScalars();
    void writesArePrivateAndAtomic();
    void deleteRemovesOnlyInsideTheFolder();
    void deleteDoesNothingWhileDisabled();
    void storeFileLoadsAndSaves();
    void storeFileKeepsUnusableFilesAside_data();
    void storeFileKeepsUnusableFilesAside();
    void storeFileSetsAsideAFolderInTheWay();
    void storeFileNeverOverwritesWhatItCouldNotMove();
    void storeFileIsInertWhileDisabled();
};

void TestStorage::directoryIsMadePrivateOnFirstUse()
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    Storage::setDirectory(QString()); // forget any earlier folder; the next read computes it
    const QString folder = Storage::directory();
    QCOMPARE(folder, dir.path() + QStringLiteral("/Zy"));
    QFileInfo info(folder);
    QVERIFY(info.isDir());
    QCOMPARE(ScopedStorage::mode(folder), 0700);
    // A second read finds the same folder.
    QCOMPARE(Storage::directory(), folder);
}

void TestStorage::encodingSortsKeysAndRepeatsExactly()
{
    QJsonObject first;
    first.insert(QStringLiteral("zeta"), 1);
    first.insert(QStringLiteral("alpha"), QJsonArray{1, 2});
    first.insert(QStringLiteral("mid"), QStringLiteral("x"));
    QJsonObject second;
    second.insert(QStringLiteral("mid"), QStringLiteral("x"));
    second.insert(QStringLiteral("alpha"), QJsonArray{1, 2});
    second.insert(QStringLiteral("zeta"), 1);

    const auto a = Storage::encode(first);
    const auto b = Storage::encode(second);
    QVERIFY(a && b);
    QCOMPARE(*a, *b);
    QVERIFY(a->indexOf("alpha") < a->indexOf("mid"));
    QVERIFY(a->indexOf("mid") < a->indexOf("zeta"));
    QVERIFY(a->contains('\n')); // pretty-printed
}

void TestStorage::encodingRefusesScalars()
{
    QVERIFY(!Storage::encode(QJsonValue(3)));
    QVERIFY(!Storage::encode(QJsonValue()));
    QVERIFY(Storage::encode(QJsonArray()));
}

void TestStorage::writesArePrivateAndAtomic()
{
    ScopedStorage storage;
    const QString path = storage.path(QStringLiteral("sample.json"));
    QVERIFY(Storage::writeAtomically(path, "one"));
    QVERIFY(Storage::writeAtomically(path, "two"));
    QCOMPARE(storage.read(QStringLiteral("sample.json")), QByteArray("two"));
    QCOMPARE(ScopedStorage::mode(path), 0600);
    // No temporary file is left behind.
    QCOMPARE(QDir(storage.supportFolder()).entryList(QDir::Files), QStringList{QStringLiteral("sample.json")});
}

void TestStorage::deleteRemovesOnlyInsideTheFolder()
{
    ScopedStorage storage;
    storage.write(QStringLiteral("plan.json"), "{}");
    Storage::deleteFile(QStringLiteral("plan.json"));
    QVERIFY(!storage.exists(QStringLiteral("plan.json")));
    Storage::deleteFile(QStringLiteral("plan.json")); // already gone: nothing happens

    // Names never reach outside the support folder.
    QFile outside(storage.root() + QStringLiteral("/outside.json"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    Storage::deleteFile(QStringLiteral("../../outside.json"));
    Storage::deleteFile(QStringLiteral(".."));
    QVERIFY(outside.exists());
    QVERIFY(QFileInfo(storage.supportFolder()).isDir());
}

void TestStorage::deleteDoesNothingWhileDisabled()
{
    ScopedStorage storage;
    storage.write(QStringLiteral("history.json"), "{}");
    Storage::setDisabled(true);
    Storage::deleteFile(QStringLiteral("history.json"));
    QVERIFY(storage.exists(QStringLiteral("history.json")));
}

static std::optional<QJsonObject> decodeObject(const QJsonValue &value)
{
    if (!value.isObject() || !value.toObject().contains(QStringLiteral("n")))
        return std::nullopt;
    return value.toObject();
}

void TestStorage::storeFileLoadsAndSaves()
{
    ScopedStorage storage;
    StoreFile file(QStringLiteral("thing.json"));
    QVERIFY(!file.load<QJsonObject>(decodeObject)); // missing: empty, nothing set aside
    QVERIFY(storage.setAside(QStringLiteral("thing.json")).isEmpty());

    QVERIFY(file.save(QJsonObject{{QStringLiteral("n"), 1}}));
    const auto loaded = StoreFile(QStringLiteral("thing.json")).load<QJsonObject>(decodeObject);
    QVERIFY(loaded);
    QCOMPARE(loaded->value(QStringLiteral("n")).toInt(), 1);
}

void TestStorage::storeFileKeepsUnusableFilesAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not json") << QByteArray("hello");
    QTest::newRow("truncated") << QByteArray("{\"n\": 1, \"m\": [1, 2");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("does not decode") << QByteArray("{\"other\": 1}");
    QTest::newRow("wrong root") << QByteArray("[1, 2]");
}

void TestStorage::storeFileKeepsUnusableFilesAside()
{
    QFETCH(QByteArray, bytes);
    ScopedStorage storage;
    storage.write(QStringLiteral("thing.json"), bytes);

    StoreFile file(QStringLiteral("thing.json"));
    QVERIFY(!file.load<QJsonObject>(decodeObject));
    const QStringList aside = storage.setAside(QStringLiteral("thing.json"));
    QCOMPARE(aside.size(), 1);
    QCOMPARE(storage.read(aside.first()), bytes);

    // The store goes on and writes a good file where the bad one was.
    QVERIFY(file.save(QJsonObject{{QStringLiteral("n"), 2}}));
    QVERIFY(StoreFile(QStringLiteral("thing.json")).load<QJsonObject>(decodeObject));
    QCOMPARE(storage.read(aside.first()), bytes);
}

void TestStorage::storeFileSetsAsideAFolderInTheWay()
{
    ScopedStorage storage;
    // A folder under the file's name cannot be read as a file; set aside it goes, with its content.
    QDir(storage.supportFolder()).mkdir(QStringLiteral("thing.json"));
    StoreFile file(QStringLiteral("thing.json"));
    QVERIFY(!file.load<QJsonObject>(decodeObject));
    QCOMPARE(QDir(storage.supportFolder()).entryList({QStringLiteral("thing.json.unreadable-*")}, QDir::Dirs).size(), 1);

}

void TestStorage::storeFileNeverOverwritesWhatItCouldNotMove()
{
    // When the bad file cannot be moved either (a folder that refuses changes), saving stays
    // off rather than writing over it.
    ScopedStorage locked;
    locked.write(QStringLiteral("thing.json"), "garbage");
    QVERIFY(QFile::setPermissions(locked.supportFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (QFileInfo(locked.supportFolder()).isWritable() || getuid() == 0) {
        QFile::setPermissions(locked.supportFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("running with rights that ignore folder permissions");
    }
    StoreFile blocked(QStringLiteral("thing.json"));
    QVERIFY(!blocked.load<QJsonObject>(decodeObject));
    QFile::setPermissions(locked.supportFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!blocked.save(QJsonObject{{QStringLiteral("n"), 1}}));
    QCOMPARE(locked.read(QStringLiteral("thing.json")), QByteArray("garbage"));
}

void TestStorage::storeFileIsInertWhileDisabled()
{
    ScopedStorage storage;
    storage.write(QStringLiteral("thing.json"), "{\"n\": 5}");
    Storage::setDisabled(true);
    StoreFile file(QStringLiteral("thing.json"));
    QVERIFY(!file.load<QJsonObject>(decodeObject));
    QVERIFY(file.save(QJsonObject{{QStringLiteral("n"), 9}}));
    QCOMPARE(storage.read(QStringLiteral("thing.json")), QByteArray("{\"n\": 5}"));
    QVERIFY(storage.setAside(QStringLiteral("thing.json")).isEmpty());
}

QTEST_GUILESS_MAIN(TestStorage)
#include "TestStorage.moc"
