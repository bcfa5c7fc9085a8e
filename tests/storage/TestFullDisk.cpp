// Saving onto a disk that is really full: a small tmpfs, mounted in a mount namespace of the
// test's own so nothing outside ever sees it. The test runs again, once, in such a namespace
// (`unshare`), each case there on a tmpfs of its own; each case outside reports how its run
// inside went, and the whole test is skipped where the machine allows none.

#include "TestSupport.h"

#include "app/DataSafety.h"
#include "companion/views/Environment.h"
#include "dayviews/ReceiptView.h"
#include "engine/EngineFakes.h"
#include "platform/fake/FakeOpenWith.h"
#include "platform/linux/AutostartEntry.h"
#include "settings/DataExport.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/UserDefaults.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Set in the run inside the namespace.
constexpr char insideVariable[] = "ZY_TEST_IN_MOUNT_NAMESPACE";

bool inside()
{
    return qEnvironmentVariableIsSet(insideVariable);
}

// unshare's arguments for a mount namespace of our own: as root directly, else as root of a
// user namespace of our own.
QStringList unshareArguments()
{
    QStringList arguments { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private") };
    if (::geteuid() != 0)
        arguments << QStringLiteral("--map-root-user");
    return arguments;
}

struct Run
{
    int code = -1;
    QString output;
};

// The run inside holds every case: it may take nearly as long as the whole test is given.
Run runInNamespace(const QStringList &command)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("unshare"), unshareArguments() + command);
    Run run;
    if (!process.waitForStarted(30000))
        return run;
    if (!process.waitForFinished(110000)) {
        process.kill();
        process.waitForFinished();
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// Fills the filesystem of the folder until not one more byte fits.
bool fill(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray chunk(64 * 1024, 'x');
    for (qsizetype size = chunk.size(); size > 0; size /= 2) {
        while (::write(fd, chunk.constData(), size_t(size)) == size) { }
    }
    const bool full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

void freeSpace(const QString &folder)
{
    QFile::remove(folder + QStringLiteral("/filler"));
}

// Everything in a folder but the filler: a temporary copy left over would show here.
QStringList entries(const QString &folder)
{
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.removeAll(QStringLiteral("filler"));
    return found;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A jar of `count` thoughts, each a different text, so two jars never encode alike.
QJsonValue jarOf(int count, const QString &word)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject {
            { QStringLiteral("id"), QStringLiteral("8E1C2A4B-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')) },
            { QStringLiteral("text"), word + QLatin1Char(' ') + QString::number(i) },
            { QStringLiteral("createdAt"), QStringLiteral("2026-12-14T05:34:49Z") },
            { QStringLiteral("done"), false },
        });
    }
    return items;
}

} // namespace

Q_DECLARE_METATYPE(QJsonValue)

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aStoreKeepsItsFileWhenTheDiskIsFull_data();
    void aStoreKeepsItsFileWhenTheDiskIsFull();
    void theSettingsKeepTheirFileWhenTheDiskIsFull();
    void everyOtherWriteKeepsTheOldFile_data();
    void everyOtherWriteKeepsTheOldFile();

private:
    // Outside the namespace: how the current case went in the run inside (the caller then returns).
    void runInside();
    // Inside: mounts a tmpfs of that size over the case's folder, where its files go.
    void mountFullDisk(const QByteArray &size);

    // Outside: the output of the run inside.
    QString m_inside;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_mount;
    QList<QPair<QString, QString>> m_told; // file name, reason
};

void TestFullDisk::initTestCase()
{
    if (inside())
        return;
    // Every case, in one namespace: the program starts only once more.
    const Run run = runInNamespace({ QCoreApplication::applicationFilePath() });
    if (run.code == 77)
        QSKIP(qPrintable(run.output.trimmed()));
    // Without its first line, the program never started there: unshare could not make the
    // namespace.
    if (!run.output.contains(QStringLiteral("Start testing of TestFullDisk")))
        QSKIP(qPrintable(QStringLiteral("needs a mount namespace of its own (unshare): ")
            + run.output.trimmed().replace(QLatin1Char('\n'), QStringLiteral(" / "))));
    m_inside = run.output;
}

