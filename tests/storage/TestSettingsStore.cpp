/*
 * Checks SettingsStore on top of a UserDefaults file: the defaults of a fresh store, the reading
 * of wrong or outlying values, the writing by setters, and the carry-over from older keys. Where a
 * test starts from stored values, it writes settings.json first, then makes the UserDefaults and
 * last the store. It compares a snapshot or a getter, and often opens a second UserDefaults on the
 * same path to see what reached the disk. The settings table ZY_SETTINGS is expanded with local
 * macros to run one check over each setting, with the changed overloads supplying a new value for
 * each type.
 */
#include "storage/SettingsStore.h"

#include "TestSupport.h"
#include "storage/SettingRanges.h"
#include "storage/SettingsTestSupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <tuple>

using namespace SettingsTest;

// init and cleanup run around each test function and each data row, so what one of them stores
// does not reach the next.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshDomainHoldsOnlyTheDefaultsAndABuddyID();
    void factoryLists();
    void buddyIDIsKept();
    void readRules_data();
    void readRules();
    void everySetterWritesItsKeyAtOnce();
    void plainNamesFollowTheStoredSwitches();
    void settersNeitherValidateNorClamp();
    void numbersReadAreBroughtIntoRange_data();
    void numbersReadAreBroughtIntoRange();
    void everyNumberReadHasARange();
    void numberThatIsNotFiniteGivesTheFallback();
    void voiceModeCarryOver_data();
    void voiceModeCarryOver();
    void shortcutCarryOver_data();
    void shortcutCarryOver();
    void olderKeysAreNeverWritten();
    void setShortcutTakesTheBindingAway();
    void setShortcutWritesOnceAndEndsTheCarryOver();
    void resetListsRestoresTheFactoryLists();
    void stakeLimitInForce_data();
    void stakeLimitInForce();
    void unusableFileIsSetAside_data();
    void unusableFileIsSetAside();

private:
    // Usable only between init and cleanup, because it reads through m_storage.
    QString settingsPath() const { return m_storage->configFolder() + QStringLiteral("/settings.json"); }

    // A pointer, because the test object lives for the whole run while the storage must be made
    // anew for each test function.
    std::unique_ptr<ScopedStorage> m_storage;
};

namespace {

// Key code first, then modifiers. The JSON texts below hold the same modifiers in decimal: 0x800
// is 2048 and 0x900 is 2304.
const KeyCombo optionSpace{49, 0x800};
const KeyCombo ctrlAltSpace{49, 0x900};
const KeyCombo optionJ{38, 0x800};

// A value of the same kind that differs from the given one.
bool changed(bool value)
{
    return !value;
}
// Takes no notice of ranges. A new store must read the result back unchanged, so the default plus
// 7 has to lie inside the setting's range, as 10 + 7 does for breakLengthMinutes with its upper
// end of 30. A new whole-number setting whose default is closer than 7 to its upper end would fail
// in everySetterWritesItsKeyAtOnce.
int changed(int value)
{
    return value + 7;
}
// 0.35 becomes 0.6 and 0.8 becomes 0.55; adding to 0.8 would pass the upper end of 1.0.
double changed(double value)
{
    // Kept inside every range: a new store reads the value back as it is.
    return value <= 0.5 ? value + 0.25 : value - 0.25;
}
// Appending changes an empty default as well. The dot lies outside ASCII, so the way to the file
// and back also covers text that takes more than one byte in UTF-8.
QString changed(const QString &value)
{
    return value + QStringLiteral("·x");
}
// Takes the next case and wraps from the last to the first. This relies on the enum values being
// the positions in allCases, and on there being more than one case.
template<NamedEnum E>
E changed(E value)
{
    const auto cases = allCases<E>();
    return cases[(static_cast<std::size_t>(value) + 1) % cases.size()];
}
// This overload and the ones below ignore their argument and return a fixed value. It has to
// differ from the default, or the setter checks would see no change.
AppRuleList changed(const AppRuleList &)
{
    return {AppRule{QStringLiteral("org.example.Editor"), QStringLiteral("Editor")}};
}
// The empty second member must come back too, so a list that dropped empty texts on the way would
// be noticed.
QStringList changed(const QStringList &)
{
    return {QStringLiteral("example.org"), QString()};
}
// Shares no day with the default, which is 2 to 6.
WeekdayList changed(const WeekdayList &)
{
    return {1, 7};
}
// Makes a new id on each call, so two results are never equal. A caller has to keep the result and
// compare against that, as ZY_CHECK_SETTER does with its const value.
AllowedWindowList changed(const AllowedWindowList &)
{
    return {
        AllowedWindow{QUuid::createUuid(), QStringLiteral("domain:youtube.com"), QStringLiteral("YouTube"), 720, 780}};
}
StringMap changed(const StringMap &)
{
    return {{QStringLiteral("ghost"), QStringLiteral("2024-10-31")}};
}
// Holds a negative number and a zero, so that a stored zero must come back as an entry and not as
// a missing one.
IntegerMap changed(const IntegerMap &)
{
    return {{QStringLiteral("google-chrome"), -1743}, {QStringLiteral("chromium"), 0}};
}
// Has no entry for capture, so the default capture binding must be gone once this map is written.
ShortcutMap changed(const ShortcutMap &)
{
    return {{ShortcutAction::stop, KeyCombo{1, 0x1100}}, {ShortcutAction::jar, optionJ}};
}

// The stored form of a fresh store, written out by hand so that a slip in the settings table
// shows up here.
QJsonObject expectedDefaults()
{
    // A new setting needs its default here as well, otherwise the comparison of keys in
    // freshDomainHoldsOnlyTheDefaultsAndABuddyID fails.
    QJsonObject expected = parse(R"({
        "hasOnboarded": false, "personality": "passiveAggressive", "nagIntensity": 0.5, "soundsEnabled": true,
        "profanity": false, "chaosMode": false, "voiceMode": "off", "voiceVolume": 0.8, "quietDuringCalls": true,
        "defaultMinutes": 25, "customMinutes": 90, "suspiciousDelay": 12, "interventionDelay": 40,
        "breakThresholdMinutes": 50, "breakLengthMinutes": 10, "backToWorkCleanup": "none",
        "hintPlacement": "topRight",
        "showDockIcon": false, "showTimerInMenuBar": true, "notificationsEnabled": false, "sessionSounds": true,
        "shortcuts": {"capture": {"keyCode": 49, "modifiers": 2304}},
        "trackWindowTitles": true, "trackBrowserDomains": true, "browserConsent": {}, "keepHistory": true,
        "justGo": false, "guessTask": false, "askFirstStep": false, "dailyPlan": false, "captureStarts": false,
        "allowAutomation": false,
        "workHours": false, "workDays": [2, 3, 4, 5, 6], "workStart": 540, "workEnd": 1050, "lunchBreak": false,
        "lunchStart": 720, "lunchEnd": 780, "morningPrompt": true, "offerSessions": true, "autoStartOffers": false,
        "askWhenDrifting": true, "endOfDay": true, "checkInMinutes": 30, "mutedDay": "", "tomorrowFirst": "",
        "morningDay": "", "endDay": "",
        "focusFilter": false, "calendarSync": false, "calendarKeywords": ["Focus", "Deep work"],
        "calendarStarts": true, "calendarPausesMeetings": true, "calendarFolder": "",
        "breadcrumbs": false, "jarAtBreak": false, "allowedWindowsOn": false, "allowedWindows": [],
        "breakCoach": false, "stuckCheck": false, "stuckMinutes": 6, "patterns": false, "taskKinds": false,
        "rememberThings": false, "praise": false, "livelyEyes": false, "eyeAccessory": "auto",
        "achievements": false, "receipt": false, "stakes": false, "stakeLimit": 3, "stakeForfeit": "20 push-ups",
        "ambient": "off", "ambientVolume": 0.35, "ambientDucks": true,
        "buddiesEnabled": false, "buddyName": "", "buddyShareTask": false, "surprises": true,
        "paperclipFound": false, "installedOn": "", "surpriseLog": {}
    })");
    // These four come from the code under test, so this object says nothing about their content;
    // factoryLists spells it out.
    expected.insert(QStringLiteral("relevantApps"), jsonForm(Defaults::relevantApps()));
    expected.insert(QStringLiteral("distractingApps"), jsonForm(Defaults::distractingApps()));
    expected.insert(QStringLiteral("relevantDomains"), jsonForm(Defaults::relevantDomains()));
    expected.insert(QStringLiteral("distractingDomains"), jsonForm(Defaults::distractingDomains()));
    return expected;
}

