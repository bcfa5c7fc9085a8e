/*
 * Makes storage go wrong in folders of the test's own, then looks at file modes, at which files
 * remain and at the notices that reach a fake sink. init() gives each test fresh folders with
 * loose permissions and routes Notifier to the sink; cleanup() takes the global handlers and the
 * sink away again. Each test that expects a notice calls DataSafety::prepare() first, and just
 * then breaks a folder or a file. The wording of the messages is checked apart from that, from
 * error numbers alone, with no failing disk.
 */
#include "TestSupport.h"

#include "app/DataSafety.h"
#include "companion/Notifier.h"
#include "platform/fake/FakeNotificationSink.h"
#include "storage/JarStore.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

// The live launch's care for the user's files: folders made private, failed saves told.
class TestDataSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Comes first: folders() asks this object for its paths.
        m_storage = std::make_unique<ScopedStorage>();
        Notifier::setSink(&m_sink);
        // Zy's folders as another program or a loose umask left them.
        for (const QString &folder : folders()) {
            QVERIFY(QDir().mkpath(folder));
            // Set outright, because the modes given at creation are cut down by the umask of
            // whoever runs the tests.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
            // An ordinary file in each folder, readable and writable by all. It shows that
            // prepare() tightens files as well as folders, and that the sweep leaves it in place.
            const QString file = folder + QStringLiteral("/some.json");
            QFile(file).open(QIODevice::WriteOnly);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        }
    }
    void cleanup()
    {
        // The handlers are static and would outlive the test, so they are emptied before the
        // storage goes.
        Storage::setWriteFailureHandler({});
        Storage::setReadProblemHandler({});
        Notifier::setSink(nullptr);
        // The sink is a member shared by all the tests in this object; emptied here, it lets each
        // one count its notices from zero.
        m_sink.posted.clear();
        m_storage.reset();
    }

    void everyFolderOfZyIsMadePrivate();
    void temporaryCopiesOfAKilledSaveAreRemoved();
    void aFolderThatIsALinkIsNotSwept();
    void firstFailedSaveOfEachFileIsNotified();
    void theCauseIsNamedFromTheSystemError_data();
    void theCauseIsNamedFromTheSystemError();
    void aFileZyCouldNotUseIsNotifiedOnce();
    void nothingWhileStorageIsDisabled();

private:
    // Asked anew at each call, since m_storage is replaced for every test.
    QStringList folders() const { return { m_storage->configFolder(), m_storage->supportFolder() }; }

    std::unique_ptr<ScopedStorage> m_storage;
    FakeNotificationSink m_sink;
};

void TestDataSafety::everyFolderOfZyIsMadePrivate()
{
    // Makes sure the settings folder is the test's own before prepare() changes modes in it.
    QCOMPARE(UserDefaults::folder(), m_storage->configFolder());
    DataSafety::prepare();
    for (const QString &folder : folders()) {
        // 0700 for a folder and 0600 for a file: the owner keeps access, group and others lose it.
        // The owner needs the execute bit on a folder to reach what is inside.
        QCOMPARE(ScopedStorage::mode(folder), 0700);
        QCOMPARE(ScopedStorage::mode(folder + QStringLiteral("/some.json")), 0600);
    }
}

void TestDataSafety::temporaryCopiesOfAKilledSaveAreRemoved()
{
    // What a save cut short between writing its copy and renaming it leaves beside the file.
    const QStringList places = { m_storage->supportFolder() + QStringLiteral("/.jar.json.saving-Xy12Ab"),
        m_storage->configFolder() + QStringLiteral("/.settings.json.saving-0aZ9bQ") };
    // Each file closes at the end of its round, so the whole copy is on disk before the sweep. Its
    // content is no valid JSON, as a half-written one would be.
    for (const QString &path : places) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100000, '['));
    }
    // The user's own files of a like name, and copies of files that are not Zy's, stay.
    const QStringList kept = { m_storage->supportFolder() + QStringLiteral("/.my notes.saving-draft1"),
        m_storage->supportFolder() + QStringLiteral("/.some.json.saving-Xy12Ab"),
        m_storage->configFolder() + QStringLiteral("/.jar.json.saving-Xy12Ab") };
    // Each of these misses one condition: the first two are not copies of a file Zy keeps, and the
    // third has a proper name but lies in the config folder, while jar.json belongs in the support
    // folder.
    for (const QString &path : kept) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    DataSafety::prepare();
    for (const QString &path : places)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString &path : kept)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    for (const QString &folder : folders())
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/some.json")));
}

