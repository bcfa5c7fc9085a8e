#include "SpecialFiles.h"
#include "TestSupport.h"

#include "platform/RegularFile.h"
#include "storage/JarStore.h"
#include "storage/Json.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <unistd.h>

namespace {

// Collects what the "zy.storage" category logs while it lives.
class StorageLog
{
public:
    StorageLog()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (s_lines && context.category && QByteArray(context.category) == "zy.storage")
                s_lines->append(message);
        });
    }
    ~StorageLog()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

struct Report
{
    QString fileName;
    QString error;
};

// Puts a regular file where the support folder should be: every write fails, for root too.
void blockFolder(const ScopedStorage &storage)
{
    QDir(storage.supportFolder()).removeRecursively();
    QFile blocker(storage.supportFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

QStringList setAsideEntries(const ScopedStorage &storage, const QString &name)
{
    return QDir(storage.supportFolder())
        .entryList({ name + QStringLiteral(".unreadable-*") }, QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

class TestStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void directoryIsMadePrivateOnFirstUse();
    void relativeFoldersAreIgnored_data();
    void relativeFoldersAreIgnored();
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
    void aFileTheDiskFailsToReadIsLeftAsItIs_data();
    void aFileTheDiskFailsToReadIsLeftAsItIs();
    void whatIsWrittenIsReadBack();
    void storeFileIsInertWhileDisabled();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void failedWritesAreReportedOncePerFile();
    void aStoreKeepsWhatItCouldNotWrite();
    void makePrivateTightensWhatExists();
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

void TestStorage::relativeFoldersAreIgnored_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("expectedData"); // under the case's folder
    QTest::addColumn<QString>("expectedConfig");
    QTest::newRow("relative") << QByteArray("reldata") << QByteArray("relcfg") << QStringLiteral("home/.local/share/Zy")
                              << QStringLiteral("home/.config/Zy");
    QTest::newRow("relative with a dot") << QByteArray("./reldata") << QByteArray("../relcfg")
                                         << QStringLiteral("home/.local/share/Zy") << QStringLiteral("home/.config/Zy");
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << QStringLiteral("home/.local/share/Zy")
                           << QStringLiteral("home/.config/Zy");
    QTest::newRow("absolute") << QByteArray("@/mydata") << QByteArray("@/mycfg") << QStringLiteral("mydata/Zy")
                              << QStringLiteral("mycfg/Zy");
}

// Started in the home with relative XDG folders, then out of it (Zy leaves its working folder for
// the root): the folders are the home's defaults before and after, the saves land there, and
// nothing is made beside either working folder.
void TestStorage::relativeFoldersAreIgnored()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, config);
    QFETCH(QString, expectedData);
    QFETCH(QString, expectedConfig);
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("home")) && QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QString savedWorking = QDir::currentPath();
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        QDir::setCurrent(savedWorking);
        Storage::setDirectory(QString());
    });
    qputenv("HOME", root + "/home");
    qputenv("XDG_DATA_HOME", QByteArray(data).replace('@', root));
    qputenv("XDG_CONFIG_HOME", QByteArray(config).replace('@', root));
    QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("home"))));
    Storage::setDirectory(QString());
    const QString folder = Storage::directory();
    const QString settings = UserDefaults::folder();
    QCOMPARE(folder, dir.filePath(expectedData));
    QCOMPARE(settings, dir.filePath(expectedConfig));

    QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("elsewhere"))));
    QCOMPARE(Storage::directory(), folder);
    QCOMPARE(UserDefaults::folder(), settings);
    QVERIFY(Storage::writeAtomically(Storage::filePath(QStringLiteral("jar.json")), "[]\n"));
    UserDefaults defaults(UserDefaults::folder() + QLatin1Char('/') + UserDefaults::standardFileName);
    defaults.setBool(QStringLiteral("hasOnboarded"), true);
    QVERIFY(defaults.flush());
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/jar.json")));
    QVERIFY(QFileInfo::exists(settings + QStringLiteral("/settings.json")));
    QVERIFY(QDir(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());
    for (const char *made : { "home/reldata", "home/relcfg", "reldata", "relcfg" })
        QVERIFY2(!QFileInfo::exists(dir.filePath(QLatin1String(made))), made);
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
    QVERIFY(QFile::setPermissions(storage.path(QStringLiteral("thing.json")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    QList<Storage::ReadProblem> told;
    Storage::setReadProblemHandler([&told](const Storage::ReadProblem &problem) { told << problem; });
    const auto forget = qScopeGuard([] { Storage::setReadProblemHandler({}); });
    StoreFile file(QStringLiteral("thing.json"));
    QVERIFY(!file.load<QJsonObject>(decodeObject));
    const QStringList aside = storage.setAside(QStringLiteral("thing.json"));
    QCOMPARE(aside.size(), 1);
    QCOMPARE(storage.read(aside.first()), bytes);
    QCOMPARE(ScopedStorage::mode(storage.path(aside.first())), 0600);
    // The user hears of it once, with the name it is kept under and where.
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().fileName, QStringLiteral("thing.json"));
    QCOMPARE(told.first().keptAs, aside.first());
    QCOMPARE(told.first().folder, storage.supportFolder());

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
    // When the bad file cannot be moved either, no save writes over it, and each one fails as a
    // write does: counted and told with the reason, so that the action that asked for it fails.
    // A name with no room left for the ".unreadable-…" suffix makes the move fail for anyone,
    // root included.
    ScopedStorage storage;
    QList<Report> reports;
    Storage::setWriteFailureHandler([&reports](const QString &fileName, const QString &error, int) {
        reports.append({ fileName, error });
    });
    const auto forget = qScopeGuard([] { Storage::setWriteFailureHandler({}); });
    const QString name = QString(240, u'x') + QStringLiteral(".json");
    storage.write(name, "garbage");
    QVERIFY(storage.exists(name));

    StoreFile blocked(name);
    QVERIFY(!blocked.load<QJsonObject>(decodeObject));
    QVERIFY(setAsideEntries(storage, name).isEmpty());
    const QString reason = QStringLiteral("the file on the disk cannot be read, and ZU! could not move it aside (")
        + qt_error_string(ENAMETOOLONG) + QLatin1Char(')');
    for (int save = 0; save < 2; ++save) {
        const quint64 before = Storage::writeCount();
        QVERIFY(!blocked.save(QJsonObject { { QStringLiteral("n"), 1 } }));
        const auto failure = Storage::failureSince(before);
        QVERIFY(failure);
        QCOMPARE(failure->fileName, name);
        QCOMPARE(failure->error, reason);
        QCOMPARE(storage.read(name), QByteArray("garbage"));
    }
    // Told once, like any failing file.
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().error, reason);

    // Once the file is out of the way the next save writes.
    QVERIFY(QFile::remove(storage.path(name)));
    QVERIFY(blocked.save(QJsonObject { { QStringLiteral("n"), 2 } }));
    QCOMPARE(StoreFile(name).load<QJsonObject>(decodeObject)->value(QStringLiteral("n")).toInt(), 2);
}

void TestStorage::aFileTheDiskFailsToReadIsLeftAsItIs_data()
{
    QTest::addColumn<bool>("settings");
    QTest::newRow("the jar") << false;
    QTest::newRow("the settings") << true;
}

void TestStorage::aFileTheDiskFailsToReadIsLeftAsItIs()
{
    // An input/output error is no broken file: the file is neither moved aside nor written over,
    // the user hears once which file and why, and every save of the run is refused with the
    // reason (so an action that asked for one fails) without being told again.
    QFETCH(bool, settings);
    ScopedStorage storage;
    QStringList writeFailures;
    Storage::setWriteFailureHandler(
        [&writeFailures](const QString &fileName, const QString &, int) { writeFailures << fileName; });
    QList<Storage::ReadProblem> told;
    Storage::setReadProblemHandler([&told](const Storage::ReadProblem &problem) { told << problem; });
    const auto forget = qScopeGuard([] {
        Storage::setWriteFailureHandler({});
        Storage::setReadProblemHandler({});
    });
    const QString folder = settings ? storage.configFolder() : storage.supportFolder();
    const QString name = settings ? UserDefaults::standardFileName : JarStore::fileName;
    const QString path = folder + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(folder));
    // This process's own memory, whose first page is never mapped: every read of it fails with
    // EIO, as a failing disk's does.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    QByteArray bytes;
    int systemError = 0;
    QCOMPARE(Storage::readFile(path, &bytes, &systemError), Storage::ReadStatus::failed);
    QCOMPARE(systemError, EIO);

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<JarStore> jar;
    const quint64 before = Storage::writeCount();
    const auto change = [&](const QString &thought) {
        if (settings)
            defaults->setBool(thought, true);
        else
            jar->add(thought);
    };
    if (settings) {
        defaults = std::make_unique<UserDefaults>(path);
        QVERIFY(defaults->keys().isEmpty());
    } else {
        jar = std::make_unique<JarStore>();
        QVERIFY(jar->items().isEmpty());
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().fileName, name);
    QCOMPARE(told.first().folder, folder);
    QCOMPARE(told.first().keptAs, QString());
    QCOMPARE(told.first().systemError, EIO);
    QCOMPARE(told.first().error, qt_error_string(EIO));

    for (const QString &thought : { QStringLiteral("hasOnboarded"), QStringLiteral("milk") }) {
        const quint64 count = Storage::writeCount();
        change(thought);
        const auto failure = Storage::failureSince(count);
        QVERIFY(failure);
        QCOMPARE(failure->fileName, name);
        QCOMPARE(failure->error,
            QStringLiteral("the file on the disk could not be read (") + qt_error_string(EIO)
                + QStringLiteral("), and ZU! leaves it as it is"));
    }
    QVERIFY(Storage::failureSince(before));
    QCOMPARE(QFileInfo(path).symLinkTarget(), QStringLiteral("/proc/self/mem"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { name });
    QCOMPARE(told.size(), 1);
    QCOMPARE(writeFailures, QStringList());
}

void TestStorage::whatIsWrittenIsReadBack()
{
    // The largest file Zy writes is one it reads again; a byte more is refused before anything
    // touches the disk, as a failed write with its reason.
    ScopedStorage storage;
    int told = 0;
    Storage::setWriteFailureHandler([&told](const QString &, const QString &, int systemError) {
        QCOMPARE(systemError, EFBIG);
        ++told;
    });
    const auto forget = qScopeGuard([] { Storage::setWriteFailureHandler({}); });
    const qsizetype frame = Storage::encode(QJsonArray { QString() })->size();
    StoreFile file(QStringLiteral("jar.json"));
    const QJsonArray largest { QString(Storage::maxFileBytes - frame, u'x') };
    QCOMPARE(Storage::encode(largest)->size(), Storage::maxFileBytes);
    QVERIFY(file.save(largest));
    QByteArray bytes;
    QCOMPARE(Storage::readFile(storage.path(QStringLiteral("jar.json")), &bytes), Storage::ReadStatus::read);
    QCOMPARE(bytes.size(), Storage::maxFileBytes);

    const quint64 before = Storage::writeCount();
    QVERIFY(!file.save(QJsonArray { QString(Storage::maxFileBytes - frame + 1, u'x') }));
    QCOMPARE(Storage::failureSince(before)->systemError, EFBIG);
    QCOMPARE(told, 1);
    QCOMPARE(QFileInfo(storage.path(QStringLiteral("jar.json"))).size(), Storage::maxFileBytes);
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

void TestStorage::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("named pipe") << "pipe" << false;
    QTest::newRow("link to a device") << "device" << false;
    QTest::newRow("over the bound") << "huge" << false;
    QTest::newRow("link leading nowhere") << "dangling" << false;
    QTest::newRow("link to a regular file") << "link" << true;
}

void TestStorage::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    ScopedStorage storage;
    const QString path = storage.path(QStringLiteral("history.json"));
    const QString elsewhere = storage.root() + QStringLiteral("/elsewhere.json");
    if (kind == QLatin1String("pipe")) {
        QVERIFY(SpecialFiles::makePipe(path));
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("huge")) {
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(Storage::maxFileBytes + 1)); // sparse: takes no room on the disk
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(elsewhere, path));
    } else {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(R"({"n": 1})");
        target.close();
        QVERIFY(QFile::link(elsewhere, path));
    }

    Storage::ReadStatus status = Storage::ReadStatus::missing;
    QByteArray bytes;
    std::optional<QJsonObject> loaded;
    const bool finished = SpecialFiles::finishesWithoutWriter(path, [&] {
        status = Storage::readFile(path, &bytes);
        loaded = StoreFile(QStringLiteral("history.json")).load<QJsonObject>(decodeObject);
    });
    QVERIFY2(finished, "a read waited for a writer on a pipe");
    QCOMPARE(int(status), int(readable ? Storage::ReadStatus::read : Storage::ReadStatus::unreadable));
    QCOMPARE(loaded.has_value(), readable);
    if (readable) {
        QCOMPARE(loaded->value(QStringLiteral("n")).toInt(), 1);
        QVERIFY(setAsideEntries(storage, QStringLiteral("history.json")).isEmpty());
    } else {
        QVERIFY(bytes.isEmpty());
        // Set aside like a file that does not decode; the store's place is free again.
        QCOMPARE(setAsideEntries(storage, QStringLiteral("history.json")).size(), 1);
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
    }
}

