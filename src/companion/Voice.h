#pragma once

#include "companion/Personality.h"

#include <QString>

#include <optional>

struct MemoryFacts;

// Every personality-dependent line the companion writes, in one place. Build one from the
// personality in force and the profanity setting whenever a line is needed; do not keep it, so a
// changed setting shows in the very next line. Every operation is a pure function of its
// arguments and the two fields: no state, no randomness (callers that want variety pass a seed).
// Outside texts (tasks, labels, forfeits, durations) are inserted exactly as given.
struct Voice
{
    Personality personality = Personality::passiveAggressive;
    // Chooses the profane variant of the few lines that have one (all of them unhinged's).
    bool profanity = false;

    bool operator==(const Voice &) const = default;

    // Caught card body; incidents = how often today this distraction was counted.
    QString caughtBody(const QString &label, const QString &task, qint64 incidents) const;
    // Firmer intervention card.
    QString strongHeadline() const;
    QString strongBody(const QString &duration) const;
    // The popover's suspicious screen; seconds spent on the distraction.
    QString suspiciousBody(const QString &label, qint64 seconds) const;
    // Status line of the popover's focus screen, one of three chosen by the seed (its sign is ignored).
    QString focusStatus(qint64 seed) const;
    // Break-reminder card; level is the reminder's escalation (clamped to 0 … 3 for the body).
    QString breakHeadline(int minutes, int level) const;
    QString breakBody(int level) const;
    // Break-over card and notification; nothing when the last task is not known.
    QString breakOverBody(const std::optional<QString> &task) const;
    // The stake line of the Caught card for today's catches against the catches per forfeit:
    // the forfeit when it falls due, a warning one catch before, else nothing.
    std::optional<QString> stakeWarning(const QString &owed, qint64 catches, qint64 limit) const;
    // After a session without catches, one of three chosen by the seed (its sign is ignored).
    QString praise(qint64 seed) const;
    // Morning check-in card; hour of the local clock, 0 … 23.
    QString morningHeadline(int hour) const;
    // The card offering to watch a guessed task.
    QString offerBody(const QString &task) const;
    // Periodic check-in; minutes into the session.
    QString checkInBody(const QString &task, int minutes) const;
    // The "stuck" card; minutes without typing.
    QString stuckBody(int minutes) const;
    // The start screen's handwritten note; two lines, the same with or without profanity.
    QString idleNote() const;
    // Jar time at the start of a break; count of thoughts waiting.
    QString jarBody(qint64 count) const;
    // The line quick capture shows once a thought went into the jar; the same with profanity.
    QString captureConfirmation() const;
    // At most two remembered-history remarks for a catch, joined by a space; nothing when none applies.
    std::optional<QString> memory(const MemoryFacts &facts, const QString &label) const;
};
