/*
 * Runs Qt Test checks on how a voice bundle is loaded, how the next line to say is picked, how its
 * caption is made and how a recording is handed to an audio output. The library tests mostly write
 * a throwaway folder holding script.json and some .mp3 files, open it through ResourceBundle,
 * build a VoiceLibrary on it and compare what comes out. The player tests need no files, since
 * they drive VoicePlayer against a fake output and read back what it recorded. The voice folder
 * override and the environment are shared by the whole process, so a test that changes them has to
 * put them back.
 */
#include "SpecialFiles.h"
#include "TestSupport.h"

#include "companion/ResourceBundle.h"
#include "companion/VoiceLibrary.h"
#include "companion/VoicePlayer.h"
#include "platform/fake/FakeAudioOut.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// A few frames of silent MPEG-1 Layer III (128 kbit/s, 44.1 kHz, mono): a real, tiny recording.
QByteArray silentMp3()
{
    // The length follows from the format named above: 144 * 128000 / 44100 is 417.96, cut to 417
    // bytes for a frame without padding. With another length the next header would not sit where a
    // decoder looks for it once the frames are repeated back to back.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return frame.repeated(3);
}

// An empty text is replaced by "Line " and the id, so "g3" gets "Line g3". A script line with a
// truly empty text therefore cannot be made through this helper.
QJsonObject lineObject(const QString &id, const QString &pack, const QString &tier, const QString &text = {})
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("pack"), pack }, { QStringLiteral("tier"), tier },
        { QStringLiteral("text"), text.isEmpty() ? QStringLiteral("Line ") + id : text } };
}

// A voice bundle in a folder of its own: the script, and a recording for every line unless
// its id is listed in `withoutRecording`.
class Bundle
{
public:
    // The recordings are named after the ids, which is how the library finds them again. An id in
    // withoutRecording still gets its script entry and lacks only the file.
    explicit Bundle(const QJsonArray &lines, const QStringList &withoutRecording = {})
    {
        writeScript(QJsonDocument(QJsonObject { { QStringLiteral("lines"), lines } }).toJson());
        for (const QJsonValue &line : lines) {
            const QString id = line[QStringLiteral("id")].toString();
            if (!withoutRecording.contains(id))
                write(id + QStringLiteral(".mp3"), silentMp3());
        }
    }
    // Takes the bytes as they are, so a script that does not parse can be written too. No
    // recordings are made here; the test adds them with write().
    explicit Bundle(const QByteArray &script) { writeScript(script); }

    void writeScript(const QByteArray &bytes) { write(QStringLiteral("script.json"), bytes); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        // QVERIFY returns only from this helper when it fails. The test is marked as failed, but
        // the calling code carries on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed, and so flushed, when the local QFile goes out of scope; a library
        // opened after this call sees the whole content.
        file.write(bytes);
    }
    QString folder() const { return m_dir.path(); }
    ResourceBundle bundle() const { return ResourceBundle(m_dir.path()); }

private:
    // Deletes the folder and its files on destruction, so a Bundle has to outlive every use of
    // paths taken from it.
    QTemporaryDir m_dir;
};

// `count` lines of one pack and tier, ids "<prefix>1" … "<prefix><count>".
QJsonArray tierLines(const QString &pack, const QString &tier, int count, const QString &prefix)
{
    QJsonArray lines;
    for (int i = 1; i <= count; ++i)
        lines.append(lineObject(prefix + QString::number(i), pack, tier));
    return lines;
}

QJsonArray joined(std::initializer_list<QJsonArray> parts)
{
    QJsonArray all;
    // Copies the elements one by one, because appending a part itself would nest an array inside
    // the result and the script would then hold arrays where line objects belong.
    for (const QJsonArray &part : parts) {
        for (const QJsonValue &value : part)
            all.append(value);
    }
    return all;
}

} // namespace

