/*
 * Tests the store that keeps paired buddies, with their keys and last known places, in a JSON
 * file. Most tests change a BuddyTrustStore and then look at the file's bytes, mode or folder, or
 * write bytes first and look at what a new store makes of them. Qt Test calls init() and cleanup()
 * around each test function and each data row, so a test starts with its own temporary storage, a
 * clock at a fixed time and a umask of 0. The last tests go down to system calls to show how a
 * save reaches the disk and what remains when it fails.
 */
#include "buddies/BuddyTrustStore.h"

#include "TestSupport.h"
#include "storage/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class TestBuddyTrustStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these two slots by name and runs them around the tests; a private slot ending
    // in _data supplies the rows for the test it is named after.
    void init();
    void cleanup();

    void roundTripKeepsEverythingPrivate();
    void startsEmptyAndWritesOnlyOnChange();
    void rememberReplacesAndMovesToTheEnd();
    void handEditedDuplicates();
    void roomPlaceIsKeptWithTheBuddy();
    void unusableFileIsKeptAside_data();
    void unusableFileIsKeptAside();
    void placeThatCannotBeReadIsDropped_data();
    void placeThatCannotBeReadIsDropped();
    void memoryOnlyAndDisabledStoresTouchNoFile();
    void theFileIsOnlyEverWrittenWhole();
    void aFailedSaveLeavesTheFileAsItWas_data();
    void aFailedSaveLeavesTheFileAsItWas();

private:
    std::unique_ptr<ScopedStorage> m_storage;
    // The 640 milliseconds are there to be lost: the file holds whole seconds, and a time ending
    // in .000 would not show whether the fraction is cut.
    ManualClock m_clock { QDateTime(QDate(2026, 12, 15), QTime(8, 30, 12, 640), Qt::UTC) };
    // The process's own mask, held between init() and cleanup(), because umask() can only be read
    // by setting it.
    mode_t m_umask = 0;
};

namespace {

const QString fileName = QStringLiteral("buddies.json");

// Gives 32 equal bytes, so a key in a failed comparison can be told by its letter. In base64 that
// is 44 characters, the last one a "=" of padding.
QByteArray keyOf(char fill)
{
    return QByteArray(32, fill);
}

// Keeps the store's order and its duplicates, so one comparison checks which buddies are there,
// how often and in what order.
QStringList trustIds(const BuddyTrustStore &store)
{
    QStringList list;
    for (const TrustedBuddy &buddy : store.buddies())
        list << buddy.id;
    return list;
}

} // namespace

// With a mask of 0 nothing is taken off the mode a file is created with, so the checks for 0600
// and 0700 can't pass merely because the user's mask happens to be strict.
void TestBuddyTrustStore::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    // The file must end private whatever the creation mask says.
    m_umask = ::umask(0);
}

// Runs after a failed or skipped test too, so the changed mask does not leak into the next one.
void TestBuddyTrustStore::cleanup()
{
    ::umask(m_umask);
    m_storage.reset();
}

