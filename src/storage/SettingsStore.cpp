/*
 * Reads the settings out of a user defaults domain into members once, and from then on writes each
 * assignment back under its key. The settings table in the header drives both directions: the
 * constructor expands it into a read by the setting's rule followed by a move into range, and a
 * second expansion makes the setters. The setting's type selects the JSON form, the range table
 * and the write function through overloads. A value that cannot be used ends in a default and is
 * not reported as an error. The remaining methods work on those members, and those that change a
 * setting go through the generated setters, so their changes are stored and announced too.
 */
#include "storage/SettingsStore.h"

#include "buddies/BuddyStatus.h"
#include "platform/UserAccount.h"
#include "storage/Json.h"
#include "storage/SettingRanges.h"

#include <QHash>
#include <QJsonArray>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <type_traits>

namespace {

// Not part of the settings table, so it has no setter and no change signal; the constructor alone
// reads and writes it.
const QString buddyIDKey = QStringLiteral("buddyID");
// Older keys, read to carry values over and never written.
const QString brutalVoiceKey = QStringLiteral("brutalVoice");
const QString shortcutEnabledKey = QStringLiteral("shortcutEnabled");
const QString shortcutKey = QStringLiteral("shortcut");

std::optional<int> toInt(const QJsonValue &value)
{
    const auto number = Json::toInteger(value);
    // Checked before the cast, which could not hold the number. A stored 3000000000 is refused, so
    // "defaultMinutes" falls back to 25, while 700 fits an int, passes here and is later moved to
    // 600.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

// --- JSON forms of the list and map settings. A list reads only as a whole.

QJsonValue encode(const AppRuleList &rules)
{
    return Json::fromList(rules);
}

// The second parameter carries no data. The decode functions all take a QJsonValue and overloads
// cannot differ by return type alone, so this tag is what lets readJson pick the right one.
std::optional<AppRuleList> decode(const QJsonValue &value, std::type_identity<AppRuleList>)
{
    return Json::toList<AppRule>(value);
}

QJsonValue encode(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

std::optional<QStringList> decode(const QJsonValue &value, std::type_identity<QStringList>)
{
    return Json::toStringList(value);
}

QJsonValue encode(const WeekdayList &numbers)
{
    QJsonArray array;
    for (int number : numbers)
        array.append(number);
    return array;
}

// The element reader is toInt, so only numbers that fit an int are taken. Their values are not
// compared with a range: inRange passes lists through as they are.
std::optional<WeekdayList> decode(const QJsonValue &value, std::type_identity<WeekdayList>)
{
    return Json::toList<int>(value, toInt);
}

QJsonValue encode(const AllowedWindowList &windows)
{
    return Json::fromList(windows);
}

std::optional<AllowedWindowList> decode(const QJsonValue &value, std::type_identity<AllowedWindowList>)
{
    return Json::toList<AllowedWindow>(value);
}

QJsonValue encode(const StringMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

std::optional<StringMap> decode(const QJsonValue &value, std::type_identity<StringMap>)
{
    if (!value.isObject())
        return std::nullopt;
    StringMap map;
    // Held in a local because every toObject() call returns a new object, and begin() and end()
    // must belong to the same one.
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value of another kind gives up the whole map: {"a": "x", "b": 1} yields nothing, and
        // the caller uses the default instead of half a map.
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

QJsonValue encode(const IntegerMap &map)
{
    return Json::fromIntegerMap(map);
}

std::optional<IntegerMap> decode(const QJsonValue &value, std::type_identity<IntegerMap>)
{
    return Json::toIntegerMap(value);
}

// Has no decode beside it: readShortcuts calls shortcutsFromJson itself, since a failed read there
// goes on to the older keys and not straight to the default.
QJsonValue encode(const ShortcutMap &shortcuts)
{
    return shortcutsToJson(shortcuts);
}

// --- Reading rules, one per kind of setting. Each takes the setting's default.

bool readFlag(const UserDefaults &defaults, const QString &key, bool)
{
    // The table's default is not looked at, so a switch that is to be on when missing must use the
    // Typed rule.
    return defaults.boolForKey(key);
}

// Tells a missing switch from one stored as false, which a default of true depends on.
bool readTyped(const UserDefaults &defaults, const QString &key, bool fallback)
{
    const auto read = defaults.boolean(key);
    return read.found() ? read.value : fallback;
}

int readTyped(const UserDefaults &defaults, const QString &key, int fallback)
{
    const auto stored = defaults.object(key);
    if (!stored)
        return fallback;
    return toInt(*stored).value_or(fallback);
}

double readTyped(const UserDefaults &defaults, const QString &key, double fallback)
{
    const auto read = defaults.real(key);
    return read.found() ? read.value : fallback;
}

QString readText(const UserDefaults &defaults, const QString &key, const QString &fallback)
{
    const auto read = defaults.string(key);
    return read.found() ? read.value : fallback;
}

template<class E>
E readChoice(const UserDefaults &defaults, const QString &key, E fallback)
{
    const auto read = defaults.string(key);
    if (!read.found())
        return fallback;
    // A stored name that matches no case counts like a missing one.
    return fromString<E>(read.value).value_or(fallback);
}

template<class T>
T readJson(const UserDefaults &defaults, const QString &key, const T &fallback)
{
    const auto read = defaults.data(key);
    if (!read.found())
        return fallback;
    // The fallback replaces only a failed decode. A list that decodes to empty is a value of its
    // own and is kept, so a list the user has cleared does not fill up again at the next start.
    return decode(read.value, std::type_identity<T>()).value_or(fallback);
}

// Before the voice mode there was a single switch for the brutal lines.
VoiceMode readVoiceChoice(const UserDefaults &defaults, const QString &key, VoiceMode)
{
    // An unknown name does not end the search: it falls through to the older flag just as a
    // missing key does. Once a valid name is stored, the older flag has no more effect.
    if (const auto read = defaults.string(key); read.found()) {
        if (const auto mode = fromString<VoiceMode>(read.value))
            return *mode;
    }
    return defaults.boolForKey(brutalVoiceKey) ? VoiceMode::brutal : VoiceMode::off;
}

// Before the shortcut map there was one capture shortcut, switched by "shortcutEnabled" and
// picked from a few presets by "shortcut". The result is not written back: the older keys
// keep working until the user changes a shortcut.
ShortcutMap readShortcuts(const UserDefaults &defaults, const QString &key, const ShortcutMap &fallback)
{
    if (const auto read = defaults.data(key); read.found()) {
        if (const auto stored = shortcutsFromJson(read.value))
            return *stored;
    }
    ShortcutMap shortcuts = fallback;
    // Only a stored false unbinds capture; a missing key leaves the default binding. This has to
    // come before the preset, which would otherwise bind capture again.
    if (const auto enabled = defaults.boolean(shortcutEnabledKey); enabled.found() && !enabled.value) {
        shortcuts.remove(ShortcutAction::capture);
        return shortcuts;
    }
    if (const auto preset = defaults.string(shortcutKey); preset.found()) {
        if (const auto combo = KeyCombo::fromLegacyPreset(preset.value))
            shortcuts.insert(ShortcutAction::capture, *combo);
    }
    return shortcuts;
}

// --- Ranges. A number read from the file is brought into the range its control offers, here
// and nowhere else, so no engine has to guard against a hand-edited value.

std::optional<SettingRange<int>> rangeOf(const QString &key, std::type_identity<int>)
{
    // Looked up by the same text as the key in the settings table. Nothing ties the two together
    // at compile time: a number whose key is missing here is used as read, so a new numeric
    // setting with limits needs its line here as well.
    static const QHash<QString, SettingRange<int>> ranges {
        { QStringLiteral("defaultMinutes"), SettingRanges::sessionMinutes },
        { QStringLiteral("customMinutes"), SettingRanges::typedSessionMinutes },
        { QStringLiteral("breakThresholdMinutes"), SettingRanges::breakThresholdMinutes },
        { QStringLiteral("breakLengthMinutes"), SettingRanges::breakLengthMinutes },
        { QStringLiteral("workStart"), SettingRanges::minuteOfDay },
        { QStringLiteral("workEnd"), SettingRanges::minuteOfDay },
        { QStringLiteral("lunchStart"), SettingRanges::minuteOfDay },
        { QStringLiteral("lunchEnd"), SettingRanges::minuteOfDay },
        { QStringLiteral("checkInMinutes"), SettingRanges::checkInMinutes },
        { QStringLiteral("stuckMinutes"), SettingRanges::stuckMinutes },
        { QStringLiteral("stakeLimit"), SettingRanges::stakeLimit },
    };
    const auto it = ranges.constFind(key);
    return it == ranges.cend() ? std::nullopt : std::optional(*it);
}

std::optional<SettingRange<double>> rangeOf(const QString &key, std::type_identity<double>)
{
    // For these, bound() also replaces a number that is not finite by the setting's default. A
    // finite one goes to the nearer end: 90 for "suspiciousDelay" becomes 60.
    static const QHash<QString, SettingRange<double>> ranges {
        { QStringLiteral("nagIntensity"), SettingRanges::nagIntensity },
        { QStringLiteral("voiceVolume"), SettingRanges::voiceVolume },
        { QStringLiteral("ambientVolume"), SettingRanges::ambientVolume },
        { QStringLiteral("suspiciousDelay"), SettingRanges::suspiciousDelay },
        { QStringLiteral("interventionDelay"), SettingRanges::interventionDelay },
    };
    const auto it = ranges.constFind(key);
    return it == ranges.cend() ? std::nullopt : std::optional(*it);
}

template<class T>
T inRange(const QString &key, const T &value, const T &fallback)
{
    // Must be decided at compile time, because rangeOf exists for int and double only and the call
    // would not compile for the other types.
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) {
        if (const auto range = rangeOf(key, std::type_identity<T>()))
            return range->bound(value, fallback);
    }
    return value;
}

// --- Writing, by kind of value.

void write(UserDefaults &defaults, const QString &key, bool value)
{
    defaults.setBool(key, value);
}

void write(UserDefaults &defaults, const QString &key, int value)
{
    defaults.setInteger(key, value);
}

void write(UserDefaults &defaults, const QString &key, double value)
{
    defaults.setReal(key, value);
}

void write(UserDefaults &defaults, const QString &key, const QString &value)
{
    defaults.setString(key, value);
}

// Stored as the text from toString, which readChoice turns back with fromString. The two have to
// agree, or the choice falls back to its default at the next start.
template<class E>
requires std::is_enum_v<E>
void write(UserDefaults &defaults, const QString &key, E value)
{
    defaults.setString(key, toString(value));
}

// Open only to types that an encode function accepts. Flags, numbers and strings match their own
// overloads above, which are preferred over a template.
template<class T>
requires requires(const T &value)
{
    encode(value);
}
void write(UserDefaults &defaults, const QString &key, const T &value)
{
    defaults.setData(key, encode(value));
}

} // namespace

SettingsStore::SettingsStore(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
// Assigns the members directly and not through the setters, so reading neither writes nor emits. A
// number moved into range is therefore corrected in memory only: a stored "stuckMinutes" of 45 is
// used as 20, and the file keeps 45 until the setter runs.
#define ZY_READ_SETTING(Type, name, Name, key, Rule, def)                                                              \
    m_##name = inRange(QStringLiteral(key), read##Rule(m_defaults, QStringLiteral(key), Type(def)), Type(def));
    ZY_SETTINGS(ZY_READ_SETTING)
#undef ZY_READ_SETTING

    // The identity is made once per installation and kept from then on.
    const auto stored = m_defaults.string(buddyIDKey);
    if (stored.found()) {
        m_buddyID = stored.value;
    } else {
        m_buddyID = Json::fromUuid(QUuid::createUuid());
        m_defaults.setString(buddyIDKey, m_buddyID);
    }
}

SettingsStore &SettingsStore::shared()
{
    // Built at the first call. The store keeps a reference to the defaults object and no copy, so
    // that object has to outlive it.
    static SettingsStore store(UserDefaults::standard());
    return store;
}

// The order matters: the member changes first and the value is written next, so a slot that calls
// the getter or reads the defaults already finds the new value. There is no comparison with the
// old value, so setting the same one again also writes and emits; a slot that calls its own setter
// without a condition would recurse.
#define ZY_DEFINE_SETTER(Type, name, Name, key, Rule, def)                                                             \
    void SettingsStore::set##Name(const Type &value)                                                                   \
    {                                                                                                                  \
        m_##name = value;                                                                                              \
        write(m_defaults, QStringLiteral(key), m_##name);                                                              \
        emit name##Changed(m_##name);                                                                                  \
        emit settingChanged(QStringLiteral(key));                                                                      \
    }
ZY_SETTINGS(ZY_DEFINE_SETTER)
#undef ZY_DEFINE_SETTER

std::optional<KeyCombo> SettingsStore::captureShortcut() const
{
    const auto it = m_shortcuts.constFind(ShortcutAction::capture);
    if (it == m_shortcuts.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<ShortcutAction> SettingsStore::setShortcut(const std::optional<KeyCombo> &combo, ShortcutAction action)
{
    // Changed on a copy and handed over whole, so that no subscriber sees the combo bound to two
    // actions or to none while it moves.
    ShortcutMap shortcuts = m_shortcuts;
    std::optional<ShortcutAction> displaced;
    if (combo) {
        for (auto it = shortcuts.begin(); it != shortcuts.end(); ++it) {
            // The action itself is skipped, so giving it the combo it already has displaces
            // nothing.
            if (it.key() != action && it.value() == *combo) {
                displaced = it.key();
                // Erasing invalidates the iterator, so the key is saved before and the loop ends
                // right after.
                shortcuts.erase(it);
                break;
            }
        }
        shortcuts.insert(action, *combo);
    } else {
        shortcuts.remove(action);
    }
    setShortcuts(shortcuts);
    return displaced;
}

void SettingsStore::resetLists()
{
    // Four separate changes, each with its own write and signals. A subscriber to the first still
    // finds the other three lists as they were.
    setRelevantApps(Defaults::relevantApps());
    setDistractingApps(Defaults::distractingApps());
    setRelevantDomains(Defaults::relevantDomains());
    setDistractingDomains(Defaults::distractingDomains());
}

WorkSchedule SettingsStore::schedule() const
{
    WorkSchedule schedule;
    // The set drops repeated days: a stored 1, 1, 3 gives 1 and 3.
    schedule.days = QSet<int>(m_workDays.cbegin(), m_workDays.cend());
    schedule.start = m_workStart;
    schedule.end = m_workEnd;
    // With the break switched off the times are only left out of the schedule; they stay stored
    // for when it is switched on again. The defaults 720 and 780 mean 12:00 to 13:00.
    if (m_lunchBreak)
        schedule.lunch = WorkSchedule::Lunch{m_lunchStart, m_lunchEnd};
    return schedule;
}

QString SettingsStore::nagLabel() const
{
    // Each test relies on the ones before it having failed, and a bound belongs to the stronger
    // label: 0.45 is "Pushy", as is the default 0.5, and 0.9 is "Unbearable".
    const double v = m_nagIntensity;
    if (v < 0.2)
        return QStringLiteral("Polite");
    if (v < 0.45)
        return QStringLiteral("Firm");
    if (v < 0.7)
        return QStringLiteral("Pushy");
    if (v < 0.9)
        return QStringLiteral("Relentless");
    return QStringLiteral("Unbearable");
}

int SettingsStore::stakeLimitInForce() const
{
    // Deliberately the one place the limit is mended; see the header.
    return std::max(1, m_stakeLimit);
}

QString SettingsStore::accountName() const
{
    // The optional tells "not asked yet" from an empty name, so an empty answer is kept and not
    // asked for again. A name given through setAccountName beforehand means the account is not
    // read at all.
    if (!m_accountName)
        m_accountName = UserAccount::fullName();
    return *m_accountName;
}

QString SettingsStore::defaultBuddyName() const
{
    return defaultBuddyName(accountName());
}

QString SettingsStore::defaultBuddyName(const QString &fullName)
{
    // Without the empty pieces a leading space cannot make the first word empty, and a name of
    // spaces only ends as "Buddy".
    const QStringList pieces = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("Buddy") : pieces.first();
}

QString SettingsStore::buddyDisplayName() const
{
    // The choice is made before the cleaning: a name of spaces only is not empty, so it goes to
    // cleanName and does not give way to the default name.
    return BuddyStatus::cleanName(m_buddyName.isEmpty() ? defaultBuddyName() : m_buddyName);
}

std::optional<UsagePreset> SettingsStore::preset() const
{
    // This and the groups below mirror what apply() sets; a switch added to a preset there has to
    // be counted here too, or preset() will report a match that is not one.
    const bool coaching[] = {m_storedBreadcrumbs, m_storedJarAtBreak, m_storedBreakCoach, m_storedStuckCheck,
        m_storedPatterns, m_storedTaskKinds};
    const bool anyCoaching = std::any_of(std::begin(coaching), std::end(coaching), [](bool on) { return on; });
    const bool allCoaching = std::all_of(std::begin(coaching), std::end(coaching), [](bool on) { return on; });
    const bool starting = m_storedJustGo && m_storedGuessTask && m_storedCaptureStarts && m_storedWorkHours;
    const bool anyStarting = m_storedJustGo || m_storedGuessTask || m_storedCaptureStarts || m_storedWorkHours;
    const bool planning = m_storedAskFirstStep && m_storedDailyPlan;
    const bool anyPlanning = m_storedAskFirstStep || m_storedDailyPlan;
    // Counts against simple alone. Apply() leaves these four as they are for the other two
    // presets, so they must not spoil a match there.
    const bool anyFurther =
        m_storedAllowAutomation || m_storedFocusFilter || m_storedCalendarSync || m_storedAllowedWindowsOn;

    if (!anyStarting && !anyPlanning && !anyCoaching && !anyFurther)
        return UsagePreset::simple;
    if (starting && !anyPlanning && !anyCoaching)
        return UsagePreset::workday;
    if (starting && planning && allCoaching)
        return UsagePreset::coach;
    // A mixture matches nothing: with one of the four starting switches on, simple is ruled out
    // and workday is not reached, and workday with a single coaching switch on is no longer
    // workday.
    return std::nullopt;
}

// Every switch goes through its own setter, so subscribers are called while only some are set.
// Going from simple to coach, preset() gives no preset after the first change and coach only after
// the last, so it is dependable once this returns.
void SettingsStore::apply(UsagePreset preset)
{
    const bool notSimple = preset != UsagePreset::simple;
    const bool coach = preset == UsagePreset::coach;
    setStoredJustGo(notSimple);
    setStoredGuessTask(notSimple);
    setStoredCaptureStarts(notSimple);
    setStoredAskFirstStep(coach);
    setStoredDailyPlan(coach);
    setStoredWorkHours(notSimple);
    setStoredBreadcrumbs(coach);
    setStoredJarAtBreak(coach);
    setStoredBreakCoach(coach);
    setStoredStuckCheck(coach);
    setStoredPatterns(coach);
    setStoredTaskKinds(coach);
    if (preset == UsagePreset::simple) {
        setStoredAllowAutomation(false);
        setStoredFocusFilter(false);
        setStoredCalendarSync(false);
        setStoredAllowedWindowsOn(false);
    }
}
