#pragma once

#include "storage/EnumNames.h"

#include <QString>

// The panes of the settings window, in the sidebar's order. Plain data, so the model can hold
// the selection and any code can open the window on a pane. toString / fromString /
// allCases come from EnumNames.
enum class SettingsPane {
    general,
    shortcuts,
    focus,
    starting,
    workday,
    coaching,
    buddies,
    personality,
    voice,
    extras,
    privacy,
    advanced,
    about
};

template<>
struct EnumNames<SettingsPane>
{
    static constexpr std::array names { "general", "shortcuts", "focus", "starting", "workday", "coaching",
        "buddies", "personality", "voice", "extras", "privacy", "advanced", "about" };
};

namespace SettingsPanes {

// The sidebar's row title and the detail's heading: the name with a capital first letter,
// shown as it is (not translated).
inline QString title(SettingsPane pane)
{
    QString name = toString(pane);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// The symbol drawn before the title in the sidebar.
inline QString symbol(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return QStringLiteral("gearshape");
    case SettingsPane::shortcuts:
        return QStringLiteral("keyboard");
    case SettingsPane::focus:
        return QStringLiteral("scope");
    case SettingsPane::starting:
        return QStringLiteral("play.circle");
    case SettingsPane::workday:
        return QStringLiteral("briefcase");
    case SettingsPane::coaching:
        return QStringLiteral("figure.mind.and.body");
    case SettingsPane::buddies:
        return QStringLiteral("person.2");
    case SettingsPane::personality:
        return QStringLiteral("theatermasks");
    case SettingsPane::voice:
        return QStringLiteral("waveform");
    case SettingsPane::extras:
        return QStringLiteral("sparkles");
    case SettingsPane::privacy:
        return QStringLiteral("hand.raised");
    case SettingsPane::advanced:
        return QStringLiteral("wrench.and.screwdriver");
    case SettingsPane::about:
        return QStringLiteral("info.circle");
    }
    return QString();
}

} // namespace SettingsPanes
