/*
 * Works out what the start screen offers and how its texts read, as free functions that hold no
 * state between calls. The offers are settled in one pass where later choices depend on earlier
 * ones: the pick-up before the guess, and all three kinds of offer before the recent tasks and the
 * note. Typed minutes, the custom start and the slider are held to the limits in the header, while
 * 0 stands for no timer.
 */
#include "popover/StartText.h"

#include "dayviews/Patterns.h"
#include "engine/Fmt.h"

#include <algorithm>

namespace StartText {

namespace {

// Spaces of any script and tabs; line feeds are text.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QString taskLimitLine()
{
    return QStringLiteral("A task keeps to ") + QString::number(taskLimit)
        + QStringLiteral(" characters; the rest was left out.");
}

bool canStart(const QString &draft)
{
    // An empty draft cannot start either, since all_of is true for no characters.
    return !std::all_of(draft.cbegin(), draft.cend(), isBlank);
}

Offers offers(const Sources &sources)
{
    Offers shown;
    // Only a draft without a single character counts as empty: one space already hides the
    // pick-up, the guess, the picker and the recent tasks, although canStart still refuses it.
    const bool empty = sources.draft.isEmpty();
    if (sources.dailyPlan)
        shown.planItems = sources.todayOpen;
    if (sources.breadcrumbs && empty)
        shown.pickUp = sources.pickUp;
    if (sources.guessTask && empty && sources.guess) {
        // The same task is never offered twice: the breadcrumb wins.
        if (!shown.pickUp || shown.pickUp->task != sources.guess->task)
            shown.guess = sources.guess;
    }
    shown.planPicker = empty && !shown.planItems.isEmpty();
    if (shown.planPicker) {
        // With five open items the picker lists three and more is 2; with two it lists both and
        // more is -1, which moreText turns into no text.
        shown.planShown = shown.planItems.size() >= 4 ? shown.planItems.mid(0, 3) : shown.planItems;
        shown.more = int(shown.planItems.size()) - 3;
    }
    const bool nothingOffered = !shown.guess && !shown.pickUp && shown.planItems.isEmpty();
    if (empty && nothingOffered)
        shown.recent = sources.recentTasks.mid(0, 3);
    shown.note = nothingOffered;
    return shown;
}

QString pickUpText(const Breadcrumb &crumb)
{
    return crumb.next.value_or(crumb.task);
}

bool keepsPlanLink(const std::optional<PlanItem> &item, const QString &draft)
{
    return item && item->text == draft;
}

TypedMinutes typed(const QString &text)
{
    TypedMinutes result;
    // By code point, so a numeral outside the basic plane counts as one character.
    int kept = 0;
    for (const char32_t c : text.toUcs4()) {
        if (kept == 3)
            break;
        // Other characters are skipped and do not end the reading: "1h 30" leaves 130 in the field
        // and gives 130 minutes.
        if (QChar::isNumber(c)) {
            result.field.append(QString::fromUcs4(&c, 1));
            ++kept;
        }
    }
    bool ok = false;
    // Only ASCII digits count as a length; other numerals stay in the field and change nothing.
    const bool ascii = std::all_of(result.field.cbegin(), result.field.cend(),
        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // An empty field passes the ASCII test too, but toInt then fails and leaves ok false. Three
    // digits at most cannot overflow.
    const int value = ascii ? result.field.toInt(&ok, 10) : 0;
    if (ok && value > 0)
        result.minutes = std::min(value, maxMinutes);
    return result;
}

const QList<int> &presets()
{
    static const QList<int> list { 25, 45, 60, 0 };
    return list;
}

bool isPreset(int minutes)
{
    return presets().contains(minutes);
}

QString chipTitle(int preset)
{
    return preset == 0 ? QStringLiteral("∞") : QString::number(preset) + QStringLiteral(" min");
}

QString chipAccessibleName(int preset)
{
    return preset == 0 ? QStringLiteral("No timer") : QString::number(preset) + QStringLiteral(" minutes");
}

int customStart(int customMinutes)
{
    return std::clamp(customMinutes, 1, maxMinutes);
}

int sliderPosition(int selection)
{
    // Held to the range but not to the step: the open timer's 0 sits at 5, 47 stays 47 and 600
    // sits at 180.
    return std::clamp(selection, sliderMinimum, sliderMaximum);
}

int fromSlider(int position)
{
    const int held = std::clamp(position, sliderMinimum, sliderMaximum);
    // 47 gives 47 - 2 = 45. Both ends of the range are multiples of the step, so rounding down
    // cannot leave it.
    return held - held % sliderStep;
}

QString endsSuffix(int minutes)
{
    if (minutes < 60)
        return QString();
    QString suffix = QStringLiteral(" · ") + QString::number(minutes / 60) + QStringLiteral("h");
    if (minutes % 60 >= 1)
        suffix += QStringLiteral(" ") + QString::number(minutes % 60) + QStringLiteral("m");
    return suffix;
}

QString endsLabel(const QDateTime &now, int minutes)
{
    return QStringLiteral("Ends around ") + Fmt::time(now.addSecs(qint64(minutes) * 60)) + endsSuffix(minutes);
}

QString estimateText(qint64 minutes)
{
    return QString::number(minutes) + QStringLiteral("m");
}

QString moreText(int more)
{
    return more > 0 ? QStringLiteral("+") + QString::number(more) + QStringLiteral(" more") : QString();
}

QString kindTitle(TaskKind kind)
{
    return kind == TaskKind::deep ? QStringLiteral("Deep") : QStringLiteral("Shallow");
}

std::optional<std::pair<int, int>> bestHours(const QMap<QString, DayStats> &days, const QDateTime &now, bool deep)
{
    // The patterns page and the hint must name the same hours.
    return Patterns::bestHours(days, now, deep);
}

std::optional<QString> kindHint(const std::optional<std::pair<int, int>> &range, int hour)
{
    if (!range)
        return std::nullopt;
    // Both hours belong to the stretch: for 9 and 10, the hours 9 and 10 are good timing and 11 is
    // not.
    if (range->first <= hour && hour <= range->second)
        return QStringLiteral("Good timing. This is your best stretch.");
    // The stretch ends with the close of its second hour, so 9 and 10 pass the minutes 540 and
    // 660, two hours apart.
    return QStringLiteral("Your deep work goes best ") + Fmt::minuteOfDay(range->first * 60) + QStringLiteral("–")
        + Fmt::minuteOfDay((range->second + 1) * 60) + QStringLiteral(".");
}

QString workdayIcon(bool dayOff)
{
    return dayOff ? QStringLiteral("moon.zzz") : QStringLiteral("briefcase");
}

std::optional<QString> workdaySwitch(bool dayOff, bool workTime)
{
    // A day off is tested first, so the way back is offered outside work time as well.
    if (dayOff)
        return QStringLiteral("I'm back");
    if (workTime)
        return QStringLiteral("Day off");
    return std::nullopt;
}

bool permissionNoticeShown(bool trackWindowTitles, bool trusted)
{
    return trackWindowTitles && !trusted;
}

} // namespace StartText