void TestBuddyTrustStore::roundTripKeepsEverythingPrivate()
{
    {
        // The inner scope ends this store before the file is examined and read by a second one.
        BuddyTrustStore store(fileName, m_clock);
        store.remember(QStringLiteral("A1"), QStringLiteral("Ana"), keyOf('a'));
        m_clock.advance(5);
        // Quotes and angle brackets in the name show that it is escaped for JSON and comes back as
        // the same text.
        store.remember(QStringLiteral("B2"), QStringLiteral("Bo \"the\" <b>"), keyOf('b'));
    }
    QCOMPARE(ScopedStorage::mode(m_storage->path(fileName)), 0600);
    QCOMPARE(ScopedStorage::mode(m_storage->supportFolder()), 0700);
    // Only the file itself is left: no temporary copy lies about.
    QCOMPARE(QDir(m_storage->supportFolder()).entryList(QDir::Files | QDir::Hidden), QStringList { fileName });

    const QJsonArray array = QJsonDocument::fromJson(m_storage->read(fileName)).array();
    QCOMPARE(array.size(), 2);
    const QJsonObject first = array.at(0).toObject();
    QCOMPARE(first.keys(), (QStringList { "added", "id", "key", "name" }));
    // The clock stood at 08:30:12.640. The fraction is cut, not rounded, since rounding would have
    // given 08:30:13.
    QCOMPARE(first.value("added").toString(), QStringLiteral("2026-12-15T08:30:12Z"));
    // 32 key bytes make 44 base64 characters with the padding; unpadded text would have 43.
    QCOMPARE(first.value("key").toString().size(), 44);
    // Pins the layout on disk: indented by four spaces, one member to a line, "added" first
    // because the members are sorted by name.
    QVERIFY(m_storage->read(fileName).contains("\n    {\n        \"added\""));

    BuddyTrustStore again(fileName, m_clock);
    QCOMPARE(trustIds(again), (QStringList { "A1", "B2" }));
    QCOMPARE(again.buddies().at(1).name, QStringLiteral("Bo \"the\" <b>"));
    QCOMPARE(again.buddies().at(1).key, keyOf('b'));
    // The time read back equals the written one without its 640 milliseconds, so a buddy's time is
    // the same before and after a restart only if it is cut in memory too.
    QCOMPARE(again.buddies().at(0).added, QDateTime(QDate(2026, 12, 15), QTime(8, 30, 12), Qt::UTC));
    QCOMPARE(again.key(QStringLiteral("B2")), std::optional<QByteArray>(keyOf('b')));
    QVERIFY(!again.key(QStringLiteral("C3")));

    // A file made loose by someone else is private again after the next change.
    QFile::setPermissions(m_storage->path(fileName), QFileDevice::Permissions(0x7777));
    // Forgetting an id that isn't there still saves, and that save is what takes the mode from
    // 0777 back to 0600.
    again.forget(QStringLiteral("nobody"));
    QCOMPARE(ScopedStorage::mode(m_storage->path(fileName)), 0600);
}

