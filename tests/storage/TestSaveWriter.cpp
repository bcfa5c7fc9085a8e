// The writer thread under a slow disk (storage/SlowDisk.h): the main thread goes on while the
// disk takes its time, a file's waiting save gives way to a newer one, answers and failures come
// back to the main thread, and the quit waits for the disk only so long.

#include "TestSupport.h"

#include "storage/JarStore.h"
#include "storage/SlowDisk.h"
#include "storage/UserDefaults.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

// A support folder of the test's own, with a writer over a slow disk installed for it.
struct WriterRig
{
    WriterRig()
    {
        Storage::setWriter(&writer);
        Storage::setWriteFailureHandler([this](const QString &fileName, const QString &, int systemError) {
            told << fileName + QLatin1Char(':') + QString::number(systemError);
            toldOnMainThread = toldOnMainThread && QThread::currentThread() == qApp->thread();
        });
    }
    ~WriterRig()
    {
        // Nothing may still be writing when the folder goes.
        disk->release();
        writer.finish(60000);
        Storage::setWriteFailureHandler({});
    }

    QString path(const QString &name) const { return storage.path(name); }

    ScopedStorage storage;
    std::shared_ptr<SlowDisk> disk = SlowDisk::make();
    SaveWriter writer { SlowDisk::writer(disk) };
    QStringList told;
    bool toldOnMainThread = true;
};

QJsonValue value(const QString &word)
{
    return QJsonArray { word };
}

QByteArray bytes(const QString &word)
{
    return Storage::encode(value(word)).value();
}

} // namespace

class TestSaveWriter : public QObject
{
    Q_OBJECT

private slots:
    void theMainThreadGoesOnWhileTheDiskIsSlow();
    void aNewerSaveReplacesAWaitingOne_data();
    void aNewerSaveReplacesAWaitingOne();
    void filesAreWrittenInTheOrderHandedOver_data();
    void filesAreWrittenInTheOrderHandedOver();
    void aFailureIsToldOnceOnTheMainThread();
    void theUnsavedMarkClearsOnlyWithTheNewestSave_data();
    void theUnsavedMarkClearsOnlyWithTheNewestSave();
    void theSettingsGoThroughTheWriterToo();
    void aReadFindsWhatIsWaiting_data();
    void aReadFindsWhatIsWaiting();
    void aRemovalTellsTheSaveItReplaced();
    void theQuitWaitsForTheDiskOnlySoLong_data();
    void theQuitWaitsForTheDiskOnlySoLong();
    void whatTheQuitGaveUpOnNeverLandsLater();
    void aFileInPlaceIsSavedWhileItsFolderIsFlushed();
    void noWriteBeginsPastTheQuitsBound();
    void nothingHandedOverAfterTheLastSavesIsWritten();
};

void TestSaveWriter::theMainThreadGoesOnWhileTheDiskIsSlow()
{
    WriterRig rig;
    // Each flush takes a while, and the first one does not end until the test says so.
    rig.disk->setFlushTime(300ms);
    rig.disk->hold();
    JarStore jar;
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(10);

    // Five thoughts, each a save of the jar: none waits for the disk, and the timer keeps
    // firing while the disk has them. The first is on the disk as the others come.
    jar.add(QStringLiteral("thought 0"));
    QTRY_COMPARE(rig.disk->started(), 1);
    for (int i = 1; i < 5; ++i)
        jar.add(QStringLiteral("thought ") + QString::number(i));
    QCOMPARE(jar.items().size(), 5);
    QTRY_VERIFY(ticks >= 50);
    QCOMPARE(rig.disk->started(), 1);
    QCOMPARE(rig.disk->written(), QStringList());
    QVERIFY(!jar.saveIfNeeded());

    rig.disk->release();
    QTRY_VERIFY_WITH_TIMEOUT(rig.writer.idle(), 20000);
    QVERIFY(jar.saveIfNeeded());
    QCOMPARE(rig.disk->started(), 2);
    QCOMPARE(JarStore().items().size(), 5);
}