void TestDataSafety::aFolderThatIsALinkIsNotSwept()
{
    // The config folder is a link to a folder of the user's: what is there is not Zy's to sweep.
    const QString elsewhere = m_storage->root() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // The same name is swept from a real config folder in the test above, so here the link alone
    // can be what saves it.
    const QString copy = elsewhere + QStringLiteral("/.settings.json.saving-0aZ9bQ");
    QFile file(copy);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The folder has to go first: a link cannot be made where something already has the name.
    QVERIFY(QDir(m_storage->configFolder()).removeRecursively());
    QVERIFY(QFile::link(elsewhere, m_storage->configFolder()));
    DataSafety::prepare();
    QVERIFY(QFileInfo::exists(copy));
}

void TestDataSafety::firstFailedSaveOfEachFileIsNotified()
{
    DataSafety::prepare();
    // prepare() has run while the folder was still there. Now a plain file takes its name, so a
    // path below it fails with ENOTDIR. Unlike a mode without write permission, this stops root
    // too.
    QVERIFY(QDir(m_storage->supportFolder()).removeRecursively());
    QFile blocker(m_storage->supportFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    StoreFile history(QStringLiteral("history.json"));
    QVERIFY(!history.save(QJsonObject()));
    // The second refused save of the same file adds no notice: the count stays at 1.
    QVERIFY(!history.save(QJsonObject()));
    QCOMPARE(m_sink.posted.size(), 1);
    QCOMPARE(m_sink.posted.first().title, QStringLiteral("ZU! could not save history.json"));
    // Not a full disk: the notice does not ask for disk space.
    QVERIFY(m_sink.posted.first().body.startsWith(qt_error_string(ENOTDIR) + QLatin1Char('.')));
    QVERIFY(m_sink.posted.first().body.contains(QStringLiteral("Make sure ZU! can write its files before you quit")));
    QVERIFY(!m_sink.posted.first().body.contains(QStringLiteral("disk space")));

    // Notices are counted for each file name, so another file in the same broken folder gets one
    // of its own.
    QVERIFY(!StoreFile(QStringLiteral("jar.json")).save(QJsonObject()));
    QCOMPARE(m_sink.posted.size(), 2);
    QCOMPARE(m_sink.posted.last().title, QStringLiteral("ZU! could not save jar.json"));
}

void TestDataSafety::theCauseIsNamedFromTheSystemError_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QString>("line"); // what a script's action answers
    QTest::addColumn<QString>("notice"); // how the notification begins
    QTest::addColumn<QString>("advice"); // what it asks of the user

    QTest::newRow("a full disk") << QStringLiteral("jar.json") << ENOSPC
                                 << QStringLiteral("ZU! could not save the jar: no space left on the disk.")
                                 << QStringLiteral("No space left on the disk. ")
                                 << QStringLiteral("Free some disk space before you quit ZU!");
    // A used-up quota reads just like a full disk, since the user's way out is the same.
    QTest::newRow("a full quota") << QStringLiteral("history.json") << EDQUOT
                                  << QStringLiteral("ZU! could not save the history: no space left on the disk.")
                                  << QStringLiteral("No space left on the disk. ")
                                  << QStringLiteral("Free some disk space before you quit ZU!");
    QTest::newRow("a read-only disk") << QStringLiteral("plan.json") << EROFS
                                      << QStringLiteral("ZU! could not save the plan: the disk is read-only.")
                                      << QStringLiteral("The disk is read-only. ")
                                      << QStringLiteral("Make the disk writable again before you quit ZU!");
    QTest::newRow("an I/O error") << QStringLiteral("settings.json") << EIO
                                  << QStringLiteral(
                                         "ZU! could not save the settings: the disk reported an input/output error.")
                                  << QStringLiteral("The disk reported an input/output error. ")
                                  << QStringLiteral("Check the disk before you quit ZU!");
    QTest::newRow("no permission") << QStringLiteral("jar.json") << EACCES
                                   << QStringLiteral("ZU! could not save the jar: ZU! is not allowed to write there.")
                                   << QStringLiteral("ZU! is not allowed to write there. ")
                                   << QStringLiteral(
                                          "Give ZU! back the right to write in its folders before you quit ZU!");
    // EFBIG stands here for the size limit on a store, so the advice is about its content and not
    // about the disk.
    QTest::newRow("a store past what Zy keeps in one file")
        << QStringLiteral("jar.json") << EFBIG
        << QStringLiteral("ZU! could not save the jar: it would be larger than the 4 MB ZU! keeps in one file.")
        << QStringLiteral("It would be larger than the 4 MB ZU! keeps in one file. ")
        << QStringLiteral("Take out what you no longer need (old thoughts in the jar, for one) before you quit ZU!");
    // An error with no wording of its own falls back on the system's text: in lower case after the
    // colon of the one-line answer, but with its capital where it begins the notice.
    QTest::newRow("anything else, in the system's words")
        << QStringLiteral("buddies.json") << ENOTDIR
        << QStringLiteral("ZU! could not save the remembered buddies: ") + qt_error_string(ENOTDIR).toLower()
            + QLatin1Char('.')
        << qt_error_string(ENOTDIR) + QStringLiteral(". ") << QStringLiteral("Make sure ZU! can write its files");
}