void TestBuddyTrustStore::startsEmptyAndWritesOnlyOnChange()
{
    // Constructing a store with no file present gives an empty list and must not create the file.
    BuddyTrustStore store(fileName, m_clock);
    QVERIFY(store.buddies().isEmpty());
    QVERIFY(!m_storage->exists(fileName));

    QSignalSpy changed(&store, &BuddyTrustStore::buddiesChanged);
    // Saving and announcing are separate: forget() writes the file even when no entry matches,
    // here an empty array, but buddiesChanged stays silent because the list is the same.
    store.forget(QStringLiteral("nobody"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(m_storage->exists(fileName));
    QCOMPARE(QJsonDocument::fromJson(m_storage->read(fileName)).array().size(), 0);
    QCOMPARE(ScopedStorage::mode(m_storage->path(fileName)), 0600);
}

void TestBuddyTrustStore::rememberReplacesAndMovesToTheEnd()
{
    BuddyTrustStore store(fileName, m_clock);
    store.remember(QStringLiteral("A1"), QStringLiteral("Ana"), keyOf('a'));
    store.remember(QStringLiteral("B2"), QStringLiteral("Bo"), keyOf('b'));
    store.remember(QStringLiteral("C3"), QStringLiteral("Cy"), keyOf('c'));
    m_clock.advance(60);

    QSignalSpy changed(&store, &BuddyTrustStore::buddiesChanged);
    // The entry is taken out and a new one appended, so A1 moves from first to last and takes on
    // the new name, key and time. Code listening to buddiesChanged sees the list once without A1.
    store.remember(QStringLiteral("A1"), QStringLiteral("Ana B"), keyOf('z'));
    // The removal and the append are two changes.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(trustIds(store), (QStringList { "B2", "C3", "A1" }));
    QCOMPARE(store.buddies().last().name, QStringLiteral("Ana B"));
    QCOMPARE(store.buddies().last().key, keyOf('z'));
    QCOMPARE(store.buddies().last().added, Json::wholeSeconds(m_clock.now()));

    store.forget(QStringLiteral("C3"));
    QCOMPARE(trustIds(store), (QStringList { "B2", "A1" }));
    // A second store reads the file while the first still lives, which shows that changes are
    // saved as they are made and not when the store is destroyed.
    QCOMPARE(trustIds(BuddyTrustStore(fileName, m_clock)), (QStringList { "B2", "A1" }));
}

// Equal ids can't come from remember(), which replaces, but a file edited by hand can hold them.
// Loading keeps them as they stand; lookups and changes then have to cope.
void TestBuddyTrustStore::handEditedDuplicates()
{
    const QByteArray a = keyOf('a').toBase64();
    const QByteArray b = keyOf('b').toBase64();
    // The first entry carries an unknown member and the second has its members in another order.
    // Neither makes the file unreadable.
    m_storage->write(fileName,
        "[{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"X\",\"key\":\"" + a + "\",\"name\":\"One\",\"extra\":1},"
        "{\"name\":\"Mid\",\"key\":\"" + a + "\",\"id\":\"M\",\"added\":\"2026-01-02T03:04:05Z\"},"
        "{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"X\",\"key\":\"" + b + "\",\"name\":\"Two\"}]");
    {
        BuddyTrustStore store(fileName, m_clock);
        QCOMPARE(trustIds(store), (QStringList { "X", "M", "X" }));
        // With two entries for X the lookup gives the first one's key, 'a', not 'b'.
        QCOMPARE(store.key(QStringLiteral("X")), std::optional<QByteArray>(keyOf('a')));
        // Both entries for X go, the ones before and after M. Were one left, a forgotten buddy
        // would still have a key in the store.
        store.forget(QStringLiteral("X"));
        QCOMPARE(trustIds(store), QStringList { "M" });
    }
    m_storage->write(fileName,
        "[{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"X\",\"key\":\"" + a + "\",\"name\":\"One\"},"
        "{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"X\",\"key\":\"" + b + "\",\"name\":\"Two\"}]");
    BuddyTrustStore store(fileName, m_clock);
    // Replacing also clears out both old entries, so the list shrinks from two to one.
    store.remember(QStringLiteral("X"), QStringLiteral("Three"), keyOf('c'));
    QCOMPARE(trustIds(store), QStringList { "X" });
    QCOMPARE(store.buddies().first().name, QStringLiteral("Three"));
}

void TestBuddyTrustStore::roomPlaceIsKeptWithTheBuddy()
{
    // A file from before places were kept reads as it is, and is written without one.
    const QByteArray key = keyOf('k').toBase64();
    m_storage->write(fileName,
        "[{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"A\",\"key\":\"" + key + "\",\"name\":\"Ana\"}]");
    BuddyTrustStore store(fileName, m_clock);
    QCOMPARE(trustIds(store), QStringList { "A" });
    // An entry without a place loads normally, and place() answers with nothing rather than an
    // empty RoomPlace.
    QCOMPARE(store.place(QStringLiteral("A")), std::nullopt);

    // Nothing the views show changes: the list is not announced as changed.
    QSignalSpy changed(&store, &BuddyTrustStore::buddiesChanged);
    // The quotes in the service name and the zone after "%" in the address must both survive the
    // trip through JSON.
    const RoomPlace place { QStringLiteral("Ana \"room\""), QStringLiteral("fe80::23:a%zy-b"), 40123 };
    store.rememberPlace(QStringLiteral("A"), place);
    QCOMPARE(changed.count(), 0);
    // The place is nested in the buddy's own object, and the file is already up to date when
    // rememberPlace() returns.
    const QJsonObject written = QJsonDocument::fromJson(m_storage->read(fileName)).array().at(0).toObject();
    QCOMPARE(written.keys(), (QStringList { "added", "id", "key", "name", "place" }));
    QCOMPARE(written.value("place").toObject().keys(), (QStringList { "address", "port", "service" }));
    QCOMPARE(BuddyTrustStore(fileName, m_clock).place(QStringLiteral("A")), std::optional<RoomPlace>(place));

    // The same place again changes nothing and writes nothing; an unknown id is not added.
    const QByteArray before = m_storage->read(fileName);
    // The added newline is a marker. The JSON means the same, but a save would write the file
    // afresh and lose it, so finding it afterwards proves that nothing was written.
    m_storage->write(fileName, before + "\n");
    store.rememberPlace(QStringLiteral("A"), place);
    store.rememberPlace(QStringLiteral("B"), place);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_storage->read(fileName), before + "\n");
    QCOMPARE(trustIds(store), QStringList { "A" });

    // A new pairing starts without a place.
    store.remember(QStringLiteral("A"), QStringLiteral("Ana"), keyOf('n'));
    QCOMPARE(store.place(QStringLiteral("A")), std::nullopt);
}

// Each row breaks one thing, so a failure names the rule that gave way. The rows starting with
// "[{" get a good entry put before them by the test.
void TestBuddyTrustStore::unusableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray key = keyOf('k').toBase64();
    // Builds a one-entry array in which just the time and the key text vary, for the rows about
    // those two values.
    const auto entry = [](const QByteArray &added, const QByteArray &keyText) {
        return "[{\"added\":\"" + added + "\",\"id\":\"A\",\"key\":\"" + keyText + "\",\"name\":\"Ana\"}]";
    };
    QTest::newRow("not json") << QByteArray("{{{");
    QTest::newRow("object, not array") << QByteArray("{}");
    QTest::newRow("no added") << QByteArray("[{\"id\":\"A\",\"key\":\"" + key + "\",\"name\":\"Ana\"}]");
    QTest::newRow("no name") << QByteArray("[{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"A\",\"key\":\"" + key + "\"}]");
    QTest::newRow("id a number") << QByteArray("[{\"added\":\"2026-01-02T03:04:05Z\",\"id\":7,\"key\":\"" + key + "\",\"name\":\"Ana\"}]");
    QTest::newRow("key not base64") << entry("2026-01-02T03:04:05Z", "not*base64!");
    // 43 characters leave out the final "=". The 32 bytes could still be worked out from them, but
    // the store insists on the padded form it writes itself.
    QTest::newRow("key unpadded") << entry("2026-01-02T03:04:05Z", key.left(43));
    // The time has to be in the written form too: whole seconds and a zone. The fraction here, and
    // the missing zone or time of day in the next two rows, are refused and not filled in.
    QTest::newRow("date with fraction") << entry("2026-01-02T03:04:05.250Z", key);
    QTest::newRow("date without zone") << entry("2026-01-02T03:04:05", key);
    QTest::newRow("date only") << entry("2026-01-02", key);
}

