#include "SpecialFiles.h"
#include "TestSupport.h"

#include "platform/RegularFile.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <limits>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the code under test syncs, while a test listens: "file", or "folder" with what the
// written file holds at that moment.
bool listening = false;
QString listenedFile;
QStringList synced;
// Set to an errno that every flush of a folder fails with.
int folderSyncFailure = 0;

} // namespace

// Stands in for the C library's fsync in this program and in the code under test (a definition
// in the program comes first), and hands every call on.
extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    if (folderSyncFailure) {
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            errno = folderSyncFailure;
            return -1;
        }
    }
    if (listening) {
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            QFile file(listenedFile);
            synced << QStringLiteral("folder ")
                    + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "");
        } else {
            synced << QStringLiteral("file");
        }
    }
    return real(fd);
}

namespace {

// Whether each descriptor the code under test read a folder through was closed on exec.
QList<bool> folderDescriptorsCloseOnExec;

} // namespace

// Stands in for the C library's fdopendir the same way.
extern "C" DIR *fdopendir(int fd)
{
    using Real = DIR *(*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fdopendir"));
    const int flags = ::fcntl(fd, F_GETFD);
    folderDescriptorsCloseOnExec << (flags >= 0 && (flags & FD_CLOEXEC) != 0);
    return real(fd);
}

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestRegularFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readStopsAtTheLimit_data();
    void readStopsAtTheLimit();
    void readTakesTheLargestLimits();
    void readStampsTheFileItRead();
    void aLinkWhoseTargetCannotBeReadWholeIsNeverReplaced();
    void privateFolderIsMadeWholeUnderAnOpenUmask();
    void privateFolderTellsWhatIsInTheWay();
    void writeWholeReplacesOrLeavesAlone_data();
    void writeWholeReplacesOrLeavesAlone();
    void writeWholeSetsTheMode_data();
    void writeWholeSetsTheMode();
    void writeWholeNamesItsTemporaryFileRecognisably();
    void theFolderIsSyncedAfterTheRename();
    void aFileInPlaceIsWrittenWhateverItsFolderFlushSays();
    void aReadTheSystemFailsIsToldApart_data();
    void aReadTheSystemFailsIsToldApart();
    void temporaryNames_data();
    void temporaryNames();
    void onlyItsOwnTemporaryFilesAreRemoved();
    void folderDescriptorsAreNeverInherited();
};

void TestRegularFile::readStopsAtTheLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    using R = RegularFile::Read;
    QTest::newRow("empty") << 0 << int(R::read);
    QTest::newRow("below the limit") << 9 << int(R::read);
    QTest::newRow("at the limit") << 10 << int(R::read);
    QTest::newRow("one byte over") << 11 << int(R::refused);
    QTest::newRow("far over") << 100000 << int(R::refused);
}

void TestRegularFile::readStopsAtTheLimit()
{
    QFETCH(int, size);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes(size, 'z');
    file.write(bytes);
    file.close();

    QByteArray read("untouched");
    QCOMPARE(int(RegularFile::read(path, &read, 10)), result);
    QCOMPARE(read, result == int(RegularFile::Read::read) ? bytes : QByteArray("untouched"));
    QCOMPARE(int(RegularFile::read(dir.path() + QStringLiteral("/none"), &read, 10)), int(RegularFile::Read::missing));
}

void TestRegularFile::readTakesTheLargestLimits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QVERIFY(put(path, "bytes"));
    for (const qint64 limit : { std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() - 1 }) {
        QByteArray read;
        QCOMPARE(int(RegularFile::read(path, &read, limit)), int(RegularFile::Read::read));
        QCOMPARE(read, QByteArray("bytes"));
    }
    QByteArray read("untouched");
    QCOMPARE(int(RegularFile::read(path, &read, -1)), int(RegularFile::Read::refused));
    QCOMPARE(read, QByteArray("untouched"));
}