// The value of a setting read as a number, if it is one.
template<class T>
std::optional<double> asNumber(const T &value)
{
    // if constexpr drops the conversion for types that have none, so the function can be called
    // for every setting in the table. A bool is neither int nor double and gives nothing.
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>)
        return double(value);
    else
        return std::nullopt;
}

// Works on its own copy, so a const list or a temporary can be passed. It is used where the order
// of keys does not matter.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

void TestSettingsStore::init()
{
    m_storage = std::make_unique<ScopedStorage>();
}

void TestSettingsStore::cleanup()
{
    // QTest calls cleanup after a failed test function too. The stores and defaults, being locals
    // of that function, are already gone by then.
    m_storage.reset();
}

void TestSettingsStore::freshDomainHoldsOnlyTheDefaultsAndABuddyID()
{
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);

    const QJsonObject actual = snapshot(store);
    const QJsonObject expected = expectedDefaults();
    // Comparing the keys first tells a missing or extra setting apart from a wrong default, which
    // the loop below reports by its key.
    QCOMPARE(sorted(actual.keys()), sorted(expected.keys()));
    for (const QString &key : expected.keys())
        QVERIFY2(actual.value(key) == expected.value(key), qPrintable(key));

    // Nothing but the new identity reached the file.
    const UserDefaults onDisk(settingsPath());
    // Defaults are not copied into the file. A setting the user never touched therefore stays
    // absent, and its default is worked out at each start.
    QCOMPARE(onDisk.keys(), QStringList{QStringLiteral("buddyID")});
    const QString id = onDisk.string(QStringLiteral("buddyID")).value;
    QCOMPARE(id, store.buddyID());
    // An uppercase UUID without braces. QUuid::toString gives lowercase in braces by default, so
    // the form has to be made on purpose.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                 .match(id)
                 .hasMatch(),
        qPrintable(id));
    const QStringList keys = settingKeys();
    // Written by hand, so adding or removing a setting means changing this number and
    // expectedDefaults together. The set in the next line shrinks below 87 if two settings share a
    // key.
    QCOMPARE(keys.size(), 87);
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 87);
}

// Holds the content and the order of the four lists. An intended change to a list in Defaults has
// to be repeated here.
void TestSettingsStore::factoryLists()
{
    const QStringList relevantApps{
        "org.gnome.TextEditor=GNOME Text Editor",
        "code=Visual Studio Code",
        "cursor=Cursor",
        "dev.zed.Zed=Zed",
        "org.gnome.Terminal=Terminal",
        "org.gnome.Console=Console",
        "org.kde.konsole=Konsole",
        "dev.warp.Warp=Warp",
        "com.mitchellh.ghostty=Ghostty",
        "com.figma.Desktop=Figma",
        "libreoffice-writer=LibreOffice Writer",
        "libreoffice-impress=LibreOffice Impress",
        "libreoffice-calc=LibreOffice Calc",
        "com.microsoft.Word=Microsoft Word",
        "com.microsoft.Excel=Microsoft Excel",
        "com.microsoft.Powerpoint=Microsoft PowerPoint",
        "notion.id=Notion",
        "obsidian=Obsidian",
        "sublime_text=Sublime Text",
        "org.kde.kate=Kate",
    };
    const QStringList distractingApps{
        "discord=Discord",
        "slack=Slack",
        "org.telegram.desktop=Telegram",
        "net.whatsapp.WhatsApp=WhatsApp",
        "signal-desktop=Signal",
        "net.sourceforge.liferea=Liferea",
        "kodi=Kodi",
        "steam=Steam",
    };
    // Turns each rule into one text of the form id=name, so a failed comparison prints the first
    // rule that differs.
    const auto pairs = [](const AppRuleList &rules) {
        QStringList list;
        for (const AppRule &rule : rules)
            list.append(rule.bundleID + u'=' + rule.name);
        return list;
    };
    QCOMPARE(pairs(Defaults::relevantApps()), relevantApps);
    QCOMPARE(pairs(Defaults::distractingApps()), distractingApps);
    // No domain contains a space, so equal joined texts mean equal lists in equal order.
    QCOMPARE(Defaults::relevantDomains().join(u' '),
        QStringLiteral("github.com gitlab.com stackoverflow.com developer.apple.com docs.google.com figma.com "
                       "notion.so linear.app localhost chatgpt.com"));
    QCOMPARE(Defaults::distractingDomains().join(u' '),
        QStringLiteral("reddit.com youtube.com x.com twitter.com facebook.com instagram.com tiktok.com "
                       "news.ycombinator.com netflix.com twitch.tv linkedin.com producthunt.com amazon.com ebay.com "
                       "9gag.com imgur.com discord.com bsky.app threads.net news.google.com pinterest.com"));
}

