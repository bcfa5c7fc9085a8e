#pragma once

#include "storage/PlanFile.h"

#include <QList>
#include <QString>

// The words and sums of the plan page and its rows, apart from the widgets so they can be
// checked without a window. Sums over a hand-edited plan file saturate instead of wrapping.
namespace PlanText {

// "1 of 3 done · planned 2h 0m · took 25m" over the given items.
QString summary(const QList<PlanItem> &items);
// "60m planned · 1h 5m spent · deep": the estimate, the time spent from a minute on, the kind.
QString detail(const PlanItem &item);
// More than five minutes beyond the estimate spent on the item.
bool overBudget(const PlanItem &item);
// The carry-over link's words for that many unfinished items.
QString bringForward(qsizetype count);
// The page's headline: one for a day with items, one for an empty day.
QString headline(bool hasItems);

// The estimate in seconds (minutes × 60), saturated to the 64-bit range.
qint64 plannedSeconds(const PlanItem &item);
qint64 saturatedAdd(qint64 a, qint64 b);

} // namespace PlanText
