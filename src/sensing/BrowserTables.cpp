/*
 * Decides which app ids count as browsers and which of those can be read and closed. One list of
 * rows fills the read map and the close map together, so both hold the same keys, and
 * BrowserReader and BrowserConsent go by those keys. A separate set holds the ids that count as
 * browsers without being readable. Lookups are exact and case-sensitive, so an id has to be listed
 * just as the desktop reports it.
 */
#include "sensing/BrowserTables.h"

#include <QStringList>

namespace {

// Which value a row gets: the Safari or the Chromium family's script template, or the bridge's
// description. The family changes nothing at run time: every readable browser is read by the
// browser bridge over the accessibility bus.
enum class Family { safari, chromium, bridge };

struct Tables
{
    QHash<QString, QString> read;
    QHash<QString, QString> close;
};

// Builds both maps on the first call and returns the same object from then on. C++ runs the
// initializer of a local static once, even with several threads calling, so scripts() and
// closeScripts() can hand out references that stay valid while the program runs.
const Tables &tables()
{
    static const Tables built = [] {
        const QString safariRead = QStringLiteral(R"(tell application id "%@" to return URL of front document)");
        const QString safariClose = QStringLiteral(R"(tell application id "%@" to close current tab of front window)");
        const QString chromeRead
            = QStringLiteral(R"(tell application id "%@" to return URL of active tab of front window)");
        const QString chromeClose = QStringLiteral(R"(tell application id "%@" to close active tab of front window)");
        const QString bridgeRead = QStringLiteral("front tab's address via the accessibility bus");
        const QString bridgeClose = QStringLiteral("front tab's close button via the accessibility bus");

        // A new row here makes a browser scriptable, and with that readable and closable once the
        // user allows it and the bridge can read it. An id listed twice would keep the value of
        // its later row, because insert() replaces.
        const std::pair<const char *, Family> browsers[] = {
            { "com.apple.Safari", Family::safari },
            { "com.apple.SafariTechnologyPreview", Family::safari },
            // The three Flatpak ids among these are read by the bridge like the rest.
            { "com.google.Chrome", Family::chromium }, // also Chrome's Flatpak id
            { "com.google.Chrome.canary", Family::chromium },
            { "com.brave.Browser", Family::chromium }, // also Brave's Flatpak id
            { "com.microsoft.edgemac", Family::chromium },
            { "com.vivaldi.Vivaldi", Family::chromium }, // also Vivaldi's Flatpak id
            { "com.operasoftware.Opera", Family::chromium },
            { "company.thebrowser.Browser", Family::chromium },
            // The browsers by desktop-file id (package or Flatpak).
            { "google-chrome", Family::bridge },
            { "google-chrome-beta", Family::bridge },
            { "google-chrome-unstable", Family::bridge },
            { "chromium", Family::bridge },
            { "chromium-browser", Family::bridge },
            { "org.chromium.Chromium", Family::bridge },
            { "brave-browser", Family::bridge },
            { "brave-browser-beta", Family::bridge },
            { "brave-browser-nightly", Family::bridge },
            { "microsoft-edge", Family::bridge },
            { "microsoft-edge-beta", Family::bridge },
            { "microsoft-edge-dev", Family::bridge },
            { "com.microsoft.Edge", Family::bridge },
            { "vivaldi-stable", Family::bridge },
            { "vivaldi-snapshot", Family::bridge },
            { "opera", Family::bridge },
            { "com.opera.Opera", Family::bridge },
            { "firefox", Family::bridge },
            { "firefox-esr", Family::bridge },
            { "org.mozilla.firefox", Family::bridge }, // Firefox's Flatpak id, also its reverse-DNS id
            { "firefox-developer-edition", Family::bridge },
            { "org.mozilla.firefoxdeveloperedition", Family::bridge },
        };
        Tables t;
        for (const auto &[id, family] : browsers) {
            const QString key = QString::fromLatin1(id);
            switch (family) {
            // Each case fills both maps. BrowserReader::closeFrontTab() looks in both, so an id
            // missing from the close map could be read but its tab would not be closed.
            case Family::safari:
                t.read.insert(key, safariRead);
                t.close.insert(key, safariClose);
                break;
            case Family::chromium:
                t.read.insert(key, chromeRead);
                t.close.insert(key, chromeClose);
                break;
            case Family::bridge:
                t.read.insert(key, bridgeRead);
                t.close.insert(key, bridgeClose);
                break;
            }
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
    // None of these ids is in the table above. Adding one there as well would make isScriptable()
    // true for it, and BrowserReader would then go on to ask the bridge about it.
    static const QSet<QString> ids {
        QStringLiteral("app.zen-browser.zen"), // also Zen's Flatpak id
        QStringLiteral("com.kagi.kagimacOS"),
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

// Works on a copy because replace() changes the string in place. The Safari read template with
// "com.apple.Safari" becomes: tell application id "com.apple.Safari" to return URL of front
// document. A bridge description has no "%@" and comes back unchanged.
QString BrowserTables::fill(const QString &script, const QString &bundleID)
{
    QString filled = script;
    return filled.replace(QLatin1String("%@"), bundleID);
}