void TestSettingsStore::buddyIDIsKept()
{
    // Whatever form it was stored in, the identity is never replaced, and nothing is written.
    const QString stored = QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    // The stored id is lowercase while a new one is made in uppercase, so a store that rewrote the
    // id in its own form would be noticed.
    writeFile(settingsPath(), QJsonObject{{QStringLiteral("buddyID"), stored}});
    // The lambda closes the file on return, before the defaults object opens the same path.
    const QByteArray before = [&] {
        QFile file(settingsPath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    {
        UserDefaults defaults(settingsPath());
        SettingsStore store(defaults);
        QCOMPARE(store.buddyID(), stored);
        // The bytes alone would not show a write that is only waiting, so the pending state is
        // checked as well.
        QVERIFY(!defaults.hasUnsavedChanges());
    }
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);

    // A second store over a fresh domain's file gets the identity the first one made.
    const QString other = m_storage->configFolder() + QStringLiteral("/other.json");
    // This object is still alive when the second one reads the file, so the new id must have been
    // saved without waiting for a destructor. The store itself lasts only for the statement that
    // reads the id.
    UserDefaults first(other);
    const QString made = SettingsStore(first).buddyID();
    UserDefaults second(other);
    QCOMPARE(SettingsStore(second).buddyID(), made);
}

// Each row puts one JSON value under one key and names what the store must then show for it. Where
// the value is unusable, the expected column holds the setting's default.
void TestSettingsStore::readRules_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QJsonValue>("expected");

    // Stands for a key that is not in the file at all, which is not the same as a stored null.
    const QJsonValue missing(QJsonValue::Undefined);
    const auto text = [](const char *value) { return QJsonValue(QString::fromUtf8(value)); };
    // For arrays and objects only. A literal with a slip in it would quietly become an empty
    // object, so these texts must be valid JSON; single numbers, texts and Booleans are passed
    // directly.
    const auto json = [](const char *value) {
        const QJsonDocument document = QJsonDocument::fromJson(value);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    };
    const QJsonValue window = json(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","target":"*",
        "label":"Anything distracting","start":720,"end":780}])");

    // Typed: only a value of the right type counts.
    QTest::newRow("Double missing") << "suspiciousDelay" << missing << QJsonValue(12);
    QTest::newRow("Double as text") << "suspiciousDelay" << text("20") << QJsonValue(12);
    QTest::newRow("Double as Boolean") << "suspiciousDelay" << QJsonValue(true) << QJsonValue(12);
    QTest::newRow("Double from a whole number") << "suspiciousDelay" << QJsonValue(20) << QJsonValue(20);
    QTest::newRow("Double fraction") << "nagIntensity" << QJsonValue(0.25) << QJsonValue(0.25);
    QTest::newRow("Int as text") << "defaultMinutes" << text("45") << QJsonValue(25);
    // A fraction is not rounded to 45 or 46: a whole-number setting takes whole numbers only and
    // otherwise gives its default, 25.
    QTest::newRow("Int as fraction") << "defaultMinutes" << QJsonValue(45.5) << QJsonValue(25);
    QTest::newRow("Int whole number") << "defaultMinutes" << QJsonValue(45) << QJsonValue(45);
    // A usable number below the range is moved to its low end, 0. In the next row 1e12 does not
    // fit an int, so it counts as no number and gives the default, 540.
    QTest::newRow("Int negative") << "workStart" << QJsonValue(-2) << QJsonValue(0);
    QTest::newRow("Int beyond int") << "workStart" << QJsonValue(1e12) << QJsonValue(540);
    QTest::newRow("Int as null") << "workEnd" << QJsonValue(QJsonValue::Null) << QJsonValue(1050);
    QTest::newRow("typed Bool false") << "soundsEnabled" << QJsonValue(false) << QJsonValue(false);
    // The default here is true, so reading 0 as false would show. Only a JSON Boolean is taken.
    QTest::newRow("typed Bool as number") << "soundsEnabled" << QJsonValue(0) << QJsonValue(true);
    QTest::newRow("typed Bool as text") << "keepHistory" << text("false") << QJsonValue(true);

    // Flag: missing is false.
    QTest::newRow("flag missing") << "profanity" << missing << QJsonValue(false);
    QTest::newRow("flag true") << "profanity" << QJsonValue(true) << QJsonValue(true);
    QTest::newRow("flag as text") << "chaosMode" << text("true") << QJsonValue(false);
    QTest::newRow("prefixed flag under its plain key") << "justGo" << QJsonValue(true) << QJsonValue(true);

    // Text: missing gives the default; an empty text stays empty.
    QTest::newRow("text missing") << "stakeForfeit" << missing << text("20 push-ups");
    // Empty is a value of its own for a text. For a choice, further down, it matches no case name
    // and gives the default.
    QTest::newRow("text empty stays empty") << "stakeForfeit" << text("") << text("");
    QTest::newRow("text as number") << "stakeForfeit" << QJsonValue(20) << text("20 push-ups");
    QTest::newRow("eyeAccessory missing") << "eyeAccessory" << missing << text("auto");
    QTest::newRow("eyeAccessory set") << "eyeAccessory" << text("none") << text("none");

    // Choice: exact case names only.
    QTest::newRow("choice wrong case") << "personality" << text("Gremlin") << text("passiveAggressive");
    QTest::newRow("choice exact") << "personality" << text("gremlin") << text("gremlin");
    QTest::newRow("choice empty") << "personality" << text("") << text("passiveAggressive");
    QTest::newRow("choice as number") << "personality" << QJsonValue(2) << text("passiveAggressive");
    QTest::newRow("hint at the cursor") << "hintPlacement" << text("cursor") << text("cursor");
    QTest::newRow("cleanup quit") << "backToWorkCleanup" << text("quit") << text("quit");
    // Nothing is trimmed, so the leading space makes the name unknown.
    QTest::newRow("cleanup padded") << "backToWorkCleanup" << text(" hide") << text("none");
    QTest::newRow("ambient under its plain key") << "ambient" << text("cafe") << text("cafe");

    // JSON: the whole value reads, or the default applies; empty stays empty.
    QTest::newRow("workDays empty stays empty") << "workDays" << json("[]") << json("[]");
    // Repeats and order survive, since only the types of the members are judged and not what they
    // say.
    QTest::newRow("workDays kept as stored") << "workDays" << json("[7,1,1]") << json("[7,1,1]");
    // One bad member rejects the whole list: the good 2 is not kept, and the default comes back
    // complete.
    QTest::newRow("workDays with text") << "workDays" << json(R"([2,"3"])") << json("[2,3,4,5,6]");
    QTest::newRow("workDays with fraction") << "workDays" << json("[2.5]") << json("[2,3,4,5,6]");
    QTest::newRow("workDays an object") << "workDays" << json("{}") << json("[2,3,4,5,6]");
    QTest::newRow("workDays as text") << "workDays" << text("[2,3]") << json("[2,3,4,5,6]");
    QTest::newRow("relevantApps without a name")
        << "relevantApps" << json(R"([{"bundleID":"code","name":"Code"},{"bundleID":"vim"}])")
        << jsonForm(Defaults::relevantApps());
    QTest::newRow("relevantApps name a number")
        << "relevantApps" << json(R"([{"bundleID":"code","name":3}])") << jsonForm(Defaults::relevantApps());
    QTest::newRow("relevantApps empty stays empty") << "relevantApps" << json("[]") << json("[]");
    // A stored list replaces the factory list as a whole; the two are not merged.
    QTest::newRow("relevantApps stored before the factory list changed")
        << "relevantApps" << json(R"([{"bundleID":"org.gnome.gedit","name":"gedit"},{"bundleID":"code","name":"Code"}])")
        << json(R"([{"bundleID":"org.gnome.gedit","name":"gedit"},{"bundleID":"code","name":"Code"}])");
    // A surplus member of an object is left out and the rule is kept, while a missing one, as in
    // the row without a name, rejects the list.
    QTest::newRow("distractingApps extra member ignored")
        << "distractingApps" << json(R"([{"bundleID":"steam","name":"Steam","icon":"x"}])")
        << json(R"([{"bundleID":"steam","name":"Steam"}])");
    QTest::newRow("domains with a number")
        << "distractingDomains" << json(R"(["x.com",3])") << jsonForm(Defaults::distractingDomains());
    QTest::newRow("domains kept in order")
        << "relevantDomains" << json(R"(["b.org","a.org"])") << json(R"(["b.org","a.org"])");
    QTest::newRow("calendarKeywords empty") << "calendarKeywords" << json("[]") << json("[]");
    QTest::newRow("allowedWindows good") << "allowedWindows" << window << window;
    QTest::newRow("allowedWindows without label")
        << "allowedWindows"
        << json(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","target":"*","start":720,"end":780}])") << json("[]");
    QTest::newRow("surpriseLog kept") << "surpriseLog" << json(R"({"ghost":"2024-10-31"})")
                                      << json(R"({"ghost":"2024-10-31"})");
    QTest::newRow("surpriseLog with a number") << "surpriseLog" << json(R"({"ghost":1})") << json("{}");
    QTest::newRow("surpriseLog an array") << "surpriseLog" << json("[]") << json("{}");
    // Zero and negative numbers are ordinary values in this map and must not be dropped.
    QTest::newRow("browserConsent kept") << "browserConsent" << json(R"({"chromium":0,"opera":-1743})")
                                         << json(R"({"chromium":0,"opera":-1743})");
    QTest::newRow("browserConsent with text") << "browserConsent" << json(R"({"chromium":"0"})") << json("{}");
    QTest::newRow("calendarFolder set") << "calendarFolder" << text("/home/me/cal") << text("/home/me/cal");
    QTest::newRow("calendarFolder as number") << "calendarFolder" << QJsonValue(3) << text("");
}