// The stamp is that of the file read, through a link too, and changes with the file.
void TestRegularFile::readStampsTheFileItRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(put(path, "bytes"));
    QVERIFY(QFile::link(path, link));
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);

    QByteArray read;
    RegularFile::Stamp stamp;
    QCOMPARE(int(RegularFile::read(link, &read, RegularFile::maxBytes, &stamp)), int(RegularFile::Read::read));
    QCOMPARE(stamp.device, quint64(info.st_dev));
    QCOMPARE(stamp.inode, quint64(info.st_ino));
    QCOMPARE(stamp.size, qint64(5));
    QCOMPARE(stamp.modifiedSeconds, qint64(info.st_mtim.tv_sec));
    QCOMPARE(stamp.modifiedNanoseconds, qint64(info.st_mtim.tv_nsec));

    QVERIFY(put(path, "other bytes"));
    RegularFile::Stamp changed;
    QCOMPARE(int(RegularFile::read(path, &read, RegularFile::maxBytes, &changed)), int(RegularFile::Read::read));
    QVERIFY(!(changed == stamp));
    // Nothing read, nothing stamped.
    RegularFile::Stamp untouched;
    QCOMPARE(
        int(RegularFile::read(dir.path(), &read, RegularFile::maxBytes, &untouched)), int(RegularFile::Read::refused));
    QVERIFY(untouched == RegularFile::Stamp());
}

void TestRegularFile::aLinkWhoseTargetCannotBeReadWholeIsNeverReplaced()
{
    // The longest target a link takes, made of "./" steps so that it still leads to the file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    QVERIFY(put(file, "old"));
    const QString link = dir.filePath(QStringLiteral("link"));
    QByteArray target;
    for (qsizetype length = PATH_MAX; length >= PATH_MAX - 2 && target.isEmpty(); --length) {
        QByteArray candidate = QByteArray(length - 4, '.');
        for (qsizetype i = 1; i < candidate.size(); i += 2)
            candidate[i] = '/';
        candidate.truncate(candidate.size() - candidate.size() % 2);
        candidate += QByteArray(length - candidate.size() - 4, '/') + "file";
        if (::symlink(candidate.constData(), QFile::encodeName(link).constData()) == 0)
            target = candidate;
    }
    QVERIFY2(target.size() >= PATH_MAX - 2, "no link of the longest target could be made");

    QString error;
    const bool written = RegularFile::writeWhole(link, "new", RegularFile::Access::userOnly, &error);
    // Written through the link, or refused with a reason; the link stays a link either way.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(file), written ? QByteArray("new") : QByteArray("old"));
    if (!written)
        QVERIFY(!error.isEmpty());
    QCOMPARE(everything(dir.path()), (QStringList { QStringLiteral("file"), QStringLiteral("link") }));
}

void TestRegularFile::privateFolderIsMadeWholeUnderAnOpenUmask()
{
    const mode_t previous = ::umask(0);
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    QTemporaryDir dir;
    QVERIFY(RegularFile::makePrivateFolder(dir.path() + QStringLiteral("/a/b/c")));
    QCOMPARE(ScopedStorage::mode(dir.path() + QStringLiteral("/a")), 0700);
    QCOMPARE(ScopedStorage::mode(dir.path() + QStringLiteral("/a/b")), 0700);
    QCOMPARE(ScopedStorage::mode(dir.path() + QStringLiteral("/a/b/c")), 0700);
}

void TestRegularFile::privateFolderTellsWhatIsInTheWay()
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/a"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!RegularFile::makePrivateFolder(dir.path() + QStringLiteral("/a"), &error));
    QCOMPARE(error, qt_error_string(ENOTDIR));
    QVERIFY(!RegularFile::makePrivateFolder(dir.path() + QStringLiteral("/a/b"), &error));
    QCOMPARE(error, qt_error_string(ENOTDIR));
}

void TestRegularFile::writeWholeReplacesOrLeavesAlone_data()
{
    QTest::addColumn<QString>("there"); // what stands at "file" before
    QTest::addColumn<QString>("written"); // where the bytes land, "" when the write fails
    QTest::addColumn<int>("error");

    QTest::newRow("nothing") << QStringLiteral("nothing") << QStringLiteral("file") << 0;
    QTest::newRow("an old file") << QStringLiteral("old file") << QStringLiteral("file") << 0;
    // As stores were always written: a file linked into the folder stays linked.
    QTest::newRow("a link to a file") << QStringLiteral("link") << QStringLiteral("target") << 0;
    QTest::newRow("a link to nothing yet") << QStringLiteral("dangling link") << QStringLiteral("target") << 0;
    QTest::newRow("a folder") << QStringLiteral("folder") << QString() << int(EISDIR);
    QTest::newRow("a circle of links") << QStringLiteral("circle") << QString() << int(ELOOP);
    QTest::newRow("a missing folder") << QStringLiteral("missing folder") << QString() << int(ENOENT);
}

