#pragma once

#include "sensing/TaskGuesser.h"
#include "storage/HistoryFile.h"
#include "storage/PlanFile.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The start screen's texts and rules, apart from its widgets so each can be checked on its own:
// what the screen offers for a draft, how typed minutes are read, the end-time line, the kind
// hint and the workday switch.
namespace StartText {

// A task can start when it holds more than spaces and tabs; line breaks count as text.
bool canStart(const QString &draft);

// The longest task the field takes; what goes beyond it is refused, with this line under it.
constexpr int taskLimit = 500;
QString taskLimitLine();

// What the settings, the plan and the history have to offer around the task field.
struct Sources
{
    QString draft;
    bool guessTask = false;
    bool breadcrumbs = false;
    bool dailyPlan = false;
    std::optional<TaskGuess> guess;
    std::optional<Breadcrumb> pickUp;
    QList<PlanItem> todayOpen;
    QStringList recentTasks;
};

// What the screen shows of them for that draft.
struct Offers
{
    std::optional<TaskGuess> guess;
    std::optional<Breadcrumb> pickUp;
    // Every open item of today while the daily plan is on (the note hides on these even while
    // a typed draft hides the picker).
    QList<PlanItem> planItems;
    bool planPicker = false;
    // The items the picker lists (three at most) and how many did not fit (may be zero or less).
    QList<PlanItem> planShown;
    int more = 0;
    // Up to three recent names; empty when the list is not shown.
    QStringList recent;
    // The personality's note, else a plain gap.
    bool note = false;
};
Offers offers(const Sources &sources);

// The pick-up chip's main line: the next step, else the task.
QString pickUpText(const Breadcrumb &crumb);

// A draft taken from a plan item stays linked to it only while it holds the item's exact text.
bool keepsPlanLink(const std::optional<PlanItem> &item, const QString &draft);

// Minutes field: what the field keeps of a typed text (numerals only, three at most) and the
// length it gives, if any (ASCII digits above zero, capped at 600).
struct TypedMinutes
{
    QString field;
    std::optional<int> minutes;
};
TypedMinutes typed(const QString &text);
// The longest length the field gives.
constexpr int maxMinutes = 600;

// The preset lengths in chip order; 0 is the open timer.
const QList<int> &presets();
bool isPreset(int minutes);
// A preset chip's title and what screen readers call it.
QString chipTitle(int preset);
QString chipAccessibleName(int preset);
// The length "Custom" starts from: the remembered custom length held to 1 … 600.
int customStart(int customMinutes);
// The slider spans 5 … 180 minutes in steps of 5.
constexpr int sliderMinimum = 5;
constexpr int sliderMaximum = 180;
constexpr int sliderStep = 5;
int sliderPosition(int selection);
// A slider position as a length: held to the slider's range, down to its step.
int fromSlider(int position);

// " · 1h 30m" after the end time from an hour on; nothing below.
QString endsSuffix(int minutes);
// "Ends around <time> …" for a session of `minutes` from `now`.
QString endsLabel(const QDateTime &now, int minutes);

// The plan picker's row end and count line.
QString estimateText(qint64 minutes);
QString moreText(int more);
QString kindTitle(TaskKind kind);

// The best two-hour stretch for (deep) work over the 14 days ending at `now`: of each pair of
// adjacent hours with at least 900 s of focus plus drift in both, the one with the highest
// focus share, the earliest on ties. Nothing when no pair qualifies.
std::optional<std::pair<int, int>> bestHours(const QMap<QString, DayStats> &days, const QDateTime &now, bool deep);
// The kind picker's hint for a best stretch at the local hour `hour`.
std::optional<QString> kindHint(const std::optional<std::pair<int, int>> &range, int hour);

// The workday line's symbol and switch ("I'm back", "Day off", or none).
QString workdayIcon(bool dayOff);
std::optional<QString> workdaySwitch(bool dayOff, bool workTime);

// The permission notice shows while titles are wanted and windows cannot be read.
bool permissionNoticeShown(bool trackWindowTitles, bool trusted);

} // namespace StartText