void TestSettingsStore::readRules()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, stored);
    QFETCH(QJsonValue, expected);

    QJsonObject file;
    // For a missing row nothing is inserted, so the file is an empty object and the key is truly
    // absent.
    if (!stored.isUndefined())
        file.insert(key, stored);
    writeFile(settingsPath(), file);

    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    const QJsonValue actual = snapshot(store).value(key);
    if (actual != expected) {
        qWarning() << "read" << actual << "expected" << expected;
        QFAIL("wrong value");
    }
    // Reading never writes a setting back.
    QCOMPARE(defaults.object(key).value_or(QJsonValue(QJsonValue::Undefined)), stored);
}

void TestSettingsStore::everySetterWritesItsKeyAtOnce()
{
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    // The macro takes its one entry out after each setter. The count of 1 therefore holds for each
    // setting in turn, and a second signal from any setter would be noticed.
    QSignalSpy any(&store, &SettingsStore::settingChanged);
    // Collects what each setter was given, for the comparison with a new store at the end.
    QJsonObject wanted;

// Expanded for each setting. After the setter call the getter, the setting's own signal, the
// common signal and the file must all agree on the new value. The file is read while the store and
// its defaults still live, so a write put off until later would fail. The braces keep value, spy
// and onDisk local to one setting.
#define ZY_CHECK_SETTER(Type, name, Name, key, Rule, def)                                                              \
    {                                                                                                                  \
        const Type value = changed(store.name());                                                                      \
        QSignalSpy spy(&store, &SettingsStore::name##Changed);                                                         \
        store.set##Name(value);                                                                                        \
        QVERIFY2(store.name() == value, key);                                                                          \
        QVERIFY2(spy.count() == 1 && spy.at(0).at(0).value<Type>() == value, key);                                     \
        QCOMPARE(any.count(), 1);                                                                                      \
        QCOMPARE(any.takeFirst().at(0).toString(), QStringLiteral(key));                                               \
        const UserDefaults onDisk(settingsPath());                                                                     \
        QVERIFY2(onDisk.object(QStringLiteral(key)) == jsonForm(value), key);                                          \
        wanted.insert(QStringLiteral(key), jsonForm(value));                                                           \
    }
    ZY_SETTINGS(ZY_CHECK_SETTER)
#undef ZY_CHECK_SETTER

    // The file holds exactly the settings' own keys (never a "stored…" name) and the identity.
    const UserDefaults onDisk(settingsPath());
    // All setters have run by now, so a surplus key means that one wrote under a second name, and
    // a missing key that one wrote elsewhere.
    QCOMPARE(sorted(onDisk.keys()), sorted(settingKeys() << QStringLiteral("buddyID")));

    // A new store over the same file reads every value back.
    UserDefaults again(settingsPath());
    SettingsStore reread(again);
    const QJsonObject actual = snapshot(reread);
    for (const QString &key : wanted.keys())
        QVERIFY2(actual.value(key) == wanted.value(key), qPrintable(key));
    QCOMPARE(reread.buddyID(), store.buddyID());
}

void TestSettingsStore::plainNamesFollowTheStoredSwitches()
{
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
// The macro mentions setters before its declaration, which works because the name is looked up
// only where the macro is expanded, further down. The old value is copied first, so the check also
// proves that the plain getter moved along with the stored one.
#define ZY_CHECK_PLAIN(Type, plain, stored)                                                                            \
    {                                                                                                                  \
        QVERIFY2(store.plain() == store.stored(), #plain);                                                             \
        const Type before = store.plain();                                                                             \
        setters.value(QStringLiteral(#stored))();                                                                      \
        QVERIFY2(store.plain() == store.stored() && store.plain() != before, #plain);                                  \
    }
    // ZY_CHECK_PLAIN knows only the getter's name, not the capitalised one a setter call needs, so
    // the calls are gathered from the full table under the getter's name. Each stored name must be
    // in that table: an absent one would give an empty function, and calling that throws.
    QHash<QString, std::function<void()>> setters;
#define ZY_COLLECT_SETTER(Type, name, Name, key, Rule, def)                                                            \
    setters.insert(QStringLiteral(#name), [&store] { store.set##Name(changed(store.name())); });
    ZY_SETTINGS(ZY_COLLECT_SETTER)
#undef ZY_COLLECT_SETTER
    ZY_STORED_SWITCHES(ZY_CHECK_PLAIN)
#undef ZY_CHECK_PLAIN
}

void TestSettingsStore::settersNeitherValidateNorClamp()
{
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    // The values are out of range or odd on purpose. The getters must return them as they were
    // set, because range limits are applied on reading the file and not in a setter.
    store.setNagIntensity(7.5);
    store.setDefaultMinutes(-3);
    store.setWorkDays({9, 0, 9});
    store.setBuddyName(QStringLiteral("   "));
    QCOMPARE(store.nagIntensity(), 7.5);
    QCOMPARE(store.defaultMinutes(), -3);
    QCOMPARE(store.workDays(), WeekdayList({9, 0, 9}));

    // The next start brings the numbers into range; the rest reads back as written.
    UserDefaults again(settingsPath());
    SettingsStore reread(again);
    // 7.5 comes down to the upper end and −3 goes up to the low end. The days 9 and 0 stay, since
    // no range applies to members of a list.
    QCOMPARE(reread.nagIntensity(), 1.0);
    QCOMPARE(reread.defaultMinutes(), 0);
    QCOMPARE(reread.workDays(), WeekdayList({9, 0, 9}));
    QCOMPARE(reread.buddyName(), QStringLiteral("   "));
}

void TestSettingsStore::numbersReadAreBroughtIntoRange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored"); // the JSON text of the value
    QTest::addColumn<QJsonValue>("expected");

    // Puts the key in front of the case name, so that names such as below can be used again for
    // each key and a failure still says which setting it was.
    const auto rows = [](const char *key, const QList<std::tuple<const char *, QByteArray, QJsonValue>> &cases) {
        for (const auto &[name, stored, expected] : cases)
            QTest::addRow("%s %s", key, name) << QString::fromLatin1(key) << stored << expected;
    };
    // Each key: below, above, inside, and something that is no usable number (its default).
    rows("nagIntensity",
        { { "below", "-0.5", 0.0 }, { "above", "3.0", 1.0 }, { "inside", "0.3", 0.3 }, { "text", "\"1\"", 0.5 },
            { "huge", "1e308", 1.0 } });
    // Zero is inside the range and must stay zero instead of being taken for a value that was not
    // set.
    rows("voiceVolume", { { "below", "-0.2", 0.0 }, { "silent", "0", 0.0 }, { "above", "2", 1.0 }, { "inside", "0.45", 0.45 },
                            { "text", "\"loud\"", 0.8 } });
    rows("ambientVolume", { { "below", "-1", 0.0 }, { "above", "1.5", 1.0 }, { "inside", "0.2", 0.2 },
                              { "Boolean", "true", 0.35 } });
    rows("suspiciousDelay",
        { { "below", "-12", 5.0 }, { "above", "600", 60.0 }, { "inside", "7.5", 7.5 }, { "object", "{}", 12.0 } });
    // The low end itself, 15, belongs to the range.
    rows("interventionDelay",
        { { "below", "0", 15.0 }, { "above", "181", 180.0 }, { "inside", "15", 15.0 }, { "null", "null", 40.0 } });
    // 0 is the low end here and a valid setting, while customMinutes in the next group starts at
    // 1.
    rows("defaultMinutes",
        { { "below", "-5", 0 }, { "above", "601", 600 }, { "open timer", "0", 0 }, { "fraction", "12.5", 25 } });
    rows("customMinutes", { { "below", "0", 1 }, { "above", "5000", 600 }, { "inside", "600", 600 },
                              { "text", "\"45\"", 90 } });
    // 121 fits an int and is brought down to 120. 1e12 does not fit, so it gives the default, 50,
    // and not the upper end. For a fractional setting such as nagIntensity even 1e308 is a usable
    // number and goes to the end of the range.
    rows("breakThresholdMinutes",
        { { "below", "1", 15 }, { "above", "121", 120 }, { "inside", "15", 15 }, { "beyond int", "1e12", 50 } });
    rows("breakLengthMinutes", { { "below", "-3", 3 }, { "above", "31", 30 }, { "inside", "3", 3 },
                                   { "fraction", "4.5", 10 } });
    rows("checkInMinutes",
        { { "below", "-30", 0 }, { "above", "90", 60 }, { "off", "0", 0 }, { "text", "\"15\"", 30 } });
    rows("stuckMinutes", { { "below", "2", 3 }, { "above", "21", 20 }, { "inside", "20", 20 }, { "array", "[6]", 6 } });
    rows("stakeLimit", { { "below", "0", 1 }, { "above", "50", 20 }, { "inside", "1", 1 }, { "fraction", "2.5", 3 } });
    // For the four times of day the upper end is 1439, one less than 24 × 60, so 1440 is the first
    // value that is too high.
    rows("workStart", { { "below", "-60", 0 }, { "above", "1440", 1439 }, { "inside", "0", 0 }, { "text", "\"9\"", 540 } });
    rows("workEnd", { { "below", "-1", 0 }, { "above", "5000", 1439 }, { "inside", "1439", 1439 },
                        { "fraction", "1000.5", 1050 } });
    rows("lunchStart", { { "below", "-720", 0 }, { "above", "99999", 1439 }, { "inside", "700", 700 },
                           { "null", "null", 720 } });
    rows("lunchEnd", { { "below", "-2", 0 }, { "above", "1500", 1439 }, { "inside", "800", 800 },
                         { "Boolean", "false", 780 } });
}

void TestSettingsStore::numbersReadAreBroughtIntoRange()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    QFETCH(QJsonValue, expected);

    // Joined from bytes, so the number stands in the file exactly as the row spells it.
    writeFile(settingsPath(), "{\"" + key.toUtf8() + "\": " + stored + "}");
    UserDefaults defaults(settingsPath());
    const std::optional<QJsonValue> written = defaults.object(key);
    // A row that is not valid JSON would make the store fall back to its default, which could pass
    // for a result of the range rule. This stops such a row with its own message.
    QVERIFY2(written, "the file was not read as written");
    SettingsStore store(defaults);
    const QJsonValue actual = snapshot(store).value(key);
    if (actual != expected) {
        qWarning() << "read" << actual << "expected" << expected;
        QFAIL("wrong value");
    }
    // Reading mends nothing in the file: the user's value stays as written.
    QVERIFY(UserDefaults(settingsPath()).object(key) == written);
}

void TestSettingsStore::numberThatIsNotFiniteGivesTheFallback()
{
    // JSON cannot carry these, but a range must not turn one into an end of itself.
    const double inf = std::numeric_limits<double>::infinity();
    // The second argument is the fallback. NaN compares false with both ends, so limiting by
    // comparisons alone would let it through.
    QCOMPARE(SettingRanges::nagIntensity.bound(std::numeric_limits<double>::quiet_NaN(), 0.5), 0.5);
    // Plain limiting would give the upper end, 60, here and the low end, 15, in the next line.
    QCOMPARE(SettingRanges::suspiciousDelay.bound(inf, 12.0), 12.0);
    QCOMPARE(SettingRanges::interventionDelay.bound(-inf, 40.0), 40.0);
}

void TestSettingsStore::everyNumberReadHasARange()
{
    // Any setting read as a number has a range, so none can carry an absurd value into the
    // engines: a billion minutes, seconds or volume steps is outside each of them.
    for (const double absurd : { 1e9, -1e9 }) {
        // 1e9 still fits an int, so whole-number settings take the path through their range and
        // not the fallback for numbers that do not fit.
        QJsonObject file;
// Picks the int and double settings from the table; the others stay out of the file and keep their
// defaults.
#define ZY_ABSURD(Type, name, Name, key, Rule, def)                                                                    \
    if constexpr (std::is_same_v<Type, int> || std::is_same_v<Type, double>)                                          \
        file.insert(QStringLiteral(key), absurd);
        ZY_SETTINGS(ZY_ABSURD)
#undef ZY_ABSURD
        writeFile(settingsPath(), file);
        UserDefaults defaults(settingsPath());
        SettingsStore store(defaults);
// The limit of 1440 lies just above the largest upper end, 1439. A new number setting with a wider
// range would need a higher limit here; one without any range fails because it returns the absurd
// value itself.
#define ZY_CHECK_BOUNDED(Type, name, Name, key, Rule, def)                                                             \
    if (const std::optional<double> number = asNumber(store.name()))                                                   \
        QVERIFY2(*number != absurd && std::abs(*number) <= 1440, key);
        ZY_SETTINGS(ZY_CHECK_BOUNDED)
#undef ZY_CHECK_BOUNDED
    }
}

// A usable voiceMode decides, even when it says off. Only when it is missing or unknown does
// brutalVoice count, and true there gives brutal; otherwise the mode is off.
void TestSettingsStore::voiceModeCarryOver_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("voiceMode");
    QTest::newRow("nothing stored") << QByteArray("{}") << "off";
    QTest::newRow("older brutal switch on") << QByteArray(R"({"brutalVoice":true})") << "brutal";
    QTest::newRow("older brutal switch off") << QByteArray(R"({"brutalVoice":false})") << "off";
    QTest::newRow("voice mode wins") << QByteArray(R"({"brutalVoice":true,"voiceMode":"clean"})") << "clean";
    QTest::newRow("voice mode off wins") << QByteArray(R"({"brutalVoice":true,"voiceMode":"off"})") << "off";
    // With a capital letter this is no case name, so the stored mode counts as missing and the
    // older switch decides.
    QTest::newRow("unknown mode falls back") << QByteArray(R"({"brutalVoice":true,"voiceMode":"Clean"})") << "brutal";
    QTest::newRow("filthy") << QByteArray(R"({"voiceMode":"filthy"})") << "filthy";
}

void TestSettingsStore::voiceModeCarryOver()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, voiceMode);
    writeFile(settingsPath(), parse(stored));
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    QCOMPARE(toString(store.voiceMode()), voiceMode);
}

// The sources are asked in turn: a usable shortcuts map, then shortcutEnabled being false, which
// means no binding, then a known preset in shortcut, and last the default capture combo. The rows
// combine them so that each step is seen to win over the ones after it.
void TestSettingsStore::shortcutCarryOver_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("shortcuts");

    const QByteArray defaultCapture = R"({"capture":{"keyCode":49,"modifiers":2304}})";
    const QByteArray optionJCapture = R"({"capture":{"keyCode":38,"modifiers":2048}})";

    QTest::newRow("nothing stored") << QByteArray("{}") << defaultCapture;
    QTest::newRow("older preset of the old default")
        << QByteArray(R"({"shortcut":"optionSpace"})") << QByteArray(R"({"capture":{"keyCode":49,"modifiers":2048}})");
    QTest::newRow("older switch off") << QByteArray(R"({"shortcutEnabled":false})") << QByteArray("{}");
    QTest::newRow("older switch off beats preset")
        << QByteArray(R"({"shortcutEnabled":false,"shortcut":"optionJ"})") << QByteArray("{}");
    QTest::newRow("older switch on") << QByteArray(R"({"shortcutEnabled":true})") << defaultCapture;
    // 0 is a number and not a Boolean false, so it does not switch the shortcut off and the preset
    // still applies.
    QTest::newRow("older switch as number")
        << QByteArray(R"({"shortcutEnabled":0,"shortcut":"optionJ"})") << optionJCapture;
    QTest::newRow("older preset") << QByteArray(R"({"shortcut":"optionJ"})") << optionJCapture;
    QTest::newRow("older preset with switch on") << QByteArray(R"({"shortcutEnabled":true,"shortcut":"commandShiftJ"})")
                                                 << QByteArray(R"({"capture":{"keyCode":38,"modifiers":768}})");
    QTest::newRow("unknown older preset") << QByteArray(R"({"shortcut":"optionj"})") << defaultCapture;
    QTest::newRow("stored map wins") << QByteArray(R"({"shortcuts":{"open":{"keyCode":49,"modifiers":2048}},
        "shortcutEnabled":false,"shortcut":"optionJ"})")
                                     << QByteArray(R"({"open":{"keyCode":49,"modifiers":2048}})");
    // An empty map is usable and means that no action has a shortcut, so neither the older keys
    // nor the default fill it.
    QTest::newRow("stored empty map") << QByteArray(R"({"shortcuts":{}})") << QByteArray("{}");
    // An unknown action costs only its own entry. A damaged combo, as in the next row, makes the
    // whole map unusable and lets the older keys speak.
    QTest::newRow("unknown action dropped") << QByteArray(R"({"shortcuts":{"capture":{"keyCode":38,"modifiers":2048},
        "break":{"keyCode":11,"modifiers":2048}}})")
                                            << optionJCapture;
    QTest::newRow("unusable map falls back") << QByteArray(R"({"shortcuts":{"capture":{"keyCode":"38"}},
        "shortcut":"optionJ"})") << optionJCapture;
    // An array is no map even when it is empty, and there are no older keys here, so the default
    // applies.
    QTest::newRow("map as an array") << QByteArray(R"({"shortcuts":[]})") << defaultCapture;
}