void TestBuddyTrustStore::unusableFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    // Opens the array and ends in a comma, so a row's content fits on behind it once mid(1) has
    // cut off that content's own "[". "{{{" and "{}" don't begin with "[{" and are written as they
    // are.
    const QByteArray good = "[{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"G\",\"key\":\"" + keyOf('g').toBase64()
        + "\",\"name\":\"Good\"},";
    // A good entry before the bad one: the whole file still counts as unreadable.
    const QByteArray bytes = content.startsWith("[{") ? good + content.mid(1) : content;
    m_storage->write(fileName, bytes);

    BuddyTrustStore store(fileName, m_clock);
    QVERIFY(store.buddies().isEmpty());
    // An unreadable file leaves the store empty but usable. This save must not cost the user the
    // old bytes.
    store.remember(QStringLiteral("N"), QStringLiteral("New"), keyOf('n'));

    const QStringList aside = m_storage->setAside(fileName);
    // Exactly one copy is set aside, and it holds the old bytes unchanged, so the pairings in it
    // could still be recovered by hand.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(m_storage->read(aside.first()), bytes);
    QCOMPARE(trustIds(BuddyTrustStore(fileName, m_clock)), QStringList { "N" });
}

// The values are put into the JSON as raw text, so a row that means a string brings its own
// quotes.
void TestBuddyTrustStore::placeThatCannotBeReadIsDropped_data()
{
    QTest::addColumn<QByteArray>("place");
    QTest::newRow("not an object") << QByteArray("\"10.0.0.1\"");
    QTest::newRow("an array") << QByteArray("[\"10.0.0.1\",40123]");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("without a port") << QByteArray("{\"address\":\"10.0.0.1\",\"service\":\"Ana\"}");
    QTest::newRow("port as text") << QByteArray("{\"address\":\"10.0.0.1\",\"port\":\"40123\",\"service\":\"Ana\"}");
    // The limits of a port: 0 and 65536 are refused, which leaves 1 to 65535.
    QTest::newRow("port 0") << QByteArray("{\"address\":\"10.0.0.1\",\"port\":0,\"service\":\"Ana\"}");
    QTest::newRow("past the last port") << QByteArray("{\"address\":\"10.0.0.1\",\"port\":65536,\"service\":\"Ana\"}");
    QTest::newRow("address a number") << QByteArray("{\"address\":10,\"port\":40123,\"service\":\"Ana\"}");
    QTest::newRow("without a service") << QByteArray("{\"address\":\"10.0.0.1\",\"port\":40123}");
}