// Qt Test finds the private slots by name and runs each as a test, in declared order. A slot
// ending in _data fills the table for the slot of the same name without that ending, which then
// runs once per row. Rename the two together, or QFETCH finds no column to read.
class TestVoiceLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and again before every data row, so each row starts with a
    // storage of its own.
    void init() { m_storage = std::make_unique<ScopedStorage>(); }
    void cleanup()
    {
        // A failed check leaves its test function at once, so the override is cleared here, where
        // it happens either way. Otherwise the next test would look in a temporary folder that may
        // already be gone.
        ResourceBundle::setVoiceFolderOverride({});
        m_storage.reset();
    }

    void scriptDecoding_data();
    void scriptDecoding();
    void loadingKeepsRecordedLinesInScriptOrder();
    void lineIdsNeverReachOutsideTheBundle();
    void brokenScriptGivesEmptyLibrary_data();
    void brokenScriptGivesEmptyLibrary();
    void nothingInstalledGivesEmptyLibrary();
    void installedBundleIsFound();
    void tierFallback_data();
    void tierFallback();
    void noNearRepeats_data();
    void noNearRepeats();
    void nextWithoutTierLeavesRecentAlone();
    void recentIsKeptPerPackAndTier();
    void caption_data();
    void caption();
    void playerVolume_data();
    void playerVolume();
    void unplayableLineKeepsTheOneBefore();
    void playingMeansTheOutputSaidItStarted();
    void onlyRegularFilesAreTaken_data();
    void onlyRegularFilesAreTaken();

private:
    std::unique_ptr<ScopedStorage> m_storage;
};

// Decoding is all or nothing: one line with a missing or wrongly typed member rejects the script,
// even if the lines around it are good. Unknown members do no harm, and an empty "lines" array is
// a valid script, unlike a missing one.
void TestVoiceLibrary::scriptDecoding_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("lines"); // -1: the script does not read

    QTest::newRow("two lines") << QByteArray(R"({"lines":[{"id":"a","pack":"gremlin","tier":"clean","text":"Hey."},
                                   {"id":"b","pack":"grandpa","tier":"praise","text":"Good."}]})")
                               << 2;
    QTest::newRow("no lines") << QByteArray(R"({"lines":[]})") << 0;
    QTest::newRow("other members ignored")
        << QByteArray(R"({"version":2,"lines":[{"id":"a","pack":"gremlin","tier":"clean","text":"x","mood":"y"}]})")
        << 1;
    QTest::newRow("a line without its tier")
        << QByteArray(R"({"lines":[{"id":"a","pack":"gremlin","tier":"clean","text":"x"},
                                   {"id":"b","pack":"gremlin","text":"y"}]})")
        << -1;
    QTest::newRow("text not a string") << QByteArray(
        R"({"lines":[{"id":"a","pack":"gremlin","tier":"clean","text":7}]})")
                                       << -1;
    QTest::newRow("null id") << QByteArray(R"({"lines":[{"id":null,"pack":"gremlin","tier":"clean","text":"x"}]})")
                             << -1;
    QTest::newRow("a line that is not an object") << QByteArray(R"({"lines":["a"]})") << -1;
    QTest::newRow("no lines member") << QByteArray(R"({"line":[]})") << -1;
    QTest::newRow("lines not an array") << QByteArray(R"({"lines":{}})") << -1;
    QTest::newRow("top level an array") << QByteArray(R"([])") << -1;
    QTest::newRow("not JSON") << QByteArray("lines: none") << -1;
    QTest::newRow("empty file") << QByteArray() << -1;
}

void TestVoiceLibrary::scriptDecoding()
{
    QFETCH(QByteArray, script);
    QFETCH(int, lines);
    const std::optional<VoiceLibrary::Script> decoded = VoiceLibrary::Script::fromJson(script);
    // Zero counts as readable: the "no lines" row needs a decoded script holding an empty list,
    // while -1 needs no script at all.
    QCOMPARE(decoded.has_value(), lines >= 0);
    if (decoded)
        QCOMPARE(decoded->lines.size(), lines);
}

void TestVoiceLibrary::loadingKeepsRecordedLinesInScriptOrder()
{
    // The ids are deliberately out of alphabetical order and the packs are mixed, so sorting or
    // grouping would show: sorted, the result would begin with d1 instead of g3.
    const Bundle bundle(
        QJsonArray { lineObject(QStringLiteral("g3"), QStringLiteral("gremlin"), QStringLiteral("clean")),
            lineObject(QStringLiteral("g1"), QStringLiteral("gremlin"), QStringLiteral("clean")),
            lineObject(QStringLiteral("d1"), QStringLiteral("duchess"), QStringLiteral("brutal")),
            lineObject(QStringLiteral("g2"), QStringLiteral("gremlin"), QStringLiteral("clean")) },
        { QStringLiteral("g1") });
    const VoiceLibrary library(bundle.bundle());

    QStringList ids;
    for (const VoiceLine &line : library.lines())
        ids << line.id;
    QCOMPARE(ids, (QStringList { "g3", "d1", "g2" }));
    QCOMPARE(library.lines().first(),
        (VoiceLine {
            QStringLiteral("g3"), QStringLiteral("gremlin"), QStringLiteral("clean"), QStringLiteral("Line g3") }));
    QCOMPARE(library.recordingPath(library.lines().first()), bundle.folder() + QStringLiteral("/g3.mp3"));
    // Loading a line does not count as saying it.
    QVERIFY(library.recent().isEmpty());
}