void TestRegularFile::writeWholeReplacesOrLeavesAlone()
{
    QFETCH(QString, there);
    QFETCH(QString, written);
    QFETCH(int, error);
    QTemporaryDir dir;
    const auto at = [&dir](const QString &name) { return dir.filePath(name); };
    QString path = at(QStringLiteral("file"));
    if (there == QLatin1String("old file")) {
        QVERIFY(put(path, "old"));
    } else if (there == QLatin1String("link")) {
        QVERIFY(put(at(QStringLiteral("target")), "old"));
        QVERIFY(QFile::link(QStringLiteral("target"), path));
    } else if (there == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(QStringLiteral("target"), path));
    } else if (there == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("file")));
    } else if (there == QLatin1String("circle")) {
        QVERIFY(QFile::link(QStringLiteral("other"), path));
        QVERIFY(QFile::link(QStringLiteral("file"), at(QStringLiteral("other"))));
    } else if (there == QLatin1String("missing folder")) {
        path = at(QStringLiteral("none/file"));
    }
    const QStringList before = everything(dir.path());

    QString reason;
    const bool done = RegularFile::writeWhole(path, "new", RegularFile::Access::userOnly, &reason);
    QCOMPARE(done, !written.isEmpty());
    if (done) {
        QVERIFY(reason.isEmpty());
        QCOMPARE(contents(at(written)), QByteArray("new"));
        QCOMPARE(QFileInfo(path).isSymLink(), there.contains(QLatin1String("link")));
        const QStringList expected = written == QLatin1String("file")
            ? QStringList { QStringLiteral("file") }
            : QStringList { QStringLiteral("file"), QStringLiteral("target") };
        QCOMPARE(everything(dir.path()), expected);
    } else {
        QCOMPARE(reason, qt_error_string(error));
        // Nothing changed and nothing was left behind.
        QCOMPARE(everything(dir.path()), before);
    }
}

void TestRegularFile::writeWholeSetsTheMode_data()
{
    QTest::addColumn<bool>("userOnly");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("old"); // -1: no old file
    QTest::addColumn<int>("mode");

    QTest::newRow("Zy's own, new, open umask") << true << 0 << -1 << 0600;
    QTest::newRow("Zy's own, new, tight umask") << true << 0277 << -1 << 0600;
    QTest::newRow("Zy's own, over an open file") << true << 022 << 0666 << 0600;
    QTest::newRow("ordinary, new") << false << 022 << -1 << 0644;
    QTest::newRow("ordinary, new, private umask") << false << 077 << -1 << 0600;
    QTest::newRow("ordinary, keeps the old mode") << false << 077 << 0640 << 0640;
    QTest::newRow("ordinary, keeps an open old mode") << false << 022 << 0666 << 0666;
}

void TestRegularFile::writeWholeSetsTheMode()
{
    QFETCH(bool, userOnly);
    QFETCH(int, umask);
    QFETCH(int, old);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    if (old >= 0) {
        QVERIFY(put(path, "old"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(old)) == 0);
    }
    const mode_t previous = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    QVERIFY(
        RegularFile::writeWhole(path, "new", userOnly ? RegularFile::Access::userOnly : RegularFile::Access::ordinary));
    QCOMPARE(ScopedStorage::mode(path), mode);
}

void TestRegularFile::writeWholeNamesItsTemporaryFileRecognisably()
{
    QTemporaryDir dir;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto close = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE) >= 0);

    QVERIFY(RegularFile::writeWhole(dir.filePath(QStringLiteral("jar.json")), "[]"));
    const QStringList made = namesMade(watch);
    // One temporary file, a name the start sweeps, and gone once the file took its place.
    QCOMPARE(made.size(), 1);
    QVERIFY2(made.first().startsWith(QStringLiteral(".jar.json.")), qPrintable(made.first()));
    QVERIFY2(RegularFile::isTemporaryNameOf(made.first(), QStringLiteral("jar.json")), qPrintable(made.first()));
    QCOMPARE(everything(dir.path()), QStringList { QStringLiteral("jar.json") });
}

