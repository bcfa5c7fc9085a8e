/*
 * Puts a settings store through setter calls and preset applications, then compares what it
 * derives from them with tables of expected results. Tests that need a store build a UserDefaults
 * on a JSON file in a temporary config folder, then a SettingsStore on top of it. Preset rows are
 * lists of text steps, which run() turns into setter calls through a map built from the
 * ZY_SETTINGS macro.
 */
#include "storage/SettingsStore.h"

#include "TestSupport.h"
#include "buddies/BuddyStatus.h"
#include "storage/SettingsTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace SettingsTest;

// The values the settings store derives rather than stores: the usage preset, the schedule,
// the nag label and the names shown to buddies.
class TestUsagePresets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void preset_data();
    void preset();
    void applyWritesEverySwitchOfThePreset_data();
    void applyWritesEverySwitchOfThePreset();
    void simpleTurnsTheFurtherSwitchesOff();
    void nagLabel_data();
    void nagLabel();
    void defaultBuddyName_data();
    void defaultBuddyName();
    void buddyDisplayName_data();
    void buddyDisplayName();
    void schedule();

private:
    QString settingsPath() const { return m_storage->configFolder() + QStringLiteral("/settings.json"); }

    // Qt Test calls init() and cleanup() around every data row too, so no row sees settings
    // written by another.
    std::unique_ptr<ScopedStorage> m_storage;
};

namespace {

// The sixteen switches of the presets, by key.
const QStringList presetSwitches{"justGo", "guessTask", "captureStarts", "askFirstStep", "dailyPlan", "workHours",
    "breadcrumbs", "jarAtBreak", "breakCoach", "stuckCheck", "patterns", "taskKinds", "allowAutomation", "focusFilter",
    "calendarSync", "allowedWindowsOn"};

// Takes the setting's type as T so that if constexpr can drop the insert for settings that are not
// bool. The setter is a generic lambda, and turning it into a function taking bool would otherwise
// compile its body with a bool for a setting of another type.
template<class T, class Setter>
void addSwitch(QHash<QString, std::function<void(bool)>> &switches, const QString &key, Setter setter)
{
    if constexpr (std::is_same_v<T, bool>)
        switches.insert(key, setter);
}

// Runs steps such as "apply:workday", "dailyPlan=on" or "stuckCheck=off" against a store.
void run(SettingsStore &store, const QStringList &steps)
{
    QHash<QString, std::function<void(bool)>> switches;
// Expands once for each entry of ZY_SETTINGS and pastes the setter's name together, so
// AllowAutomation as Name yields store.setAllowAutomation(on).
#define ZY_COLLECT_SWITCH(Type, name, Name, key, Rule, def)                                                            \
    addSwitch<Type>(switches, QStringLiteral(key), [&store](auto on) { store.set##Name(on); });
    ZY_SETTINGS(ZY_COLLECT_SWITCH)
#undef ZY_COLLECT_SWITCH

    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("apply:"))) {
            const auto preset = fromString<UsagePreset>(step.mid(6));
            // A failed check records the failure and returns from run() alone; the calling test
            // carries on with the steps done so far.
            QVERIFY2(preset, qPrintable(step));
            store.apply(*preset);
            continue;
        }
        const QStringList parts = step.split(u'=');
        // "dailyPlan=on" gives the parts dailyPlan and on. A misspelt key, or one whose setting is
        // not a bool, is missing from the map and stops here with the step as the message.
        QVERIFY2(parts.size() == 2 && switches.contains(parts[0]), qPrintable(step));
        switches.value(parts[0])(parts[1] == QLatin1String("on"));
    }
}

} // namespace

void TestUsagePresets::init()
{
    m_storage = std::make_unique<ScopedStorage>();
}

void TestUsagePresets::cleanup()
{
    m_storage.reset();
}