void TestVoiceLibrary::lineIdsNeverReachOutsideTheBundle()
{
    QTemporaryDir outer;
    QDir(outer.path()).mkdir(QStringLiteral("voice"));
    // A real recording just above the voice folder, exactly where "../outside" plus ".mp3" leads.
    // The file exists, so an empty library cannot be put down to a missing recording for that id.
    QFile escaped(outer.filePath(QStringLiteral("outside.mp3")));
    QVERIFY(escaped.open(QIODevice::WriteOnly));
    escaped.write(silentMp3());
    escaped.close();
    const QString voiceFolder = outer.filePath(QStringLiteral("voice"));
    QFile script(voiceFolder + QStringLiteral("/script.json"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QJsonDocument(
        QJsonObject { { QStringLiteral("lines"),
            QJsonArray { lineObject(QStringLiteral("../outside"), QStringLiteral("gremlin"), QStringLiteral("clean")),
                lineObject(QStringLiteral(".."), QStringLiteral("gremlin"), QStringLiteral("clean")) } } })
                     .toJson());
    // Closed before the library is built, so that the buffered script is on disk when it is read.
    script.close();

    const VoiceLibrary library { ResourceBundle(voiceFolder) };
    QVERIFY(library.lines().isEmpty());
}

// The first two rows pair a good script with no usable recording, the last two pair a present
// recording with a script that does not decode. Either half alone must give an empty library.
void TestVoiceLibrary::brokenScriptGivesEmptyLibrary_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("recordings");

    const QByteArray good = R"({"lines":[{"id":"a","pack":"gremlin","tier":"clean","text":"x"}]})";
    QTest::newRow("no recording for any line") << good << QStringList {};
    QTest::newRow("recording under another extension") << good << QStringList { "a.wav" };
    // Line "a" is complete and has its recording, yet it is dropped as well, because "b" lacks its
    // pack, tier and text and so spoils the whole script.
    QTest::newRow("one line broken") << QByteArray(
        R"({"lines":[{"id":"a","pack":"gremlin","tier":"clean","text":"x"},{"id":"b"}]})")
                                     << QStringList { "a.mp3", "b.mp3" };
    // Thirty bytes end inside the pack name, right after "gr", so the JSON is left with an open
    // string, object and array.
    QTest::newRow("truncated") << good.left(30) << QStringList { "a.mp3" };
}

void TestVoiceLibrary::brokenScriptGivesEmptyLibrary()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, recordings);
    Bundle bundle(script);
    for (const QString &name : recordings)
        bundle.write(name, silentMp3());

    VoiceLibrary library(bundle.bundle());
    QVERIFY(library.lines().isEmpty());
    // Goes through every personality with every mode, so that no combination returns a line or a
    // tier from an empty library.
    for (const Personality personality : allCases<Personality>()) {
        for (const VoiceMode mode : allCases<VoiceMode>()) {
            QVERIFY(!library.effectiveTier(personality, mode));
            QVERIFY(!library.next(personality, mode));
        }
        QVERIFY(!library.nextPraise(personality));
    }
    // Requests that found nothing must not leave empty entries behind either.
    QVERIFY(library.recent().isEmpty());
}