void TestSettingsStore::shortcutCarryOver()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, shortcuts);
    writeFile(settingsPath(), parse(stored));
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    QCOMPARE(shortcutsToJson(store.shortcuts()), parse(shortcuts));
    // The separate capture getter has to agree with the map: nothing when the action has no entry,
    // otherwise that entry.
    const auto capture = store.shortcuts().constFind(ShortcutAction::capture);
    if (capture == store.shortcuts().constEnd())
        QCOMPARE(store.captureShortcut(), std::nullopt);
    else
        QCOMPARE(store.captureShortcut(), *capture);
}

void TestSettingsStore::olderKeysAreNeverWritten()
{
    const QJsonObject stored = parse(R"({"brutalVoice":true,"shortcutEnabled":true,"shortcut":"optionJ",
        "buddyID":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})");
    writeFile(settingsPath(), stored);
    {
        UserDefaults defaults(settingsPath());
        SettingsStore store(defaults);
        // Both older values are in force at first, so the setters below really replace something
        // that was carried over.
        QCOMPARE(store.captureShortcut(), optionJ);
        QCOMPARE(toString(store.voiceMode()), QStringLiteral("brutal"));
        store.setVoiceMode(VoiceMode::clean);
        store.setShortcut(optionSpace, ShortcutAction::capture);
    }
    // The new keys are written; the older ones stay as they were.
    const UserDefaults onDisk(settingsPath());
    // The older values now contradict the new ones, which does no harm because voiceMode and
    // shortcuts are asked first.
    QCOMPARE(onDisk.object(QStringLiteral("brutalVoice")), QJsonValue(true));
    QCOMPARE(onDisk.object(QStringLiteral("shortcutEnabled")), QJsonValue(true));
    QCOMPARE(onDisk.object(QStringLiteral("shortcut")), QJsonValue(QStringLiteral("optionJ")));
    // buddyID was in the file from the start, so exactly two keys may be new.
    QCOMPARE(
        sorted(onDisk.keys()), sorted(stored.keys() << QStringLiteral("voiceMode") << QStringLiteral("shortcuts")));
}