void TestFullDisk::init()
{
    m_told.clear();
}

void TestFullDisk::cleanup()
{
    Storage::setWriteFailureHandler({});
    if (!m_mount.isEmpty()) {
        ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
        m_mount.clear();
    }
    m_root.reset();
}

void TestFullDisk::runInside()
{
    const QString which = QStringLiteral("TestFullDisk::") + QString::fromLatin1(QTest::currentTestFunction())
        + QLatin1Char('(') + QString::fromUtf8(QTest::currentDataTag()) + QLatin1Char(')');
    const QStringList lines = m_inside.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i) == QStringLiteral("PASS   : ") + which)
            return;
        // The failure as the run inside told it, down to where it was.
        const QString failed = QStringLiteral("FAIL!  : ") + which + QLatin1Char(' ');
        if (lines.at(i).startsWith(failed)) {
            QStringList told { lines.at(i).mid(failed.size()) };
            for (qsizetype j = i + 1; j < lines.size() && lines.at(j).startsWith(QLatin1Char(' ')); ++j)
                told << lines.at(j);
            QFAIL(qPrintable(told.join(QLatin1Char('\n'))));
        }
    }
    QFAIL(qPrintable(QStringLiteral("no outcome for ") + which + QStringLiteral(" in the run inside:\n") + m_inside));
}

void TestFullDisk::mountFullDisk(const QByteArray &size)
{
    m_root = std::make_unique<QTemporaryDir>();
    m_mount = m_root->path();
    const QByteArray options = "size=" + size + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_mount).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        const int error = errno;
        m_mount.clear();
        // Told to the run outside, which skips.
        std::fprintf(stdout, "cannot mount a tmpfs in the namespace: %s\n", qPrintable(qt_error_string(error)));
        std::fflush(stdout);
        std::_Exit(77);
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_mount + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_mount + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_mount + QStringLiteral("/cache")));
    Storage::setDisabled(false);
    Storage::setDirectory(m_mount + QStringLiteral("/data/Zy"));
    Storage::setWriteFailureHandler([this](const QString &fileName, const QString &error, int) {
        m_told.append({ fileName, error });
    });
}

void TestFullDisk::aStoreKeepsItsFileWhenTheDiskIsFull_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<int>("thoughts");

    // Small stores go to the disk only as the file is finished; large ones already while written.
    QTest::newRow("a few hundred bytes") << QByteArrayLiteral("64k") << 2;
    QTest::newRow("megabytes") << QByteArrayLiteral("8m") << 20000;
}

void TestFullDisk::aStoreKeepsItsFileWhenTheDiskIsFull()
{
    QFETCH(QByteArray, size);
    QFETCH(int, thoughts);
    if (!inside())
        return runInside();
    mountFullDisk(size);

    const QString folder = Storage::directory();
    StoreFile jar(QStringLiteral("jar.json"));
    QVERIFY(jar.save(jarOf(thoughts, QStringLiteral("saved"))));
    const QByteArray saved = contents(folder + QStringLiteral("/jar.json"));
    QVERIFY(saved.size() > 100);

    QVERIFY(fill(folder));
    const QJsonValue more = jarOf(thoughts + 1, QStringLiteral("later"));
    const quint64 writes = Storage::writeCount();
    QVERIFY(!jar.save(more));
    QVERIFY(!jar.save(more));
    // What a script's action and the notification say of it.
    const auto failure = Storage::failureSince(writes);
    QVERIFY(failure);
    QCOMPARE(DataSafety::saveFailure(failure->fileName, failure->systemError, failure->error),
        QStringLiteral("ZU! could not save the jar: no space left on the disk."));
    QVERIFY(DataSafety::noticeBody(failure->systemError, failure->error)
                .startsWith(QStringLiteral("No space left on the disk. ")));
    QCOMPARE(contents(folder + QStringLiteral("/jar.json")), saved);
    QCOMPARE(entries(folder), QStringList { QStringLiteral("jar.json") });
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(m_told.first().first, QStringLiteral("jar.json"));
    QCOMPARE(m_told.first().second, qt_error_string(ENOSPC));

    // The file the store reads back at the next start is the one saved before.
    JarStore reread;
    QCOMPARE(reread.items().size(), thoughts);

    freeSpace(folder);
    QVERIFY(jar.save(more));
    QCOMPARE(contents(folder + QStringLiteral("/jar.json")), Storage::encode(more).value());
    QCOMPARE(entries(folder), QStringList { QStringLiteral("jar.json") });
    QCOMPARE(m_told.size(), 1);
}