void TestVoiceLibrary::nothingInstalledGivesEmptyLibrary()
{
    // No voice pack ships with the program: the usual state of an installation.
    QTemporaryDir empty;
    ResourceBundle::setVoiceFolderOverride(empty.path());
    // The override replaces the search list instead of being put in front of it, so a voice pack
    // installed on the machine running the test cannot slip in.
    QCOMPARE(ResourceBundle::voiceFolders(), QStringList { empty.path() });
    QVERIFY(ResourceBundle::voice().isEmpty());

    // Without an argument the library looks up the installed bundle itself, so the override has to
    // be set before this line.
    VoiceLibrary library;
    QVERIFY(library.bundle().isEmpty());
    QVERIFY(library.lines().isEmpty());
    QVERIFY(!library.next(Personality::gremlin, VoiceMode::filthy));
    QVERIFY(!library.nextPraise(Personality::grandpa));
    // A line whose recording does not exist gives an empty path, not the path where the file would
    // have been.
    QVERIFY(library.recordingPath({ QStringLiteral("a"), {}, {}, {} }).isEmpty());
}

void TestVoiceLibrary::installedBundleIsFound()
{
    const Bundle bundle(tierLines(QStringLiteral("deadpan"), QStringLiteral("clean"), 2, QStringLiteral("d")));
    ResourceBundle::setVoiceFolderOverride(bundle.folder());
    VoiceLibrary overridden;
    QCOMPARE(overridden.bundle().folder(), bundle.folder());
    QCOMPARE(overridden.lines(Personality::deadpan, QStringLiteral("clean")).size(), 2);

    // A voice pack installed under a system data folder, found by the ordinary search. A folder
    // earlier in the list without a script does not hide it.
    ResourceBundle::setVoiceFolderOverride({});
    QTemporaryDir data;
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("first/zy/voice")));
    // Only the parent is created, because the rename below supplies "voice" itself.
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("second/zy")));
    // Moves the bundle's folder away from under it: from here on bundle.folder() names a path that
    // no longer exists, and the files are removed along with the data folder.
    QVERIFY(QDir().rename(bundle.folder(), data.path() + QStringLiteral("/second/zy/voice")));
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv(
        "XDG_DATA_DIRS", (data.path() + QStringLiteral("/first:") + data.path() + QStringLiteral("/second")).toUtf8());

    // Both lookups are made while the changed variable is in force, and their results are kept for
    // the checks further down.
    const QStringList folders = ResourceBundle::voiceFolders();
    const ResourceBundle found = ResourceBundle::voice();
    // Restored before the checks, since a failing QVERIFY or QCOMPARE returns at once and would
    // leave the changed search path to the tests that follow.
    qputenv("XDG_DATA_DIRS", savedDirs);
    // The folder without a script is still listed as a candidate; it is the choice of the bundle
    // that passes over it.
    QVERIFY(folders.contains(data.path() + QStringLiteral("/first/zy/voice")));
    QCOMPARE(found.folder(), data.path() + QStringLiteral("/second/zy/voice"));
    QVERIFY(folders.last().endsWith(QStringLiteral("/resources/voice")));
}

// A mode starts at its own tier and only steps down, from filthy to brutal to clean, skipping
// tiers without a line. With clean and filthy recorded, brutal gives clean; with only filthy
// recorded, it gives nothing.
void TestVoiceLibrary::tierFallback_data()
{
    QTest::addColumn<QStringList>("tiers"); // tiers with a recorded line for gremlin
    QTest::addColumn<VoiceMode>("mode");
    QTest::addColumn<QString>("expected"); // empty: no tier

    QTest::newRow("off, even with lines") << QStringList { "clean", "brutal", "filthy" } << VoiceMode::off << QString();
    QTest::newRow("clean") << QStringList { "clean", "brutal", "filthy" } << VoiceMode::clean << "clean";
    QTest::newRow("brutal") << QStringList { "clean", "brutal" } << VoiceMode::brutal << "brutal";
    QTest::newRow("brutal falls back to clean") << QStringList { "clean", "filthy" } << VoiceMode::brutal << "clean";
    QTest::newRow("filthy") << QStringList { "clean", "brutal", "filthy" } << VoiceMode::filthy << "filthy";
    QTest::newRow("filthy falls back to brutal") << QStringList { "clean", "brutal" } << VoiceMode::filthy << "brutal";
    QTest::newRow("filthy falls back to clean") << QStringList { "clean" } << VoiceMode::filthy << "clean";
    QTest::newRow("clean never goes up") << QStringList { "brutal", "filthy" } << VoiceMode::clean << QString();
    QTest::newRow("brutal never goes up") << QStringList { "filthy" } << VoiceMode::brutal << QString();
    // Praise is reached through nextPraise() alone, so a pack holding nothing else is silent in
    // every mode.
    QTest::newRow("praise is never a mode's tier") << QStringList { "praise" } << VoiceMode::filthy << QString();
    QTest::newRow("tier names are case-sensitive")
        << QStringList { "Clean", "BRUTAL" } << VoiceMode::filthy << QString();
    QTest::newRow("nothing") << QStringList {} << VoiceMode::filthy << QString();
}

