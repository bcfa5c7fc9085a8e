/*
 * Turns plan items into the page's wording and does the arithmetic behind it. Estimates are in
 * minutes and spent time in seconds, so plannedSeconds() brings them to one unit before summary()
 * adds them up or overBudget() compares them. Both add through saturatedAdd(), which stops at the
 * ends of the 64-bit range.
 */
#include "dayviews/PlanText.h"

#include "engine/Fmt.h"

#include <limits>

namespace PlanText {

namespace {
const QString dot = QStringLiteral(" \u00B7 ");
}

qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Only two numbers of the same sign can overflow, so the sign of b tells which end was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 plannedSeconds(const PlanItem &item)
{
    qint64 seconds = 0;
    if (!__builtin_mul_overflow(item.estimate, qint64(60), &seconds))
        return seconds;
    return item.estimate > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

QString summary(const QList<PlanItem> &items)
{
    qsizetype done = 0;
    qint64 planned = 0;
    qint64 taken = 0;
    for (const PlanItem &item : items) {
        if (item.done)
            ++done;
        planned = saturatedAdd(planned, plannedSeconds(item));
        taken = saturatedAdd(taken, item.spent);
    }
    return QString::number(done) + QStringLiteral(" of ") + QString::number(items.size()) + QStringLiteral(" done")
        + dot + QStringLiteral("planned ") + Fmt::hm(planned) + dot + QStringLiteral("took ") + Fmt::hm(taken);
}

QString detail(const PlanItem &item)
{
    QString text = QString::number(item.estimate) + QStringLiteral("m planned");
    // 59 seconds add nothing here; 60 do.
    if (item.spent >= 60)
        text += dot + Fmt::hm(item.spent) + QStringLiteral(" spent");
    if (item.kind)
        text += dot + (*item.kind == TaskKind::deep ? QStringLiteral("deep") : QStringLiteral("shallow"));
    return text;
}

bool overBudget(const PlanItem &item)
{
    // An estimate of 25 minutes gives 1500 + 300 = 1800 seconds: 1800 spent is still within it,
    // 1801 is over.
    return item.spent > saturatedAdd(plannedSeconds(item), 300);
}

QString bringForward(qsizetype count)
{
    return QStringLiteral("Bring ") + QString::number(count) + QStringLiteral(" unfinished from last time");
}

QString headline(bool hasItems)
{
    return hasItems ? QStringLiteral("Today.") : QStringLiteral("Three things.\nThat's plenty.");
}

} // namespace PlanText
