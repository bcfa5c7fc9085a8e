#pragma once

#include "companion/Guest.h"
#include "sensing/Relevance.h"
#include "sensing/TaskGuesser.h"
#include "sensing/WorkSchedule.h"
#include "storage/EnumNames.h"

#include <QDateTime>
#include <QString>

#include <optional>

class SettingsStore;

// Every small card the nudge panel can show. Only the fields of the card's own kind mean
// anything; the others keep their empty values and are ignored when nudges are compared.
struct NudgeKind
{
    enum class Kind {
        offer,
        driftCheck,
        checkIn,
        stuck,
        jarAtBreak,
        calendarStarted,
        achievement,
        guest,
        paperclip,
        morning,
        endOfDay
    };

    Kind kind = Kind::morning;
    TaskGuess guess; // offer: the task offered to watch
    QString label; // driftCheck: the distraction's label
    QString task; // checkIn
    int minutes = 0; // checkIn, stuck (minutes without typing)
    int count = 0; // jarAtBreak: thoughts waiting in the jar
    QString title; // calendarStarted: the focus block
    QDateTime until; // calendarStarted
    QString id; // achievement: the trophy
    std::optional<QString> detail; // achievement
    GuestVisit visit; // guest
    PaperclipTip tip = PaperclipTip::letter; // paperclip

    static NudgeKind offer(const TaskGuess &guess);
    static NudgeKind driftCheck(const QString &label);
    static NudgeKind checkIn(const QString &task, int minutes);
    static NudgeKind stuck(int minutes);
    static NudgeKind jarAtBreak(int count);
    static NudgeKind calendarStarted(const QString &title, const QDateTime &until);
    static NudgeKind achievement(const QString &id, const std::optional<QString> &detail);
    static NudgeKind guest(const GuestVisit &visit);
    static NudgeKind paperclip(PaperclipTip tip);
    static NudgeKind morning();
    static NudgeKind endOfDay();

    // Same kind and the same payload of that kind.
    bool operator==(const NudgeKind &other) const;
};
template <> struct EnumNames<NudgeKind::Kind>
{
    static constexpr std::array names { "offer", "driftCheck", "checkIn", "stuck", "jarAtBreak", "calendarStarted",
        "achievement", "guest", "paperclip", "morning", "endOfDay" };
};

// When the companion watches the workday at all: the work-hours settings, a day off and the
// desktop's Focus filter, filled in by the caller. Answers for a given moment, in local time.
struct WorkdayHours
{
    bool workHours = false;
    bool focusFilter = false;
    // The last values the Focus filter delivered.
    bool focusFilterWork = false;
    bool focusFilterQuiet = false;
    WorkSchedule schedule;
    // The day key of a day off; empty when none.
    QString mutedDay;

    static WorkdayHours fromSettings(const SettingsStore &settings, bool focusFilterWork, bool focusFilterQuiet);

    // Today was taken off; ends by itself at local midnight when the day key changes.
    bool isDayOff(const QDateTime &now) const;
    // Never on a day off or while the Focus filter asks for quiet; always while the filter the
    // user follows reports work; otherwise the work-hours schedule, lunch excluded.
    bool isWorkTime(const QDateTime &now) const;
    // The two hours after the end of a scheduled work day that lies within one calendar day,
    // when the end-of-day wrap-up may come. Never without work hours or on a day off.
    bool isAfterHours(const QDateTime &now) const;
    // Whether the workday rules run at all: work hours on, or the followed Focus filter reporting
    // work, and never while the filter asks for quiet.
    bool rulesRun() const;
};

// The four workday nudges outside sessions: the morning check-in, the offer to watch a stretch
// of work, the question when the user drifts, and the end-of-day wrap-up. A plain value kept in
// memory by the model and changed in place by tick() every two seconds; it starts afresh at every
// launch. It senses nothing itself: the caller fills the input.
struct WorkdayEngine
{
    enum class Activity { none, session, rest };

    struct Options
    {
        bool morning = true;
        bool offer = true;
        bool askWhenDrifting = true;
        bool endOfDay = true;
        // Seconds of relevant work before an offer, and of distraction before a question.
        double offerAfter = 180;
        double askAfter = 120;

        bool operator==(const Options &) const = default;

        // The four switches from the settings, with the usual waiting times.
        static Options fromSettings(const SettingsStore &settings);
    };

    struct Input
    {
        QDateTime now;
        // Today's day key, "yyyy-MM-dd".
        QString dayKey;
        bool workTime = false;
        bool afterHours = false;
        Activity activity = Activity::none;
        // The front context's classification; absent when nothing is in front.
        std::optional<Relevance> relevance;
        // No input for 120 seconds or more.
        bool away = false;
        std::optional<TaskGuess> guess;
        // At least ten focused minutes today.
        bool workedToday = false;
    };

    // After a question or an offer the engine holds back further ones for this long.
    static constexpr int quietAfterDriftCheck = 900;
    static constexpr int quietAfterOffer = 1200;
    // Neutral time wears both counters down at this fraction of its length.
    static constexpr double neutralDecay = 0.5;
    // "Keep working" on the wrap-up card brings the wrap-up back after this long.
    static constexpr int endOfDaySnooze = 1800;

    Options options;
    // Seconds of relevant work and of distraction outside sessions.
    double relevantFor = 0;
    double distractedFor = 0;
    // The day keys of the last morning check and the last wrap-up.
    std::optional<QString> morningDay;
    std::optional<QString> endDay;
    // No offer or drift question before this moment.
    std::optional<QDateTime> quietUntil;
    // No wrap-up before this moment.
    std::optional<QDateTime> endSnoozedUntil;

    // One step standing for dt seconds. Returns morning, offer, driftCheck or endOfDay when one
    // is due now.
    std::optional<NudgeKind> tick(const Input &input, double dt);

    // The user wants half an hour more: hold the wrap-up back and let it come once more today.
    void snoozeEndOfDay(const QDateTime &now);

    bool operator==(const WorkdayEngine &) const = default;
};
