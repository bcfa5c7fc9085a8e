#include "sensing/BrowserTables.h"

#include <QStringList>

namespace {

enum class Family { safari, chromium };

struct Tables
{
    QHash<QString, QString> read;
    QHash<QString, QString> close;
};

const Tables &tables()
{
    static const Tables built = [] {
        const QString safariRead = QStringLiteral(R"(tell application id "%@" to return URL of front document)");
        const QString safariClose = QStringLiteral(R"(tell application id "%@" to close current tab of front window)");
        const QString chromeRead
            = QStringLiteral(R"(tell application id "%@" to return URL of active tab of front window)");
        const QString chromeClose = QStringLiteral(R"(tell application id "%@" to close active tab of front window)");

        const std::pair<const char *, Family> browsers[] = {
            { "com.apple.Safari", Family::safari },
            { "com.apple.SafariTechnologyPreview", Family::safari },
            { "com.google.Chrome", Family::chromium }, // also Chrome's Flatpak id
            { "com.google.Chrome.canary", Family::chromium },
            { "com.brave.Browser", Family::chromium }, // also Brave's Flatpak id
            { "com.microsoft.edgemac", Family::chromium },
            { "com.vivaldi.Vivaldi", Family::chromium }, // also Vivaldi's Flatpak id
            { "com.operasoftware.Opera", Family::chromium },
            { "company.thebrowser.Browser", Family::chromium },
            // The same browsers on Linux, by desktop-file id.
            { "google-chrome", Family::chromium },
            { "google-chrome-beta", Family::chromium },
            { "google-chrome-unstable", Family::chromium },
            { "chromium", Family::chromium },
            { "chromium-browser", Family::chromium },
            { "org.chromium.Chromium", Family::chromium },
            { "brave-browser", Family::chromium },
            { "brave-browser-beta", Family::chromium },
            { "brave-browser-nightly", Family::chromium },
            { "microsoft-edge", Family::chromium },
            { "microsoft-edge-beta", Family::chromium },
            { "microsoft-edge-dev", Family::chromium },
            { "com.microsoft.Edge", Family::chromium },
            { "vivaldi-stable", Family::chromium },
            { "vivaldi-snapshot", Family::chromium },
            { "opera", Family::chromium },
            { "com.opera.Opera", Family::chromium },
        };
        Tables t;
        for (const auto &[id, family] : browsers) {
            const QString key = QString::fromLatin1(id);
            t.read.insert(key, family == Family::safari ? safariRead : chromeRead);
            t.close.insert(key, family == Family::safari ? safariClose : chromeClose);
        }
        return t;
    }();
    return built;
}

} // namespace

const QHash<QString, QString> &BrowserTables::scripts()
{
    return tables().read;
}

const QHash<QString, QString> &BrowserTables::closeScripts()
{
    return tables().close;
}

const QSet<QString> &BrowserTables::titleOnly()
{
    static const QSet<QString> ids {
        QStringLiteral("org.mozilla.firefox"), // also Firefox's Flatpak id
        QStringLiteral("app.zen-browser.zen"), // also Zen's Flatpak id
        QStringLiteral("com.kagi.kagimacOS"),
        QStringLiteral("org.mozilla.firefoxdeveloperedition"),
        QStringLiteral("firefox"),
        QStringLiteral("firefox-esr"),
        QStringLiteral("firefox-developer-edition"),
        QStringLiteral("librewolf"),
        QStringLiteral("io.gitlab.librewolf-community"),
    };
    return ids;
}

bool BrowserTables::isScriptable(const QString &bundleID)
{
    return scripts().contains(bundleID);
}

bool BrowserTables::isBrowser(const QString &bundleID)
{
    return isScriptable(bundleID) || titleOnly().contains(bundleID);
}

QString BrowserTables::fill(const QString &script, const QString &bundleID)
{
    QString filled = script;
    return filled.replace(QLatin1String("%@"), bundleID);
}