void TestVoiceLibrary::tierFallback()
{
    QFETCH(QStringList, tiers);
    QFETCH(VoiceMode, mode);
    QFETCH(QString, expected);

    // The other packs have every tier, so a match on the wrong pack would show.
    QJsonArray lines;
    for (const QString &tier : tiers)
        lines.append(lineObject(QStringLiteral("gremlin-") + tier, QStringLiteral("gremlin"), tier));
    for (const QString &tier : QStringList { "clean", "brutal", "filthy", "praise" }) {
        lines.append(lineObject(QStringLiteral("duchess-") + tier, QStringLiteral("duchess"), tier));
        // A pack that differs only in its capital letter, to show that pack names are matched by
        // case just like tier names.
        lines.append(lineObject(QStringLiteral("Gremlin-") + tier, QStringLiteral("Gremlin"), tier));
    }
    const Bundle bundle(lines);
    VoiceLibrary library(bundle.bundle());

    // A missing tier is turned into an empty string, which is how the table writes "no tier".
    QCOMPARE(library.effectiveTier(Personality::gremlin, mode).value_or(QString()), expected);
    const std::optional<VoiceLine> next = library.next(Personality::gremlin, mode);
    // The tier reported and the line chosen must agree: there is a line exactly when there is a
    // tier.
    QCOMPARE(next.has_value(), !expected.isEmpty());
    if (next) {
        QCOMPARE(next->pack, QStringLiteral("gremlin"));
        QCOMPARE(next->tier, expected);
    }
}

// The number kept is the smaller of count - 1 and a cap, which is 5 for a mode's tier and 3 for
// praise. So 3 lines keep 2, 10 lines keep 5 and 9 praise lines keep 3. Keeping at most count - 1
// leaves at least one line to choose; a single line keeps none and simply repeats.
void TestVoiceLibrary::noNearRepeats_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("praise");
    QTest::addColumn<int>("kept"); // how many recent ids are kept

    QTest::newRow("1 line") << 1 << false << 0;
    QTest::newRow("2 lines alternate") << 2 << false << 1;
    QTest::newRow("3 lines") << 3 << false << 2;
    QTest::newRow("6 lines") << 6 << false << 5;
    QTest::newRow("10 lines") << 10 << false << 5;
    QTest::newRow("1 praise line") << 1 << true << 0;
    QTest::newRow("2 praise lines") << 2 << true << 1;
    QTest::newRow("4 praise lines") << 4 << true << 3;
    QTest::newRow("9 praise lines") << 9 << true << 3;
}

void TestVoiceLibrary::noNearRepeats()
{
    QFETCH(int, count);
    QFETCH(bool, praise);
    QFETCH(int, kept);

    const QString tier = praise ? QStringLiteral("praise") : QStringLiteral("brutal");
    // The three clean lines of the same pack must not turn up. The mode rows ask for filthy and
    // fall back to brutal, where the choice has to stay although clean has lines too.
    const Bundle bundle(joined({ tierLines(QStringLiteral("grandpa"), tier, count, QStringLiteral("g")),
        tierLines(QStringLiteral("grandpa"), QStringLiteral("clean"), 3, QStringLiteral("c")) }));
    VoiceLibrary library(bundle.bundle());

    QStringList said;
    for (int i = 0; i < 300; ++i) {
        const std::optional<VoiceLine> line
            = praise ? library.nextPraise(Personality::grandpa) : library.next(Personality::grandpa, VoiceMode::filthy);
        QVERIFY(line);
        QCOMPARE(line->tier, tier);
        said << line->id;
    }
    // Every window of kept + 1 choices holds no line twice.
    for (int i = 0; i + kept < said.size(); ++i) {
        // With 5 kept, each window is 6 ids long and the last one starts at 294. With none kept, a
        // window is a single id and cannot hold a repeat.
        const QStringList window = said.mid(i, kept + 1);
        QCOMPARE(QSet<QString>(window.begin(), window.end()).size(), kept + 1);
    }
    // Random, not a fixed cycle that leaves lines out: every line is said.
    QCOMPARE(QSet<QString>(said.begin(), said.end()).size(), count);

    const QString key = QStringLiteral("grandpa/") + tier;
    // The list is ordered from oldest to newest, so it equals the tail of what was said. For a
    // single line, kept is 0 and the tail is empty.
    QCOMPARE(library.recent().value(key), said.mid(said.size() - kept));
    // Needed for the single-line rows, where value() gives an empty list whether or not the key
    // exists.
    QCOMPARE(library.recent().contains(key), true);
    // Only the tier actually spoken from has an entry; the clean lines were never used.
    QCOMPARE(library.recent().size(), 1);
}