void TestSaveWriter::aNewerSaveReplacesAWaitingOne_data()
{
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("writes");

    QTest::newRow("one") << 1 << 1;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("ten while the first is on the disk") << 10 << 2;
}

void TestSaveWriter::aNewerSaveReplacesAWaitingOne()
{
    QFETCH(int, saves);
    QFETCH(int, writes);
    WriterRig rig;
    rig.disk->hold();
    const QString path = rig.path(QStringLiteral("jar.json"));

    QStringList answered;
    const auto save = [&](int n) {
        const QString word = QStringLiteral("save ") + QString::number(n);
        QVERIFY(!Storage::save(path, bytes(word), [&answered, word](bool written) {
            answered << word + (written ? QString() : QStringLiteral(" replaced"));
        }));
    };
    save(1);
    QTRY_COMPARE(rig.disk->started(), 1);
    for (int n = 2; n <= saves; ++n)
        save(n);
    rig.disk->release();
    QTRY_VERIFY(rig.writer.idle());

    QCOMPARE(rig.disk->written().size(), writes);
    QCOMPARE(rig.storage.read(QStringLiteral("jar.json")), bytes(QStringLiteral("save ") + QString::number(saves)));
    // A save replaced while it waited is answered at once as not written, and told as no
    // failure; the first and the last are written.
    QStringList expected;
    for (int n = 2; n < saves; ++n)
        expected << QStringLiteral("save ") + QString::number(n) + QStringLiteral(" replaced");
    expected << QStringLiteral("save 1");
    if (saves > 1)
        expected << QStringLiteral("save ") + QString::number(saves);
    QCOMPARE(answered, expected);
    QVERIFY(rig.told.isEmpty());
}

void TestSaveWriter::filesAreWrittenInTheOrderHandedOver_data()
{
    QTest::addColumn<QStringList>("saves"); // "file=contents", the first on the disk while the rest come
    QTest::addColumn<QStringList>("written");

    const auto list = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    QTest::newRow("three files") << list("a=1 b=1 c=1") << list("a=1 b=1 c=1");
    QTest::newRow("the file on the disk, again") << list("a=1 b=1 a=2") << list("a=1 b=1 a=2");
    QTest::newRow("a waiting file, again") << list("a=1 b=1 c=1 b=2") << list("a=1 b=2 c=1");
    QTest::newRow("both") << list("a=1 b=1 a=2 b=3 a=3") << list("a=1 b=3 a=3");
}

void TestSaveWriter::filesAreWrittenInTheOrderHandedOver()
{
    QFETCH(QStringList, saves);
    QFETCH(QStringList, written);
    WriterRig rig;
    rig.disk->hold();

    for (const QString &save : std::as_const(saves)) {
        const QString name = save.section(QLatin1Char('='), 0, 0);
        Storage::save(rig.path(name), save.section(QLatin1Char('='), 1).toUtf8());
        if (rig.disk->started() == 0)
            QTRY_COMPARE(rig.disk->started(), 1);
    }
    rig.disk->release();
    QTRY_VERIFY(rig.writer.idle());
    QCOMPARE(rig.disk->written(), written);
    // What each file holds in the end is its last save.
    for (const QString &save : std::as_const(saves)) {
        const QString name = save.section(QLatin1Char('='), 0, 0);
        QCOMPARE(QString::fromUtf8(rig.storage.read(name)),
            saves.filter(QRegularExpression(QLatin1Char('^') + name + QLatin1Char('='))).last().section(u'=', 1));
    }
}

