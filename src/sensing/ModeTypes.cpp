/*
 * Gives usage presets their display text and decides by a session's origin whether it gets
 * check-ins.
 */
#include "sensing/ModeTypes.h"

QString usagePresetLabel(UsagePreset preset)
{
    switch (preset) {
    case UsagePreset::simple:
        return QStringLiteral("Simple");
    case UsagePreset::workday:
        return QStringLiteral("Workday");
    case UsagePreset::coach:
        return QStringLiteral("Full coach");
    }
    return {};
}

bool getsCheckIns(SessionOrigin origin)
{
    // Captured, automated and planned sessions get none, like typed ones.
    return origin == SessionOrigin::justGo || origin == SessionOrigin::guessed || origin == SessionOrigin::calendar;
}