void TestVoiceLibrary::nextWithoutTierLeavesRecentAlone()
{
    const Bundle bundle(joined({ tierLines(QStringLiteral("gremlin"), QStringLiteral("filthy"), 3, QStringLiteral("f")),
        tierLines(QStringLiteral("duchess"), QStringLiteral("praise"), 2, QStringLiteral("p")) }));
    VoiceLibrary library(bundle.bundle());

    // Gremlin has only filthy lines here, and brutal does not reach up to them.
    QVERIFY(!library.next(Personality::gremlin, VoiceMode::brutal));
    QVERIFY(!library.next(Personality::gremlin, VoiceMode::off));
    // Paperclip has no lines at all, while gremlin below has lines but no praise; neither borrows
    // the praise recorded for duchess.
    QVERIFY(!library.nextPraise(Personality::paperclip));
    QVERIFY(!library.nextPraise(Personality::gremlin));
    QVERIFY(library.recent().isEmpty());
}

void TestVoiceLibrary::recentIsKeptPerPackAndTier()
{
    // Gremlin has no filthy lines, so the filthy request below ends up at brutal and the clean
    // request stays at clean. Each tier has three lines and would keep two ids, so one choice
    // leaves exactly one.
    const Bundle bundle(
        joined({ tierLines(QStringLiteral("gremlin"), QStringLiteral("brutal"), 3, QStringLiteral("gb")),
            tierLines(QStringLiteral("gremlin"), QStringLiteral("clean"), 3, QStringLiteral("gc")),
            tierLines(QStringLiteral("duchess"), QStringLiteral("praise"), 3, QStringLiteral("dp")) }));
    VoiceLibrary library(bundle.bundle());

    const std::optional<VoiceLine> brutal = library.next(Personality::gremlin, VoiceMode::filthy);
    const std::optional<VoiceLine> clean = library.next(Personality::gremlin, VoiceMode::clean);
    const std::optional<VoiceLine> praise = library.nextPraise(Personality::duchess);
    QVERIFY(brutal && clean && praise);

    // The key holds the tier that was used, not the mode that was asked for: the request was
    // filthy and the entry is under brutal.
    QCOMPARE(library.recent().value(QStringLiteral("gremlin/brutal")), QStringList { brutal->id });
    QCOMPARE(library.recent().value(QStringLiteral("gremlin/clean")), QStringList { clean->id });
    QCOMPARE(library.recent().value(QStringLiteral("duchess/praise")), QStringList { praise->id });
    QCOMPARE(library.recent().size(), 3);
}

// A direction in square brackets is removed together with the white space after it, while the
// space before it stays. Spaces and tabs at both ends of the result are trimmed as well.
void TestVoiceLibrary::caption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");

    QTest::newRow("plain") << "Back to work."
                           << "Back to work.";
    QTest::newRow("leading direction and its spaces") << "[sighs]   Back to work."
                                                      << "Back to work.";
    QTest::newRow("direction in the middle keeps the space before it") << "Well, [coughs]  back to work."
                                                                       << "Well, back to work.";
    // The space before the direction survives its removal and then goes as an outer space.
    QTest::newRow("direction at the end") << "Back to work. [mutters]"
                                          << "Back to work.";
    QTest::newRow("only a direction") << "[long silence]"
                                      << "";
    // Removing [a], then [b] with its space, then [c] leaves "Hi " and "there", joined by the one
    // space that stood before [c].
    QTest::newRow("several") << "[a][b] Hi [c]there"
                             << "Hi there";
    QTest::newRow("tab and newline after a direction") << "[pause]\t\nNow."
                                                       << "Now.";
    QTest::newRow("outer spaces and tabs trimmed") << " \t Hi \t"
                                                   << "Hi";
    // Line breaks are swallowed only right after a direction, as in the row with the tab and
    // newline; at the outer ends they stay.
    QTest::newRow("outer line breaks kept") << "\nHi\n"
                                            << "\nHi\n";
    QTest::newRow("unclosed bracket stays") << "Hi [there"
                                            << "Hi [there";
    // A direction runs from its opening bracket to the first closing one, so "[a [b]" and the
    // space after it go, and "c] Hi" is left.
    QTest::newRow("no nesting") << "[a [b] c] Hi"
                                << "c] Hi";
    QTest::newRow("placeholders left alone") << "[x] Do “%1” now"
                                             << "Do “%1” now";
}