// Follows one store through a chain of bindings, each step building on the one before. setShortcut
// returns the action that lost its combo, or nothing, and a combo belongs to one action at a time.
void TestSettingsStore::setShortcutTakesTheBindingAway()
{
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    QCOMPARE(store.captureShortcut(), ctrlAltSpace);

    // Ctrl+Alt+Space moves from capture to open.
    auto lost = store.setShortcut(ctrlAltSpace, ShortcutAction::open);
    QVERIFY(lost == ShortcutAction::capture);
    // capture is gone from the map altogether; it does not stay behind with an empty combo, nor
    // does it return to the default.
    QCOMPARE(shortcutsToJson(store.shortcuts()), parse(R"({"open":{"keyCode":49,"modifiers":2304}})"));
    QCOMPARE(store.captureShortcut(), std::nullopt);

    // Binding an action to the combo it already holds takes nothing from anyone.
    lost = store.setShortcut(ctrlAltSpace, ShortcutAction::open);
    QVERIFY(!lost);

    // Different combos live side by side; the same key with other modifiers is another combo.
    lost = store.setShortcut(KeyCombo{49, 0x1800}, ShortcutAction::capture);
    QVERIFY(!lost);
    QCOMPARE(store.shortcuts().size(), 2);

    // Nothing for open removes its entry and displaces nobody.
    lost = store.setShortcut(std::nullopt, ShortcutAction::open);
    QVERIFY(!lost);
    QCOMPARE(shortcutsToJson(store.shortcuts()), parse(R"({"capture":{"keyCode":49,"modifiers":6144}})"));
    // The last state must also be in the file, where an action without a shortcut has no entry.
    QCOMPARE(UserDefaults(settingsPath()).object(QStringLiteral("shortcuts")),
        QJsonValue(parse(R"({"capture":{"keyCode":49,"modifiers":6144}})")));
}