// Each row is a list of steps and the preset expected afterwards. An empty name means that no
// preset matches the switches.
void TestUsagePresets::preset_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("preset");

    QTest::newRow("fresh store") << QStringList() << "simple";
    QTest::newRow("other switches do not count")
        << QStringList{"rememberThings=on", "praise=on", "stakes=on", "lunchBreak=on", "achievements=on"} << "simple";
    // The further switches are the last four in presetSwitches: allowAutomation, focusFilter,
    // calendarSync and allowedWindowsOn. simple needs them off as well.
    QTest::newRow("one further switch breaks simple") << QStringList{"allowAutomation=on"} << "";
    QTest::newRow("calendar sync breaks simple") << QStringList{"calendarSync=on"} << "";
    QTest::newRow("one starting switch") << QStringList{"justGo=on"} << "";

    QTest::newRow("workday applied") << QStringList{"apply:workday"} << "workday";
    // The preset is read from the switch values, so setting the same four by hand, in another
    // order and without apply(), gives the same answer.
    QTest::newRow("workday by hand") << QStringList{"workHours=on", "guessTask=on", "justGo=on", "captureStarts=on"}
                                     << "workday";
    // workday takes no notice of the further switches, whether one or all four are on.
    QTest::newRow("workday with automation") << QStringList{"apply:workday", "allowAutomation=on"} << "workday";
    QTest::newRow("workday with all further") << QStringList{"apply:workday", "allowAutomation=on", "focusFilter=on",
                                                     "calendarSync=on", "allowedWindowsOn=on"}
                                              << "workday";
    // Among the first twelve switches workday wants exactly its own four on: one extra is enough
    // to lose the match, and so is one missing.
    QTest::newRow("workday with a daily plan") << QStringList{"apply:workday", "dailyPlan=on"} << "";
    QTest::newRow("workday with a first step") << QStringList{"apply:workday", "askFirstStep=on"} << "";
    QTest::newRow("workday with one coaching switch") << QStringList{"apply:workday", "breadcrumbs=on"} << "";
    QTest::newRow("workday without guessing") << QStringList{"apply:workday", "guessTask=off"} << "";

    QTest::newRow("coach applied") << QStringList{"apply:coach"} << "coach";
    QTest::newRow("coach with all further")
        << QStringList{"apply:coach", "allowAutomation=on", "focusFilter=on"} << "coach";
    QTest::newRow("coach without stuck check") << QStringList{"apply:coach", "stuckCheck=off"} << "";
    QTest::newRow("coach without task kinds") << QStringList{"apply:coach", "taskKinds=off"} << "";
    QTest::newRow("coach without first step") << QStringList{"apply:coach", "askFirstStep=off"} << "";
    QTest::newRow("coach without work hours") << QStringList{"apply:coach", "workHours=off"} << "";
    // Applying workday has to turn off the eight switches that coach has beyond workday's four,
    // otherwise nothing would match.
    QTest::newRow("coach then workday") << QStringList{"apply:coach", "apply:workday"} << "workday";
    // Automation is switched on in between, so this matches only if applying simple clears the
    // further switches too.
    QTest::newRow("coach then simple") << QStringList{"apply:coach", "allowAutomation=on", "apply:simple"} << "simple";
}

void TestUsagePresets::preset()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, preset);
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    run(store, steps);
    const auto actual = store.preset();
    QCOMPARE(actual ? toString(*actual) : QString(), preset);
}

// The assignments column is the number of switches a preset writes: simple covers all sixteen,
// workday and coach only the first twelve.
void TestUsagePresets::applyWritesEverySwitchOfThePreset_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<int>("assignments");

    QTest::newRow("simple") << "simple" << QStringList() << 16;
    QTest::newRow("workday") << "workday" << QStringList{"justGo", "guessTask", "captureStarts", "workHours"} << 12;
    QTest::newRow("coach") << "coach"
                           << QStringList{"justGo", "guessTask", "captureStarts", "askFirstStep", "dailyPlan",
                                  "workHours", "breadcrumbs", "jarAtBreak", "breakCoach", "stuckCheck", "patterns",
                                  "taskKinds"}
                           << 12;
}

void TestUsagePresets::applyWritesEverySwitchOfThePreset()
{
    QFETCH(QString, preset);
    QFETCH(QStringList, on);
    QFETCH(int, assignments);

    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    QSignalSpy any(&store, &SettingsStore::settingChanged);
    store.apply(*fromString<UsagePreset>(preset));

    // Every switch of the preset is assigned and written, also when it keeps its value.
    QCOMPARE(any.count(), assignments);
    const UserDefaults onDisk(settingsPath());
    // The file holds one key besides the switches: 17 keys after simple, 13 after workday or
    // coach.
    QCOMPARE(onDisk.keys().size(), assignments + 1);
    // mid() takes the first 12 or 16 keys, so the four further switches must stay at the end of
    // presetSwitches.
    for (const QString &key : presetSwitches.mid(0, assignments)) {
        const auto stored = onDisk.boolean(key);
        QVERIFY2(stored.found(), qPrintable(key));
        QVERIFY2(stored.value == on.contains(key), qPrintable(key));
    }
}

// Starts from all sixteen switches on, coach's twelve plus the four further ones, so that each
// preset applied has something to turn off or to spare.
void TestUsagePresets::simpleTurnsTheFurtherSwitchesOff()
{
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    run(store, {"apply:coach", "allowAutomation=on", "focusFilter=on", "calendarSync=on", "allowedWindowsOn=on"});

    // workday leaves the four further switches as they were...
    store.apply(UsagePreset::workday);
    QVERIFY(store.allowAutomation() && store.focusFilter() && store.calendarSync() && store.allowedWindowsOn());

    // ...simple turns them off with everything else.
    store.apply(UsagePreset::simple);
    QVERIFY(!store.allowAutomation() && !store.focusFilter() && !store.calendarSync() && !store.allowedWindowsOn());
    QVERIFY(store.preset() == UsagePreset::simple);
}