void TestFullDisk::theSettingsKeepTheirFileWhenTheDiskIsFull()
{
    if (!inside())
        return runInside();
    mountFullDisk("64k");

    const QString path = m_mount + QStringLiteral("/config/Zy/settings.json");
    UserDefaults defaults(path);
    defaults.setString(QStringLiteral("personality"), QStringLiteral("grandpa"));
    const QByteArray saved = contents(path);
    QVERIFY(saved.contains("grandpa"));

    QVERIFY(fill(m_mount));
    defaults.setString(QStringLiteral("personality"), QStringLiteral("coach"));
    defaults.setInteger(QStringLiteral("focusMinutes"), 50);
    QCOMPARE(contents(path), saved);
    QCOMPARE(entries(QFileInfo(path).path()), QStringList { QStringLiteral("settings.json") });
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(m_told.first().first, QStringLiteral("settings.json"));

    // The next change with room again writes everything held since.
    freeSpace(m_mount);
    defaults.setBool(QStringLiteral("hasOnboarded"), true);
    UserDefaults reread(path);
    QCOMPARE(reread.string(QStringLiteral("personality")).value, QStringLiteral("coach"));
}

void TestFullDisk::everyOtherWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("writer");

    QTest::newRow("data export") << QStringLiteral("export");
    QTest::newRow("receipt") << QStringLiteral("receipt");
    QTest::newRow("autostart entry") << QStringLiteral("autostart");
}

void TestFullDisk::everyOtherWriteKeepsTheOldFile()
{
    QFETCH(QString, writer);
    if (!inside())
        return runInside();
    mountFullDisk("256k");

    // Each writer puts its own bytes at its own path; a failure answers its reason.
    QString path;
    std::function<QString()> write;
    // The rig keeps its stores in folders of its own, apart from the full disk.
    std::unique_ptr<ModelRig> rig;
    FakeOpenWith openWith(false);
    std::unique_ptr<ReceiptView> receipt;
    if (writer == QLatin1String("export")) {
        path = m_mount + QStringLiteral("/Documents/Zy export.json");
        const QByteArray bytes
            = DataExport::encode(QJsonObject { { QStringLiteral("jar"), jarOf(40, "x").toArray() } });
        write = [path, bytes] { return DataExport::write(path, bytes).value_or(QString()); };
    } else if (writer == QLatin1String("receipt")) {
        path = m_mount + QStringLiteral("/Pictures/receipt.png");
        rig = std::make_unique<ModelRig>();
        AppModel &model = rig->build();
        receipt = std::make_unique<ReceiptView>(model, nullptr, &openWith);
        zyEnvironment(receipt.get(), model);
        write = [&receipt, path] { return receipt->saveTo(path) ? QString() : receipt->problemLine()->text(); };
    } else {
        path = AutostartEntry::filePath();
        QVERIFY(path.startsWith(m_mount));
        write = [] {
            AutostartEntry entry({ QStringLiteral("/usr/bin/zy") });
            return entry.setEnabled(true).value_or(QString());
        };
    }
    const QByteArray old = QByteArrayLiteral("what was there before\n");
    QVERIFY(put(path, old));
    const QString folder = QFileInfo(path).path();

    QVERIFY(fill(m_mount));
    const QString failure = write();
    QVERIFY(!failure.isEmpty());
    QCOMPARE(contents(path), old);
    QCOMPARE(entries(folder), QStringList { QFileInfo(path).fileName() });

    freeSpace(m_mount);
    const QString again = write();
    QVERIFY2(again.isEmpty(), qPrintable(again));
    QVERIFY(contents(path) != old);
    QVERIFY(contents(path).size() > 0);
    QCOMPARE(entries(folder), QStringList { QFileInfo(path).fileName() });
}

QTEST_MAIN(TestFullDisk)
#include "TestFullDisk.moc"