void TestVoiceLibrary::caption()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    const VoiceLine line { QStringLiteral("id"), QStringLiteral("gremlin"), QStringLiteral("clean"), text };
    QCOMPARE(line.caption(), caption);
}

void TestVoiceLibrary::playerVolume_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("played");

    QTest::newRow("as given") << 0.8 << 0.8;
    QTest::newRow("above 1 plays at full volume") << 1.7 << 1.0;
    QTest::newRow("below 0 plays silently") << -0.2 << 0.0;
    // Silence is still played: play() returns true and the output receives the recording at volume
    // 0.
    QTest::newRow("0 plays silently") << 0.0 << 0.0;
    // Every ordered comparison with NaN is false, so whether a plain range check catches it
    // depends on how it is written. The row pins the result to silence.
    QTest::newRow("not a number is silence") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void TestVoiceLibrary::playerVolume()
{
    QFETCH(double, volume);
    QFETCH(double, played);
    FakeAudioOut out;
    VoicePlayer player(&out);
    QVERIFY(player.play(QStringLiteral("/voice/a.mp3"), volume));
    QVERIFY(out.recording);
    QCOMPARE(out.recording->file, QStringLiteral("/voice/a.mp3"));
    // QCOMPARE allows doubles a small relative difference, but against 0.0 that tolerance shrinks
    // to nothing, so the silent rows need exactly zero.
    QCOMPARE(out.recording->volume, played);
}

void TestVoiceLibrary::unplayableLineKeepsTheOneBefore()
{
    // Held by pointer so that the output can be destroyed further down while the player lives on.
    auto out = std::make_unique<FakeAudioOut>();
    VoicePlayer player(out.get());
    QVERIFY(player.play(QStringLiteral("/voice/a.mp3"), 0.8));
    out->unplayable << QStringLiteral("/voice/broken.mp3");
    QVERIFY(!player.play(QStringLiteral("/voice/broken.mp3"), 0.8));
    // A refused file leaves the earlier recording in place, so a line being spoken is not cut off
    // for one that cannot follow it.
    QCOMPARE(out->recording->file, QStringLiteral("/voice/a.mp3"));

    // A line replaces the one before.
    QVERIFY(player.play(QStringLiteral("/voice/b.mp3"), 0.5));
    QCOMPARE(out->recording->file, QStringLiteral("/voice/b.mp3"));
    // Only a.mp3 and b.mp3 reached the output; the refused file was not added.
    QCOMPARE(out->recordings.size(), 2);

    // No device, or no output at all: nothing starts.
    out->hasDevice = false;
    QVERIFY(!player.play(QStringLiteral("/voice/c.mp3"), 0.5));
    // The player was built with a plain pointer to this object, so it has to notice that the
    // output is gone and refuse, not call into it.
    out.reset();
    QVERIFY(!player.play(QStringLiteral("/voice/c.mp3"), 0.5));
}