void TestBuddyTrustStore::placeThatCannotBeReadIsDropped()
{
    // A hand edit, a restored file or a later version's form of the place: the pairing is what
    // matters, so the buddy and its key stay, without a place, and nothing is set aside.
    QFETCH(QByteArray, place);
    // The good entry comes first, so the buddy with the odd place is at index 1 when the saved
    // array is examined below.
    const QByteArray bytes = "[{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"G\",\"key\":\"" + keyOf('g').toBase64()
        + "\",\"name\":\"Good\"},{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"A\",\"key\":\""
        + keyOf('a').toBase64() + "\",\"name\":\"Ana\",\"place\":" + place + "}]";
    m_storage->write(fileName, bytes);

    BuddyTrustStore store(fileName, m_clock);
    QCOMPARE(trustIds(store), (QStringList { "G", "A" }));
    QCOMPARE(store.key(QStringLiteral("A")), std::optional<QByteArray>(keyOf('a')));
    QCOMPARE(store.place(QStringLiteral("A")), std::nullopt);
    QVERIFY(m_storage->setAside(fileName).isEmpty());
    // Loading wrote nothing; the next save writes the buddy without the place.
    QCOMPARE(m_storage->read(fileName), bytes);
    store.remember(QStringLiteral("N"), QStringLiteral("New"), keyOf('n'));
    const QJsonArray written = QJsonDocument::fromJson(m_storage->read(fileName)).array();
    QCOMPARE(written.size(), 3);
    QVERIFY(!written.at(1).toObject().contains(QStringLiteral("place")));
    QCOMPARE(trustIds(BuddyTrustStore(fileName, m_clock)), (QStringList { "G", "A", "N" }));
}

void TestBuddyTrustStore::memoryOnlyAndDisabledStoresTouchNoFile()
{
    // With no file name the list lives in memory only. forget() of an unknown id would create a
    // file in a store that has one, so it is called here as well.
    BuddyTrustStore memory(std::nullopt, m_clock);
    memory.remember(QStringLiteral("A"), QStringLiteral("Ana"), keyOf('a'));
    memory.forget(QStringLiteral("B"));
    QCOMPARE(trustIds(memory), QStringList { "A" });
    QVERIFY(!m_storage->exists(fileName));

    const QByteArray kept = "[{\"added\":\"2026-01-02T03:04:05Z\",\"id\":\"K\",\"key\":\"" + keyOf('k').toBase64()
        + "\",\"name\":\"Kept\"}]";
    m_storage->write(fileName, kept);
    // Qt's hex digits stand for owner, user, group and other, so 0x6644 is mode 0644. It differs
    // from the 0600 of a saved file, so even a save of the same bytes would show.
    QFile::setPermissions(m_storage->path(fileName), QFileDevice::Permissions(0x6644));
    // Set before the store is constructed, so that loading is covered too: the file holds K, yet
    // the store starts empty.
    Storage::setDisabled(true);
    BuddyTrustStore disabled(fileName, m_clock);
    QVERIFY(disabled.buddies().isEmpty());
    disabled.remember(QStringLiteral("A"), QStringLiteral("Ana"), keyOf('a'));
    QCOMPARE(trustIds(disabled), QStringList { "A" });
    QCOMPARE(m_storage->read(fileName), kept);
    QCOMPARE(ScopedStorage::mode(m_storage->path(fileName)), 0644);
}

