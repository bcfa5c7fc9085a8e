#pragma once

#include "sensing/CalendarBlock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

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
    // The earliest maxOccurrences occurrences overlapping the range, by start.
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

QByteArray encode(const Request &request);
std::optional<Request> decodeRequest(const QByteArray &bytes);
QByteArray encode(const Result &result);
// The helper's answer; nothing when it is malformed. Titles and identifiers are cleaned again.
std::optional<Result> decodeResult(const QByteArray &bytes);

} // namespace IcsExpansion