void TestSaveWriter::aFailureIsToldOnceOnTheMainThread()
{
    WriterRig rig;
    rig.disk->setFailure(ENOSPC);
    JarStore jar;
    const quint64 before = Storage::writeCount();
    jar.add(QStringLiteral("one"));
    jar.add(QStringLiteral("two"));
    QTRY_VERIFY(rig.writer.idle());
    // Tried again, failing again: still told once.
    QVERIFY(!jar.saveIfNeeded());
    QTRY_VERIFY(rig.writer.idle());
    QVERIFY(!jar.saveIfNeeded());
    QTRY_VERIFY(rig.writer.idle());

    QCOMPARE(rig.told, QStringList { QStringLiteral("jar.json:") + QString::number(ENOSPC) });
    QVERIFY(rig.toldOnMainThread);
    const auto failure = Storage::failureSince(before);
    QVERIFY(failure);
    QCOMPARE(failure->systemError, ENOSPC);
    QVERIFY(!rig.storage.exists(QStringLiteral("jar.json")));

    // Once the disk has room the next save clears the mark.
    rig.disk->setFailure(0);
    QVERIFY(!jar.saveIfNeeded());
    QTRY_VERIFY(rig.writer.idle());
    QVERIFY(jar.saveIfNeeded());
    QCOMPARE(JarStore().items().size(), 2);
}

void TestSaveWriter::theUnsavedMarkClearsOnlyWithTheNewestSave_data()
{
    // Steps: "change"; "save <word>" hands the value over; "write" lets one write through and
    // waits for its answer; "fail" makes the writes after it fail, "mend" lets them succeed
    // again; "unsaved" and "saved" check the mark.
    QTest::addColumn<QStringList>("steps");

    const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QStringLiteral(", ")); };
    QTest::newRow("written") << steps("change, save a, unsaved, write, saved");
    QTest::newRow("a change after the save was handed over")
        << steps("change, save a, change, write, unsaved, save b, write, saved");
    QTest::newRow("a newer save behind the one on the disk")
        << steps("change, save a, change, save b, write, unsaved, write, saved");
    QTest::newRow("the newer save failed") << steps("change, save a, change, save b, write, fail, write, unsaved");
    QTest::newRow("an older save failed, the newer one is written")
        << steps("change, save a, change, save b, fail, write, unsaved, mend, write, saved");
    QTest::newRow("failed, then saved again")
        << steps("change, save a, fail, write, unsaved, mend, save a, write, saved");
}

void TestSaveWriter::theUnsavedMarkClearsOnlyWithTheNewestSave()
{
    QFETCH(QStringList, steps);
    WriterRig rig;
    rig.disk->hold();
    StoreFile file(QStringLiteral("jar.json"));
    int let = 0;
    for (const QString &step : std::as_const(steps)) {
        if (step == u"change") {
            file.markUnsaved();
        } else if (step.startsWith(u"save ")) {
            // A save handed over while the disk is free goes onto it at once.
            const bool diskFree = rig.disk->started() == let;
            QVERIFY(!file.save(value(step.mid(5))));
            if (diskFree)
                QTRY_COMPARE(rig.disk->started(), let + 1);
        } else if (step == u"write") {
            rig.disk->let();
            ++let;
            // The answer has crossed to the main thread.
            QTRY_COMPARE(rig.writer.answered(), quint64(let));
            QCOMPARE(rig.disk->written().size(), let);
        } else if (step == u"fail") {
            rig.disk->setFailure(EIO);
        } else if (step == u"mend") {
            rig.disk->setFailure(0);
        } else {
            QCOMPARE(file.unsaved() ? QStringLiteral("unsaved") : QStringLiteral("saved"), step);
        }
    }
}

