/*
 * Maps a settings page and the session's desktop names to a fixed program and arguments, without
 * checking that the program is installed.
 */
#include "platform/DesktopLauncher.h"

std::optional<DesktopLauncher::Command> DesktopLauncher::command(Page page, const QString &currentDesktop)
{
    switch (page) {
    case Page::accessibility:
        // For "ubuntu:GNOME", "UBUNTU" matches nothing and the second round returns GNOME's
        // command; an empty value gives no rounds and ends at nullopt.
        for (const QString &name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            // The names compared below must be written in upper case, and match only as a whole:
            // "GNOME-Classic" is not "GNOME".
            const QString desktop = name.trimmed().toUpper();
            if (desktop == QLatin1String("GNOME"))
                return Command { QStringLiteral("gnome-control-center"), { QStringLiteral("universal-access") } };
            if (desktop == QLatin1String("KDE"))
                return Command { QStringLiteral("systemsettings"), { QStringLiteral("kcm_access") } };
            if (desktop == QLatin1String("XFCE"))
                return Command { QStringLiteral("xfce4-accessibility-settings"), {} };
        }
        return std::nullopt;
    }
    // Reached only by a page without a case above.
    return std::nullopt;
}