void TestDataSafety::theCauseIsNamedFromTheSystemError()
{
    QFETCH(QString, fileName);
    QFETCH(int, systemError);
    QFETCH(QString, line);
    QFETCH(QString, notice);
    QFETCH(QString, advice);
    const QString error = qt_error_string(systemError);
    // The file name picks the words for what was lost, as "the jar" for jar.json; the notice body
    // below is made without it.
    QCOMPARE(DataSafety::saveFailure(fileName, systemError, error), line);
    const QString body = DataSafety::noticeBody(systemError, error);
    QVERIFY2(body.startsWith(notice), qPrintable(body));
    QVERIFY2(body.contains(advice), qPrintable(body));
    // Holds both ways: the two errors about space must speak of disk space, and no other row may.
    QCOMPARE(body.contains(QStringLiteral("disk space")), systemError == ENOSPC || systemError == EDQUOT);
}

void TestDataSafety::aFileZyCouldNotUseIsNotifiedOnce()
{
    DataSafety::prepare();
    // One file that is not what Zy keeps there, one the disk fails to read (this process's own
    // memory, whose first page is never mapped: reading it fails with EIO).
    m_storage->write(JarStore::fileName, "not JSON");
    const QString settings = m_storage->configFolder() + QLatin1Char('/') + UserDefaults::standardFileName;
    // init() makes no settings.json, so the name is free for the link.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), settings));

    // Reading happens on construction, so making the store is enough to find the bad file and post
    // the first notice.
    JarStore jar;
    QCOMPARE(m_sink.posted.size(), 1);
    // The name of the kept copy is made up at run time, so it is looked up in the folder and then
    // expected in the text.
    const QStringList aside = m_storage->setAside(JarStore::fileName);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(m_sink.posted.last().title, QStringLiteral("ZU! set aside jar.json"));
    QCOMPARE(m_sink.posted.last().body,
        QStringLiteral("ZU! could not use it and starts the jar afresh. The file is kept as “") + aside.first()
            + QStringLiteral("” in ") + m_storage->supportFolder() + QLatin1Char('.'));

    // A file that cannot be read is treated differently from one with bad content: it is neither
    // moved aside nor overwritten, so a passing disk fault costs no settings.
    UserDefaults defaults(settings);
    QCOMPARE(m_sink.posted.size(), 2);
    QCOMPARE(m_sink.posted.last().title, QStringLiteral("ZU! could not read settings.json"));
    QCOMPARE(m_sink.posted.last().body,
        QStringLiteral("The disk reported an input/output error. ZU! leaves the file as it is and saves nothing into "
                       "it until it starts again: what changes in the settings meanwhile is lost when ZU! quits. "
                       "Check the disk, then start ZU! again."));
    // Its refused saves tell nothing more; the jar, written again, neither.
    defaults.setBool(QStringLiteral("hasOnboarded"), true);
    // The jar can be saved again, as its bad file is out of the way, and the save brings no
    // further notice: the count stays at 2.
    jar.add(QStringLiteral("milk"));
    QCOMPARE(m_sink.posted.size(), 2);
}

void TestDataSafety::nothingWhileStorageIsDisabled()
{
    // Has to come before prepare(), which must then leave the 0777 that init() set on both
    // folders.
    Storage::setDisabled(true);
    DataSafety::prepare();
    for (const QString &folder : folders())
        QCOMPARE(ScopedStorage::mode(folder), 0777);
}

QTEST_GUILESS_MAIN(TestDataSafety)
#include "TestDataSafety.moc"