void TestSettingsStore::setShortcutWritesOnceAndEndsTheCarryOver()
{
    // With only the older switch stored, and off, the store starts without any binding instead of
    // the default one.
    writeFile(settingsPath(), parse(R"({"shortcutEnabled":false})"));
    {
        UserDefaults defaults(settingsPath());
        SettingsStore store(defaults);
        QCOMPARE(store.captureShortcut(), std::nullopt);
        QSignalSpy changes(&store, &SettingsStore::shortcutsChanged);
        store.setShortcut(optionJ, ShortcutAction::jar);
        // Setting one shortcut rewrites the map as a whole, yet it must be announced once.
        QCOMPARE(changes.count(), 1);
    }
    // From now on the stored map rules; the older switch no longer matters.
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    // shortcutEnabled is no longer asked. capture stays unbound for another reason than before:
    // the map that was written holds jar alone, and a stored map is not topped up with the
    // default.
    QCOMPARE(shortcutsToJson(store.shortcuts()), parse(R"({"jar":{"keyCode":38,"modifiers":2048}})"));
}

void TestSettingsStore::resetListsRestoresTheFactoryLists()
{
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    // All five list settings are moved off their defaults, some to an empty list, since empty
    // counts as a value and must be reset too. calendarKeywords is the one that resetLists has to
    // leave alone.
    store.setRelevantApps({});
    store.setDistractingApps({AppRule{QStringLiteral("x"), QStringLiteral("X")}});
    store.setRelevantDomains({});
    store.setDistractingDomains({QStringLiteral("example.org")});
    store.setCalendarKeywords({});

    // Made after the setters above, so it counts the signals of resetLists only.
    QSignalSpy any(&store, &SettingsStore::settingChanged);
    store.resetLists();
    QCOMPARE(any.count(), 4);
    // The signals come in a fixed order, checked at both ends: the relevant apps first, the
    // distracting domains last.
    QCOMPARE(any.at(0).at(0).toString(), QStringLiteral("relevantApps"));
    QCOMPARE(any.at(3).at(0).toString(), QStringLiteral("distractingDomains"));

    UserDefaults again(settingsPath());
    SettingsStore reread(again);
    QCOMPARE(reread.relevantApps(), Defaults::relevantApps());
    QCOMPARE(reread.distractingApps(), Defaults::distractingApps());
    QCOMPARE(reread.relevantDomains(), Defaults::relevantDomains());
    QCOMPARE(reread.distractingDomains(), Defaults::distractingDomains());
    // Only the four lists: other list settings keep their value.
    QCOMPARE(reread.calendarKeywords(), QStringList());
}