// A limit belongs to the label above it: 0.2 is already Firm while 0.1999 is still Polite. Values
// outside 0 to 1 get the label of the nearer end.
void TestUsagePresets::nagLabel_data()
{
    QTest::addColumn<double>("intensity");
    QTest::addColumn<QString>("label");
    QTest::newRow("below zero") << -1.0 << "Polite";
    QTest::newRow("zero") << 0.0 << "Polite";
    QTest::newRow("just below 0.2") << 0.1999 << "Polite";
    QTest::newRow("0.2") << 0.2 << "Firm";
    QTest::newRow("just below 0.45") << 0.4499 << "Firm";
    QTest::newRow("0.45") << 0.45 << "Pushy";
    QTest::newRow("default 0.5") << 0.5 << "Pushy";
    QTest::newRow("0.7") << 0.7 << "Relentless";
    QTest::newRow("just below 0.9") << 0.8999 << "Relentless";
    QTest::newRow("0.9") << 0.9 << "Unbearable";
    QTest::newRow("one") << 1.0 << "Unbearable";
    QTest::newRow("above one") << 3.0 << "Unbearable";
}

void TestUsagePresets::nagLabel()
{
    QFETCH(double, intensity);
    QFETCH(QString, label);
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    QCOMPARE(store.nagLabel(), QStringLiteral("Pushy"));
    store.setNagIntensity(intensity);
    QCOMPARE(store.nagLabel(), label);
}

// The name is the first word of the full name. A hyphen does not split a word, so Jean-Luc stays
// whole. With no word at all the fallback is Buddy.
void TestUsagePresets::defaultBuddyName_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("name");
    QTest::newRow("two words") << "Ada Lovelace"
                               << "Ada";
    QTest::newRow("leading spaces") << "  Ada Lovelace"
                                    << "Ada";
    QTest::newRow("repeated spaces") << "Grace   Brewster Hopper"
                                     << "Grace";
    QTest::newRow("one word") << "Linus"
                              << "Linus";
    QTest::newRow("hyphenated") << "Jean-Luc Picard"
                                << "Jean-Luc";
    QTest::newRow("empty") << ""
                           << "Buddy";
    QTest::newRow("spaces only") << "   "
                                 << "Buddy";
}

void TestUsagePresets::defaultBuddyName()
{
    QFETCH(QString, fullName);
    QFETCH(QString, name);
    QCOMPARE(SettingsStore::defaultBuddyName(fullName), name);
}

void TestUsagePresets::buddyDisplayName_data()
{
    QTest::addColumn<QString>("buddyName");
    QTest::addColumn<QString>("shown");
    QTest::newRow("chosen name") << "Ada"
                                 << "Ada";
    QTest::newRow("chosen name trimmed") << "  Ada \n"
                                         << "Ada";
    // Three spaces are not empty: they are used, and cleaning them leaves the fallback.
    QTest::newRow("spaces only") << "   "
                                 << "Buddy";
    // The 26 letters become 23, a to w, plus the ellipsis, so the mark counts towards the 24.
    QTest::newRow("cut to 24") << "abcdefghijklmnopqrstuvwxyz"
                               << "abcdefghijklmnopqrstuvw…";
}

void TestUsagePresets::buddyDisplayName()
{
    QFETCH(QString, buddyName);
    QFETCH(QString, shown);
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    store.setBuddyName(buddyName);
    QCOMPARE(store.buddyDisplayName(), shown);
}

void TestUsagePresets::schedule()
{
    UserDefaults defaults(settingsPath());
    SettingsStore store(defaults);
    QCOMPARE(store.schedule(), (WorkSchedule{{2, 3, 4, 5, 6}, 540, 1050, std::nullopt}));

    // The second 6 is a duplicate and must not show up in the days compared below.
    store.setWorkDays({2, 3, 4, 5, 6, 6});
    store.setWorkStart(480);
    store.setWorkEnd(960);
    store.setLunchStart(690);
    store.setLunchEnd(730);
    // Lunch times alone make no lunch break.
    QCOMPARE(store.schedule(), (WorkSchedule{{2, 3, 4, 5, 6}, 480, 960, std::nullopt}));

    // The switch brings in the lunch times stored earlier, 690 and 730, without setting them
    // again.
    store.setLunchBreak(true);
    QCOMPARE(store.schedule(), (WorkSchedule{{2, 3, 4, 5, 6}, 480, 960, WorkSchedule::Lunch{690, 730}}));

    // An empty set of days is a choice of its own and does not fall back to days 2 to 6.
    store.setWorkDays({});
    QVERIFY(store.schedule().days.isEmpty());

    // With no chosen name the user's own first name is shown, cleaned like any other.
    store.setBuddyName(QString());
    // The user's name differs between machines, so the expected text is computed rather than
    // written out.
    QCOMPARE(store.buddyDisplayName(), BuddyStatus::cleanName(store.defaultBuddyName()));
    QVERIFY(!store.defaultBuddyName().isEmpty());
    QVERIFY(!store.defaultBuddyName().contains(u' '));
}

QTEST_GUILESS_MAIN(TestUsagePresets)
#include "TestUsagePresets.moc"