void TestSaveWriter::theSettingsGoThroughTheWriterToo()
{
    WriterRig rig;
    rig.disk->hold();
    const QString path = rig.storage.configFolder() + QStringLiteral("/settings.json");
    UserDefaults defaults(path);
    defaults.setInteger(QStringLiteral("minutes"), 25);
    QTRY_COMPARE(rig.disk->started(), 1);
    defaults.setInteger(QStringLiteral("minutes"), 30);
    QVERIFY(defaults.hasUnsavedChanges());
    // Read while the disk holds both saves: the newest value.
    QCOMPARE(UserDefaults(path).integer(QStringLiteral("minutes")).value, 30);

    // The older save on the disk leaves the newer change unsaved.
    rig.disk->let();
    QTRY_COMPARE(rig.writer.answered(), quint64(1));
    QVERIFY(defaults.hasUnsavedChanges());
    rig.disk->release();
    QTRY_VERIFY(rig.writer.idle());
    QVERIFY(!defaults.hasUnsavedChanges());
    Storage::setWriter(nullptr);
    QCOMPARE(UserDefaults(path).integer(QStringLiteral("minutes")).value, 30);
}

void TestSaveWriter::aReadFindsWhatIsWaiting_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("onTheDisk"); // the save is being written, not waiting

    QTest::newRow("a save waiting") << false << false;
    QTest::newRow("a save being written") << false << true;
    QTest::newRow("a removal waiting") << true << false;
}

void TestSaveWriter::aReadFindsWhatIsWaiting()
{
    QFETCH(bool, removed);
    QFETCH(bool, onTheDisk);
    WriterRig rig;
    const QString name = QStringLiteral("jar.json");
    rig.storage.write(name, bytes(QStringLiteral("old")));
    rig.disk->hold();
    if (!onTheDisk) {
        // Another file holds the disk, so the jar's save waits behind it.
        Storage::save(rig.path(QStringLiteral("plan.json")), "{}");
        QTRY_COMPARE(rig.disk->started(), 1);
    }
    Storage::save(rig.path(name), bytes(QStringLiteral("new")));
    if (onTheDisk)
        QTRY_COMPARE(rig.disk->started(), 1);
    if (removed)
        Storage::deleteFile(name);

    QByteArray read;
    if (removed) {
        QCOMPARE(Storage::readFile(rig.path(name), &read), Storage::ReadStatus::missing);
    } else {
        QCOMPARE(Storage::readFile(rig.path(name), &read), Storage::ReadStatus::read);
        QCOMPARE(read, bytes(QStringLiteral("new")));
    }
    QCOMPARE(rig.storage.read(name), bytes(QStringLiteral("old")));

    rig.disk->release();
    QTRY_VERIFY(rig.writer.idle());
    QCOMPARE(rig.storage.exists(name), !removed);
    if (!removed)
        QCOMPARE(rig.storage.read(name), bytes(QStringLiteral("new")));
}

void TestSaveWriter::aRemovalTellsTheSaveItReplaced()
{
    WriterRig rig;
    rig.disk->hold();
    // Another file holds the disk, so the jar's save waits behind it.
    Storage::save(rig.path(QStringLiteral("plan.json")), "{}");
    QTRY_COMPARE(rig.disk->started(), 1);
    StoreFile file(QStringLiteral("jar.json"));
    file.markUnsaved();
    QVERIFY(!file.save(value(QStringLiteral("kept"))));
    QVERIFY(!file.saveIfNeeded([] { return value(QStringLiteral("kept")); }));
    QCOMPARE(rig.disk->started(), 1);

    // The removal takes the waiting save's place: the store is told so, and with its value still
    // unsaved the next look hands it over again, after the removal.
    Storage::deleteFile(QStringLiteral("jar.json"));
    QVERIFY(file.unsaved());
    QVERIFY(!file.saveIfNeeded([] { return value(QStringLiteral("kept")); }));
    rig.disk->release();
    QTRY_VERIFY(rig.writer.idle());
    QVERIFY(rig.told.isEmpty());
    QVERIFY(!file.unsaved());
    QCOMPARE(rig.storage.read(QStringLiteral("jar.json")), bytes(QStringLiteral("kept")));
}

void TestSaveWriter::theQuitWaitsForTheDiskOnlySoLong_data()
{
    QTest::addColumn<bool>("stuck");
    QTest::addColumn<int>("boundMs"); // the quit's bound, smaller than the program's in the test

    QTest::newRow("a slow disk") << false << 30000;
    QTest::newRow("a disk stuck beyond the bound") << true << 400;
}

