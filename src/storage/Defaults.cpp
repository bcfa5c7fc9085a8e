/*
 * Supplies the built-in lists of apps, domains, work days and calendar keywords. Each function
 * keeps its list in a local static, built on the first call and shared by later ones, so it can
 * also be called while other globals are still being set up. The lists are handed out by const
 * reference; code that wants to edit one has to take a copy, and the defaults stay as they are.
 */
#include "storage/Defaults.h"

namespace Defaults {

namespace {

// Converts at run time with fromUtf8 because QStringLiteral accepts only a literal, not a pointer
// passed as a parameter.
AppRule rule(const char *bundleID, const char *name)
{
    return AppRule{QString::fromUtf8(bundleID), QString::fromUtf8(name)};
}

} // namespace

const AppRuleList &relevantApps()
{
    // Applications without a package here are listed under their reverse-DNS id: harmless where
    // no window carries it, and a list shared between machines still means the same thing.
    static const AppRuleList apps{
        rule("org.gnome.TextEditor", "GNOME Text Editor"),
        rule("code", "Visual Studio Code"),
        rule("cursor", "Cursor"),
        rule("dev.zed.Zed", "Zed"),
        rule("org.gnome.Terminal", "Terminal"),
        rule("org.gnome.Console", "Console"),
        rule("org.kde.konsole", "Konsole"),
        rule("dev.warp.Warp", "Warp"),
        rule("com.mitchellh.ghostty", "Ghostty"),
        rule("com.figma.Desktop", "Figma"),
        rule("libreoffice-writer", "LibreOffice Writer"),
        rule("libreoffice-impress", "LibreOffice Impress"),
        rule("libreoffice-calc", "LibreOffice Calc"),
        rule("com.microsoft.Word", "Microsoft Word"),
        rule("com.microsoft.Excel", "Microsoft Excel"),
        rule("com.microsoft.Powerpoint", "Microsoft PowerPoint"),
        rule("notion.id", "Notion"),
        rule("obsidian", "Obsidian"),
        rule("sublime_text", "Sublime Text"),
        rule("org.kde.kate", "Kate"),
    };
    return apps;
}

// No id here also appears in relevantApps(); keep the two apart so that an app is not both
// relevant and distracting by default.
const AppRuleList &distractingApps()
{
    static const AppRuleList apps{
        rule("discord", "Discord"),
        rule("slack", "Slack"),
        rule("org.telegram.desktop", "Telegram"),
        rule("net.whatsapp.WhatsApp", "WhatsApp"),
        rule("signal-desktop", "Signal"),
        rule("net.sourceforge.liferea", "Liferea"),
        rule("kodi", "Kodi"),
        rule("steam", "Steam"),
    };
    return apps;
}

// Entries are bare host names, without scheme, port or path. Subdomains of one site may fall on
// different sides: docs.google.com is here, news.google.com is in distractingDomains(), and
// google.com itself is in neither.
const QStringList &relevantDomains()
{
    static const QStringList domains{
        QStringLiteral("github.com"),
        QStringLiteral("gitlab.com"),
        QStringLiteral("stackoverflow.com"),
        QStringLiteral("developer.apple.com"),
        QStringLiteral("docs.google.com"),
        QStringLiteral("figma.com"),
        QStringLiteral("notion.so"),
        QStringLiteral("linear.app"),
        QStringLiteral("localhost"),
        QStringLiteral("chatgpt.com"),
    };
    return domains;
}

const QStringList &distractingDomains()
{
    // Social and micro-blogging, video, forums, images, news, shopping, launches and chat, in
    // the order of their display names.
    static const QStringList domains{
        QStringLiteral("reddit.com"),
        QStringLiteral("youtube.com"),
        QStringLiteral("x.com"),
        QStringLiteral("twitter.com"),
        QStringLiteral("facebook.com"),
        QStringLiteral("instagram.com"),
        QStringLiteral("tiktok.com"),
        QStringLiteral("news.ycombinator.com"),
        QStringLiteral("netflix.com"),
        QStringLiteral("twitch.tv"),
        QStringLiteral("linkedin.com"),
        QStringLiteral("producthunt.com"),
        QStringLiteral("amazon.com"),
        QStringLiteral("ebay.com"),
        QStringLiteral("9gag.com"),
        QStringLiteral("imgur.com"),
        QStringLiteral("discord.com"),
        QStringLiteral("bsky.app"),
        QStringLiteral("threads.net"),
        QStringLiteral("news.google.com"),
        QStringLiteral("pinterest.com"),
    };
    return domains;
}

const QList<int> &workDays()
{
    // QDate::dayOfWeek() counts from Monday = 1, so its values need converting before they are
    // compared with these: dayOfWeek() % 7 + 1 turns Friday's 5 into 6 and Sunday's 7 into 1.
    static const QList<int> days{2, 3, 4, 5, 6};
    return days;
}

const QStringList &calendarKeywords()
{
    static const QStringList keywords{QStringLiteral("Focus"), QStringLiteral("Deep work")};
    return keywords;
}

} // namespace Defaults
