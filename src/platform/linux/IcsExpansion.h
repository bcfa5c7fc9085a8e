#pragma once

#include "sensing/CalendarBlock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// The events of one .ics file over a range: the part of reading a calendar that hands the file's
// text to libical. It runs in the helper program (zy-helper), never inside Zy: a rule can keep
// libical busy for minutes within one call. The request and the answer cross the helper's pipe
// as plain data (encode/decode); an answer is checked field by field when it is decoded.
namespace IcsExpansion {

// A working calendar holds hundreds of events, and a day a few dozen occurrences.
constexpr int maxEvents = 50000;
constexpr int maxOccurrences = 2000;
// Rules of one event that are followed; a real one has one, rarely two.
constexpr int maxRulesPerEvent = 4;
// The text of one event that is handed to the parser, once what is not needed is dropped.
constexpr qint64 maxEventBytes = 256 * 1024;
constexpr qsizetype maxTitleLength = 1000;
constexpr qsizetype maxIdentifierLength = 1000;

struct Request
{
    // Occurrences overlapping [from, to) are kept.
    QDateTime from;
    QDateTime to;
    // Names the events without a UID ("<fileName>#<n>").
    QString fileName;
    // Events that may still be read in this read of the folder.
    int eventBudget = maxEvents;
    QByteArray data;
};

struct Result
{
    // At most maxOccurrences occurrences overlapping the range, shared fairly between the
    // file's series (orderFairly).
    QList<CalendarEvent> events;
    int eventsRead = 0;
    // More events than the budget allowed.
    bool eventsLeftOut = false;
    // A part too long to read.
    bool partsLeftOut = false;
    // A repeating event not followed to the end of the range.
    bool cutShort = false;
    // Occurrences in the range left out for the cap.
    bool tooMany = false;
};

Result expand(const Request &request);

// The order in which occurrences are kept under a cap, so that no group of them crowds out the
// others: every group's first, by start; then every group's second, by start; and so on. Within
// a group the items keep the order they are given in. `groupOf` names an item's group and
// `startOf` gives its start.
template <class T, class Group, class Start> void orderFairly(QList<T> &items, Group groupOf, Start startOf);
// Groups of occurrences are series: a series that repeats every minute keeps only its share,
// however early its occurrences are.
void orderFairly(QList<CalendarEvent> &events);

QByteArray encode(const Request &request);
std::optional<Request> decodeRequest(const QByteArray &bytes);
QByteArray encode(const Result &result);
// The helper's answer; nothing when it is malformed. Titles and identifiers are cleaned again.
std::optional<Result> decodeResult(const QByteArray &bytes);

} // namespace IcsExpansion

template <class T, class Group, class Start>
void IcsExpansion::orderFairly(QList<T> &items, Group groupOf, Start startOf)
{
    // Each item's place within its group, then the whole list by that place and start.
    std::vector<qsizetype> order(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return groupOf(items.at(a)) < groupOf(items.at(b)); });
    std::vector<qsizetype> rank(size_t(items.size()));
    for (size_t i = 0; i < order.size(); ++i) {
        const bool sameGroup = i > 0 && !(groupOf(items.at(order[i - 1])) < groupOf(items.at(order[i])));
        rank[size_t(order[i])] = sameGroup ? rank[size_t(order[i - 1])] + 1 : 0;
    }
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (rank[size_t(a)] != rank[size_t(b)])
            return rank[size_t(a)] < rank[size_t(b)];
        return startOf(items.at(a)) < startOf(items.at(b));
    });
    QList<T> sorted;
    sorted.reserve(items.size());
    for (const qsizetype i : order)
        sorted.append(std::move(items[i]));
    items = std::move(sorted);
}