void TestRegularFile::theFolderIsSyncedAfterTheRename()
{
    QTemporaryDir dir;
    listenedFile = dir.filePath(QStringLiteral("jar.json"));
    QVERIFY(put(listenedFile, "old"));
    synced.clear();
    listening = true;
    const bool written = RegularFile::writeWhole(listenedFile, "new");
    listening = false;
    QVERIFY(written);
    // The file's bytes first, then, once the new file has the name, the folder that holds it.
    QCOMPARE(synced, (QStringList { QStringLiteral("file"), QStringLiteral("folder new") }));
}

void TestRegularFile::aFileInPlaceIsWrittenWhateverItsFolderFlushSays()
{
    // The file has its new bytes under its name: a failed flush of the folder after that is told,
    // but the write is no failure (the caller would say "could not save" of a saved file).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("jar.json"));
    QVERIFY(put(path, "old"));
    QString error;
    int systemError = 0;
    folderSyncFailure = EIO;
    const bool written = RegularFile::writeWhole(path, "new", RegularFile::Access::userOnly, &error, &systemError);
    folderSyncFailure = 0;
    QVERIFY(written);
    QCOMPARE(contents(path), QByteArray("new"));
    QCOMPARE(systemError, EIO);
    QCOMPARE(error, qt_error_string(EIO));
    QCOMPARE(everything(dir.path()), QStringList { QStringLiteral("jar.json") });
}

void TestRegularFile::aReadTheSystemFailsIsToldApart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("systemError"); // 0: refused for what stands there

    QTest::newRow("an input/output error") << "io" << EIO;
    QTest::newRow("a named pipe") << "pipe" << 0;
    QTest::newRow("over the limit") << "huge" << 0;
    QTest::newRow("a link leading nowhere") << "dangling" << 0;
}

void TestRegularFile::aReadTheSystemFailsIsToldApart()
{
    // A file the disk fails to read may well be sound; what is no regular file of the right size
    // is not one of Zy's.
    QFETCH(QString, kind);
    QFETCH(int, systemError);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("jar.json"));
    if (kind == u"io") {
        // This process's own memory, whose first page is never mapped: reading it fails with
        // EIO, as a failing disk's read does.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    } else if (kind == u"pipe") {
        QVERIFY(SpecialFiles::makePipe(path));
    } else if (kind == u"huge") {
        QVERIFY(put(path, QByteArray(20, 'x')));
    } else {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    }
    QByteArray bytes("untouched");
    int told = -1;
    QCOMPARE(int(RegularFile::read(path, &bytes, 10, nullptr, &told)), int(RegularFile::Read::refused));
    QCOMPARE(told, systemError);
    QCOMPARE(bytes, QByteArray("untouched"));
}

void TestRegularFile::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("of");
    QTest::addColumn<bool>("temporary");

    const QString jar = QStringLiteral("jar.json");
    QTest::newRow("a store's") << QStringLiteral(".jar.json.saving-Ab12Cd") << jar << true;
    QTest::newRow("a name with dots and spaces")
        << QStringLiteral(".Zy export 2.json.saving-000000") << QStringLiteral("Zy export 2.json") << true;
    QTest::newRow("another file's") << QStringLiteral(".plan.json.saving-Ab12Cd") << jar << false;
    QTest::newRow("a user's file of a like name") << QStringLiteral(".my notes.saving-draft1") << jar << false;
    QTest::newRow("a longer name ending alike") << QStringLiteral(".old.jar.json.saving-Ab12Cd") << jar << false;
    QTest::newRow("the store itself") << jar << jar << false;
    QTest::newRow("no leading dot") << QStringLiteral("jar.json.saving-Ab12Cd") << jar << false;
    QTest::newRow("no name") << QStringLiteral(".saving-Ab12Cd") << QString() << false;
    QTest::newRow("too short") << QStringLiteral(".jar.json.saving-Ab12C") << jar << false;
    QTest::newRow("too long") << QStringLiteral(".jar.json.saving-Ab12Cde") << jar << false;
    QTest::newRow("not letters or digits") << QStringLiteral(".jar.json.saving-Ab-2Cd") << jar << false;
    QTest::newRow("set aside") << QStringLiteral("jar.json.unreadable-20261214T053449Z") << jar << false;
    // The longest names are shortened so that the copy's name fits.
    const QString longest(255, QLatin1Char('n'));
    QTest::newRow("a shortened long name")
        << QLatin1Char('.') + longest.left(255 - 1 - 8 - 6) + QStringLiteral(".saving-Ab12Cd") << longest << true;
}