// stakeLimitInForce raises anything below 1 to 1 and sets no upper end: 50 stays 50 here, although
// a 50 read from a file would come down to 20.
void TestSettingsStore::stakeLimitInForce_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("inForce");
    QTest::newRow("default") << 3 << 3;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -4 << 1;
    QTest::newRow("large") << 50 << 50;
}

void TestSettingsStore::stakeLimitInForce()
{
    QFETCH(int, stored);
    QFETCH(int, inForce);
    // Through the setter, which takes any number; the file's value is in range already.
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    store.setStakeLimit(stored);
    // The plain getter still shows the number as set; the lower bound exists only in
    // stakeLimitInForce.
    QCOMPARE(store.stakeLimit(), stored);
    QCOMPARE(store.stakeLimitInForce(), inForce);
}

// The last two rows are valid JSON but hold no object, and must be treated like the text that does
// not parse.
void TestSettingsStore::unusableFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not JSON") << QByteArray(R"({"personality": "gremlin", )");
    QTest::newRow("an array") << QByteArray(R"(["personality", "gremlin"])");
    QTest::newRow("a number") << QByteArray("42");
}

void TestSettingsStore::unusableFileIsSetAside()
{
    QFETCH(QByteArray, bytes);
    writeFile(settingsPath(), bytes);

    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    // The store starts as if there had been no file: the gremlin in the first two rows must not be
    // picked up.
    QCOMPARE(snapshot(store), expectedDefaults());

    // The user's file is kept beside the new one, byte for byte.
    const QStringList aside =
        QDir(m_storage->configFolder()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
    // The end of the name varies, so the file is found by a pattern, and there must be exactly one
    // such copy.
    QCOMPARE(aside.size(), 1);
    QFile kept(m_storage->configFolder() + u'/' + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);

    // The new file is a good one holding only the new identity, and it takes further changes.
    store.setPersonality(Personality::deadpan);
    const UserDefaults onDisk(settingsPath());
    // Two keys only: neither the defaults nor anything from the file that was set aside may get
    // into the new one.
    QCOMPARE(sorted(onDisk.keys()), sorted({QStringLiteral("buddyID"), QStringLiteral("personality")}));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "TestSettingsStore.moc"