void TestSaveWriter::theQuitWaitsForTheDiskOnlySoLong()
{
    QFETCH(bool, stuck);
    QFETCH(int, boundMs);
    ScopedStorage storage;
    auto disk = SlowDisk::make();
    disk->setFlushTime(100ms);
    if (stuck)
        disk->hold();
    auto writer = std::make_unique<SaveWriter>(SlowDisk::writer(disk));
    Storage::setWriter(writer.get());
    JarStore jar;
    jar.add(QStringLiteral("last words"));
    jar.add(QStringLiteral("more"));

    if (stuck) {
        // On the disk before the quit: a save the quit's deadline finds still waiting never
        // starts at all.
        QTRY_VERIFY(disk->started() > 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not saved: jar.json$")));
    }
    QElapsedTimer took;
    took.start();
    QCOMPARE(writer->finish(boundMs), !stuck);
    const qint64 elapsed = took.elapsed();
    if (stuck) {
        // It waited out its bound, and no more: the disk holds the write until the test lets it
        // go below, so a quit that waited for the disk would never have come back.
        QVERIFY2(elapsed >= boundMs - 50, qPrintable(QString::number(elapsed)));
    } else {
        QCOMPARE(JarStore().items().size(), 2);
        QVERIFY(jar.saveIfNeeded());
    }
    // A writer left stuck is not waited for again: the disk still holds its write, so a wait
    // would never end.
    writer.reset();
    QCOMPARE(Storage::writer(), nullptr);
    // The write it left ends without touching the folder, which goes with the test.
    if (stuck) {
        disk->setFailure(EIO);
        disk->release();
        QTRY_COMPARE(disk->written().size(), 1);
    }
}

void TestSaveWriter::whatTheQuitGaveUpOnNeverLandsLater()
{
    // The log names a file as not saved: it stays so even when the disk lets the write go on
    // after the quit gave up on it.
    ScopedStorage storage;
    storage.write(QStringLiteral("jar.json"), bytes(QStringLiteral("before")));
    auto disk = SlowDisk::make();
    disk->hold();
    auto writer = std::make_unique<SaveWriter>(SlowDisk::writer(disk));
    Storage::setWriter(writer.get());
    Storage::save(storage.path(QStringLiteral("jar.json")), bytes(QStringLiteral("late")));
    QTRY_COMPARE(disk->started(), 1);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not saved: jar.json$")));
    QVERIFY(!writer->finish(200));
    disk->release();
    writer.reset();
    // The write under way ends without touching the file, and leaves no temporary copy.
    QTRY_COMPARE(disk->written().size(), 1);
    QCOMPARE(storage.read(QStringLiteral("jar.json")), bytes(QStringLiteral("before")));
    QCOMPARE(QDir(storage.supportFolder()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("jar.json") });
}

void TestSaveWriter::aFileInPlaceIsSavedWhileItsFolderIsFlushed()
{
    // The file has taken its place and only the folder's flush keeps the disk busy past the
    // quit's bound: nothing is lost, so the quit does not say so and lets the lock go.
    ScopedStorage storage;
    struct Flush
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool placed = false;
        bool done = false;
    };
    auto flush = std::make_shared<Flush>();
    auto writer = std::make_unique<SaveWriter>([flush](const QString &path, const QByteArray &bytes) {
        const SaveWriter::Outcome outcome = SaveWriter::writeFile(path, bytes);
        // As if the folder's flush took long after the rename.
        std::unique_lock lock(flush->mutex);
        flush->placed = true;
        flush->changed.notify_all();
        flush->changed.wait_for(lock, std::chrono::minutes(1), [&] { return flush->done; });
        return outcome;
    });
    Storage::setWriter(writer.get());
    Storage::save(storage.path(QStringLiteral("jar.json")), bytes(QStringLiteral("kept")));
    {
        std::unique_lock lock(flush->mutex);
        QVERIFY(flush->changed.wait_for(lock, std::chrono::minutes(1), [&] { return flush->placed; }));
    }
    QTest::failOnWarning(QRegularExpression(QStringLiteral("not saved")));
    QVERIFY(writer->finish(200));
    QCOMPARE(storage.read(QStringLiteral("jar.json")), bytes(QStringLiteral("kept")));
    {
        const std::lock_guard lock(flush->mutex);
        flush->done = true;
    }
    flush->changed.notify_all();
    writer.reset();
}