void TestBuddyTrustStore::theFileIsOnlyEverWrittenWhole()
{
    // No empty file first: the only thing made in the folder is the temporary copy that then
    // takes the file's place.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // QVERIFY and QCOMPARE return from the function when they fail, so the descriptor is closed by
    // a guard and not by a last line.
    const auto close = qScopeGuard([watch] { ::close(watch); });
    // The watch starts before the store exists, so a file made while loading would count as well.
    // IN_CREATE reports new names but not renames, so the copy taking the name buddies.json adds
    // no second event.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(m_storage->supportFolder()).constData(), IN_CREATE) >= 0);

    BuddyTrustStore store(fileName, m_clock);
    store.remember(QStringLiteral("A1"), QStringLiteral("Ana"), keyOf('a'));
    const QStringList made = namesMade(watch);
    // Also protects the next line: on an empty list the test ends here, before first() is called.
    QCOMPARE(made.size(), 1);
    QVERIFY2(made.first().startsWith(QStringLiteral(".buddies.json.saving-")), qPrintable(made.first()));
    QCOMPARE(ScopedStorage::mode(m_storage->path(fileName)), 0600);
}

void TestBuddyTrustStore::aFailedSaveLeavesTheFileAsItWas_data()
{
    QTest::addColumn<bool>("readOnlyFolder");

    // Root writes into any folder, so the second row is the one that runs for every user.
    QTest::newRow("a folder it cannot write to") << true;
    QTest::newRow("a write refused halfway") << false;
}

// Both rows make the save fail, one when the copy is to be created and one when it is to be
// written. The target's bytes and mode, the link and the folder's contents must come through
// unchanged.
void TestBuddyTrustStore::aFailedSaveLeavesTheFileAsItWas()
{
    QFETCH(bool, readOnlyFolder);
    if (readOnlyFolder && ::geteuid() == 0)
        QSKIP("root writes into a read-only folder");
    // The user keeps the file elsewhere through a link.
    const QString elsewhere = m_storage->root() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString target = elsewhere + QStringLiteral("/buddies.json");
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[]");
    file.close();
    // A mode other than 0600, so that a target replaced or tightened by the store would be
    // noticed.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    QVERIFY(QFile::link(target, m_storage->path(fileName)));
    if (readOnlyFolder)
        QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0500) == 0);
    // Gives the folder its write permission back however the test ends, since a file can't be
    // deleted from a folder that is not writable.
    const auto writable = qScopeGuard([&elsewhere] { ::chmod(QFile::encodeName(elsewhere).constData(), 0700); });

    BuddyTrustStore store(fileName, m_clock);
    {
        // A file size limit holds for root too: the new copy is made, and its first write fails.
        struct rlimit limit = {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
        const struct rlimit before = limit;
        // Going past the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error instead, so this has to come before the
        // limit is set.
        const auto signal = ::signal(SIGXFSZ, SIG_IGN);
        if (!readOnlyFolder) {
            // Just the soft limit drops to 0. The hard one stays, so an ordinary user may raise
            // the soft one again afterwards.
            limit.rlim_cur = 0;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        }
        // The limit counts for the whole process, the test's own log file included, so it is
        // lifted at the end of this block, before the checks. It goes back before the signal does,
        // which leaves no moment when a write could end the process.
        const auto restore = qScopeGuard([&before, signal] {
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, signal);
        });
        store.remember(QStringLiteral("A1"), QStringLiteral("Ana"), keyOf('a'));
    }
    QCOMPARE(ScopedStorage::mode(target), 0644);
    // The link must still be a link: a save has to work on the file it points to, not put a plain
    // file in the link's place.
    QVERIFY(QFileInfo(m_storage->path(fileName)).isSymLink());
    QFile again(target);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("[]"));
    // Nothing left beside it either.
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("buddies.json") });
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included at the
// end of that same file.
QTEST_GUILESS_MAIN(TestBuddyTrustStore)
#include "TestBuddyTrustStore.moc"