void TestVoiceLibrary::playingMeansTheOutputSaidItStarted()
{
    FakeAudioOut out;
    // Makes the fake hold back its answer until answer() is called, which opens the gap between a
    // request being accepted and the sound starting.
    out.answerLater = true;
    VoicePlayer player(&out);
    QList<bool> told;
    const auto note = [&told](bool started) { told << started; };

    QVERIFY(player.play(QStringLiteral("/voice/a.mp3"), 0.8, note));
    // A true result from play() means only that the output took the request. Until it answers, the
    // callback is silent and isPlaying() stays false.
    QVERIFY(told.isEmpty());
    QVERIFY(!player.isPlaying());
    out.answer(false);
    // A failed start is reported too, as false, so the caller hears about it either way.
    QCOMPARE(told, QList<bool> { false });
    QVERIFY(!player.isPlaying());

    QVERIFY(player.play(QStringLiteral("/voice/b.mp3"), 0.8, note));
    out.answer(true);
    QCOMPARE(told, (QList<bool> { false, true }));
    QVERIFY(player.isPlaying());

    // A line replaced before it was known to start is never answered.
    QVERIFY(player.play(QStringLiteral("/voice/c.mp3"), 0.8, note));
    QVERIFY(player.play(QStringLiteral("/voice/d.mp3"), 0.8, note));
    out.answer(true);
    // Four plays but three answers: the entry for c.mp3 is missing, and the last true belongs to
    // d.mp3.
    QCOMPARE(told, (QList<bool> { false, true, true }));
    QCOMPARE(out.recording->file, QStringLiteral("/voice/d.mp3"));
}

void TestVoiceLibrary::onlyRegularFilesAreTaken_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<SpecialFiles::Kind>("kind");
    QTest::addColumn<QStringList>("ids");
    // Each kind gives two rows. In place of the script it silences the whole bundle, so no ids are
    // expected; in place of the recording a1.mp3 it costs only that line, and a2 remains.
    for (const auto &[row, kind] : SpecialFiles::kinds()) {
        QTest::newRow("script: " + row) << QStringLiteral("script.json") << kind << QStringList();
        QTest::newRow("recording: " + row) << QStringLiteral("a1.mp3") << kind << QStringList { "a2" };
    }
}

// Voice packs are installed by packages or by hand: a script or a recording that is not a
// regular file of a sensible size is passed over without waiting on it, the rest still speaks.
void TestVoiceLibrary::onlyRegularFilesAreTaken()
{
    QFETCH(QString, name);
    QFETCH(SpecialFiles::Kind, kind);
    QFETCH(QStringList, ids);
    const QJsonArray lines { lineObject(QStringLiteral("a1"), QStringLiteral("gremlin"), QStringLiteral("clean")),
        lineObject(QStringLiteral("a2"), QStringLiteral("gremlin"), QStringLiteral("clean")) };
    const Bundle bundle(lines);
    const QString path = bundle.folder() + u'/' + name;
    const bool script = name == QLatin1String("script.json");
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The good content is read before the file is removed, so that the replacement can be given it
    // as a beginning. A script gets one more space, which JSON allows after its end, so it is not
    // refused for its syntax.
    const QByteArray start = original.readAll();
    original.close();
    // Clears the path so that the special file can be created under the same name.
    QVERIFY(QFile::remove(path));
    QString pipe;
    // The size limit passed along is the library's own for the kind of file replaced, so the test
    // follows if a limit is changed.
    QVERIFY(SpecialFiles::place(kind, path, script ? VoiceLibrary::maxScriptBytes : VoiceLibrary::maxRecordingBytes,
        &pipe, start + (script ? QByteArray(" ") : QByteArray())));

    QStringList found;
    QString recording;
    // Loading runs inside this helper because opening a named pipe for reading normally blocks
    // until something writes to it; a library that waited would hang the test instead of failing
    // it.
    QVERIFY2(SpecialFiles::finishesHere(pipe,
                 [&] {
                     const VoiceLibrary library(bundle.bundle());
                     for (const VoiceLine &line : library.lines())
                         found << line.id;
                     // Asks by id alone, without going through the loaded lines. In the script
                     // rows a1.mp3 is untouched and its path is found although the library is
                     // empty; in the recording rows the path must come back empty.
                     recording = library.recordingPath(VoiceLine { QStringLiteral("a1"), {}, {}, {} });
                 }),
        "loading the voice waited on the file");
    QCOMPARE(found, ids);
    // Without its script the bundle says nothing, though its recordings are fine files.
    QCOMPARE(recording.isEmpty(), !script);
}

// Supplies a main() with a QCoreApplication and no GUI, so no display is needed. The include after
// it brings in the generated meta-object code, which a Q_OBJECT class declared in a .cpp file
// needs and which must come after the class.
QTEST_GUILESS_MAIN(TestVoiceLibrary)
#include "TestVoiceLibrary.moc"