void TestSaveWriter::noWriteBeginsPastTheQuitsBound()
{
    // A save waiting behind one the disk holds when the quit gives up never starts: its flush
    // would hold the process's end past the bound, whenever the disk lets the first one go. Nor
    // does the first one take another step on the disk (here, making its folder).
    ScopedStorage storage;
    auto disk = SlowDisk::make();
    disk->hold();
    auto writer = std::make_unique<SaveWriter>(SlowDisk::writer(disk));
    const QString folder = storage.path(QStringLiteral("later"));
    std::optional<SaveWriter::Outcome> first;
    writer->write(folder + QStringLiteral("/jar.json"), bytes(QStringLiteral("first")),
        [&first](const SaveWriter::Outcome &outcome) { first = outcome; });
    QTRY_COMPARE(disk->started(), 1);
    std::optional<SaveWriter::Outcome> second;
    writer->write(storage.path(QStringLiteral("settings.json")), bytes(QStringLiteral("second")),
        [&second](const SaveWriter::Outcome &outcome) { second = outcome; });

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not saved: jar.json, settings.json$")));
    QVERIFY(!writer->finish(200));
    disk->release();
    QTRY_VERIFY_WITH_TIMEOUT(second.has_value(), 30000);
    QVERIFY(first.has_value());
    QCOMPARE(first->systemError, ECANCELED);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!second->written);
    QCOMPARE(second->systemError, ECANCELED);
    QCOMPARE(disk->started(), 1);
    writer.reset();
}

void TestSaveWriter::nothingHandedOverAfterTheLastSavesIsWritten()
{
    // The quit's last saves are done well within the bound; what comes after them (the model's
    // timer still ran while the quit waited for the bus) must not reach the disk: it could land
    // after the lock was let go, or be cut off by the process's end.
    ScopedStorage storage;
    auto writer = std::make_unique<SaveWriter>();
    Storage::setWriter(writer.get());
    std::optional<SaveWriter::Outcome> last;
    writer->write(storage.path(QStringLiteral("jar.json")), bytes(QStringLiteral("last")),
        [&last](const SaveWriter::Outcome &outcome) { last = outcome; });
    QVERIFY(writer->finish(60000));
    QVERIFY(last && last->written);

    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("not saved, handed over after the last saves: history.json$")));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("not saved, handed over after the last saves: jar.json$")));
    std::optional<SaveWriter::Outcome> later;
    writer->write(storage.path(QStringLiteral("history.json")), bytes(QStringLiteral("later")),
        [&later](const SaveWriter::Outcome &outcome) { later = outcome; });
    std::optional<SaveWriter::Outcome> removal;
    writer->remove(storage.path(QStringLiteral("jar.json")),
        [&removal](const SaveWriter::Outcome &outcome) { removal = outcome; });
    QVERIFY(writer->idle());
    QTRY_VERIFY(later.has_value() && removal.has_value());
    QVERIFY(!later->written);
    QCOMPARE(later->systemError, ECANCELED);
    QVERIFY(!removal->written);
    writer.reset();
    QVERIFY(!QFileInfo::exists(storage.path(QStringLiteral("history.json"))));
    QCOMPARE(storage.read(QStringLiteral("jar.json")), bytes(QStringLiteral("last")));
    Storage::setWriter(nullptr);
}

QTEST_GUILESS_MAIN(TestSaveWriter)
#include "TestSaveWriter.moc"
