#pragma once

#include <QString>

#include <optional>

// Splits a typed line into a task and a session length: "Write intro 45", "Write intro for 47",
// "Write intro 2h", "Write intro 250m". A bare number counts as minutes only when it is a
// multiple of 5 up to 240, so "Read chapter 3" stays a task.
namespace QuickStart {

struct Result
{
    QString task;
    int minutes = 0;

    bool operator==(const Result &) const = default;
};

// Nothing only for a line that is empty once trimmed. A line without a usable length keeps the
// whole line as the task with defaultMinutes; a length found in it is clamped to 1...600.
std::optional<Result> parse(const QString &text, int defaultMinutes);

} // namespace QuickStart