void TestStorage::failedWritesAreReportedOncePerFile()
{
    ScopedStorage storage;
    QList<Report> reports;
    Storage::setWriteFailureHandler([&reports](const QString &fileName, const QString &error, int) {
        reports.append({ fileName, error });
    });
    const auto forget = qScopeGuard([] { Storage::setWriteFailureHandler({}); });
    const QJsonObject value { { QStringLiteral("n"), 1 } };
    StoreFile history(QStringLiteral("history.json"));
    StoreFile plan(QStringLiteral("plan.json"));

    blockFolder(storage);
    {
        const StorageLog log;
        QVERIFY(!history.save(value));
        QVERIFY(!history.save(value)); // the retry is not told again
        QVERIFY(!plan.save(value));
        QVERIFY(!history.save(value));
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0).fileName, QStringLiteral("history.json"));
        QCOMPARE(reports.at(0).error, qt_error_string(ENOTDIR));
        QCOMPARE(reports.at(1).fileName, QStringLiteral("plan.json"));
        QCOMPARE(log.lines(),
            QStringList({ QStringLiteral("could not save history.json: ") + qt_error_string(ENOTDIR),
                QStringLiteral("could not save plan.json: ") + qt_error_string(ENOTDIR) }));
    }

    // Once the folder is usable the file is written, and a new failure after that is told again.
    QVERIFY(QFile::remove(storage.supportFolder()));
    QVERIFY(history.save(value));
    QCOMPARE(reports.size(), 2);
    blockFolder(storage);
    QVERIFY(!history.save(value));
    QCOMPARE(reports.size(), 3);
    QCOMPARE(reports.at(2).fileName, QStringLiteral("history.json"));
}

