#pragma once

#include "storage/EnumNames.h"

// Small enumerations shared across the system: how the user wants to use the companion, the
// kind of work of a session or plan item, how a session was started, and what "Back to work"
// does with the distraction. Each is stored by its case name.

enum class UsagePreset { simple, workday, coach };
template<>
struct EnumNames<UsagePreset>
{
    static constexpr std::array names{"simple", "workday", "coach"};
};
// "Simple", "Workday", "Full coach".
QString usagePresetLabel(UsagePreset preset);

enum class TaskKind { deep, shallow };
template<>
struct EnumNames<TaskKind>
{
    static constexpr std::array names{"deep", "shallow"};
};

enum class SessionOrigin { typed, justGo, guessed, capture, calendar, automation, plan };
template<>
struct EnumNames<SessionOrigin>
{
    static constexpr std::array names{"typed", "justGo", "guessed", "capture", "calendar", "automation", "plan"};
};
// Sessions that were not started from a typed task get the periodic "Still on it?" check-ins.
bool getsCheckIns(SessionOrigin origin);

enum class DistractionCleanup { none, hide, quit };
template<>
struct EnumNames<DistractionCleanup>
{
    static constexpr std::array names{"none", "hide", "quit"};
};