void TestRegularFile::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, of);
    QFETCH(bool, temporary);
    QCOMPARE(RegularFile::isTemporaryNameOf(name, of), temporary);
}

void TestRegularFile::onlyItsOwnTemporaryFilesAreRemoved()
{
    QTemporaryDir dir;
    const auto at = [&dir](const QString &name) { return dir.filePath(name); };
    const QString left = QStringLiteral(".jar.json.saving-Ab12Cd");
    QVERIFY(put(at(left), QByteArray(4096, 'x')));
    QVERIFY(put(at(QStringLiteral(".plan.json.saving-000000")), "{}"));
    QVERIFY(put(at(QStringLiteral("jar.json")), "[]"));
    QVERIFY(put(at(QStringLiteral("notes.saving-Ab12Cd")), "mine"));
    // A user's file named like a copy, and a copy of a file the sweep was not given.
    QVERIFY(put(at(QStringLiteral(".my notes.saving-draft1")), "mine"));
    QVERIFY(put(at(QStringLiteral(".export.json.saving-Ab12Cd")), "mine"));
    // Names like the temporary files' that are not regular files stay, and so does what a link
    // leads to.
    QVERIFY(put(at(QStringLiteral("elsewhere")), "keep"));
    QVERIFY(QFile::link(at(QStringLiteral("elsewhere")), at(QStringLiteral(".link.saving-Ab12Cd"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".folder.saving-Ab12Cd")));
    QVERIFY(SpecialFiles::makePipe(at(QStringLiteral(".pipe.saving-Ab12Cd"))));
    QStringList kept = { QStringLiteral(".folder.saving-Ab12Cd"), QStringLiteral(".link.saving-Ab12Cd"),
        QStringLiteral(".pipe.saving-Ab12Cd"), QStringLiteral("elsewhere"), QStringLiteral("jar.json"),
        QStringLiteral("notes.saving-Ab12Cd"), QStringLiteral(".my notes.saving-draft1"),
        QStringLiteral(".export.json.saving-Ab12Cd") };
    // Someone else's stays too (only root can make one to try).
    if (::geteuid() == 0) {
        const QString foreign = QStringLiteral(".foreign.saving-Ab12Cd");
        QVERIFY(put(at(foreign), "theirs"));
        QVERIFY(::chown(QFile::encodeName(at(foreign)).constData(), 65534, 65534) == 0);
        kept << foreign;
    }

    const QStringList names = { QStringLiteral("jar.json"), QStringLiteral("plan.json"), QStringLiteral("link"),
        QStringLiteral("folder"), QStringLiteral("pipe"), QStringLiteral("foreign") };
    RegularFile::removeTemporaryFiles(dir.path(), names);
    kept.sort();
    QStringList found = everything(dir.path());
    found.sort();
    QCOMPARE(found, kept);
    QCOMPARE(contents(at(QStringLiteral("elsewhere"))), QByteArray("keep"));
    // A folder that is not there is no trouble.
    RegularFile::removeTemporaryFiles(at(QStringLiteral("none")), names);

    // A folder that is a link is not followed: what it leads to is not the sweep's.
    QVERIFY(put(at(left), "left"));
    QVERIFY(QFile::link(dir.path(), at(QStringLiteral("through"))));
    RegularFile::removeTemporaryFiles(at(QStringLiteral("through")), names);
    QVERIFY(QFileInfo::exists(at(left)));
}

// A process another thread starts while a folder is being gone through gets none of its
// descriptors.
void TestRegularFile::folderDescriptorsAreNeverInherited()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(put(dir.filePath(QStringLiteral("jar.json")), "[]"));
    folderDescriptorsCloseOnExec.clear();
    RegularFile::makePrivateWithFiles(dir.path());
    RegularFile::removeTemporaryFiles(dir.path(), { QStringLiteral("jar.json") });
    QCOMPARE(folderDescriptorsCloseOnExec, (QList<bool> { true, true }));
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "TestRegularFile.moc"