void TestStorage::aStoreKeepsWhatItCouldNotWrite()
{
    ScopedStorage storage;
    int reports = 0;
    Storage::setWriteFailureHandler([&reports](const QString &, const QString &, int) { ++reports; });
    const auto forget = qScopeGuard([] { Storage::setWriteFailureHandler({}); });

    blockFolder(storage);
    JarStore jar;
    jar.add(QStringLiteral("call the bank"));
    jar.add(QStringLiteral("buy stamps"));
    QVERIFY(!jar.saveIfNeeded());
    QCOMPARE(reports, 1);

    QVERIFY(QFile::remove(storage.supportFolder()));
    QVERIFY(jar.saveIfNeeded());
    QCOMPARE(JarStore().items(), jar.items());
    QCOMPARE(reports, 1);
}

void TestStorage::makePrivateTightensWhatExists()
{
    ScopedStorage storage;
    const auto setMode
        = [](const QString &path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; };
    const QString folder = storage.configFolder();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(setMode(folder, 0777));
    const QString settings = folder + QStringLiteral("/settings.json");
    QVERIFY(Storage::writeAtomically(settings, "{}"));
    QVERIFY(setMode(settings, 0666));

    // A link inside, and a folder argument that is itself a link, lead to things left alone.
    const QString outsideFile = storage.root() + QStringLiteral("/outside.json");
    QFile outside(outsideFile);
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    QVERIFY(setMode(outsideFile, 0666));
    QVERIFY(QFile::link(outsideFile, folder + QStringLiteral("/linked.json")));
    const QString outsideFolder = storage.root() + QStringLiteral("/shared");
    QVERIFY(QDir().mkpath(outsideFolder));
    QVERIFY(setMode(outsideFolder, 0777));
    QVERIFY(QFile::link(outsideFolder, storage.root() + QStringLiteral("/linkedFolder")));

    // Someone else's file stays as it is (only root can make one to try).
    const QString foreign = folder + QStringLiteral("/foreign.json");
    const bool canChown = ::geteuid() == 0;
    if (canChown) {
        QVERIFY(Storage::writeAtomically(foreign, "{}"));
        QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
        QVERIFY(setMode(foreign, 0666));
    }

    const QString missing = storage.root() + QStringLiteral("/missing");
    Storage::makePrivate({ folder, storage.root() + QStringLiteral("/linkedFolder"), missing });

    QCOMPARE(ScopedStorage::mode(folder), 0700);
    QCOMPARE(ScopedStorage::mode(settings), 0600);
    QCOMPARE(ScopedStorage::mode(outsideFile), 0666);
    QCOMPARE(ScopedStorage::mode(outsideFolder), 0777);
    QVERIFY(!QFileInfo::exists(missing));
    if (canChown)
        QCOMPARE(ScopedStorage::mode(foreign), 0666);
}

QTEST_GUILESS_MAIN(TestStorage)
#include "TestStorage.moc"
