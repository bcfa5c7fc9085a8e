#include "platform/linux/AtspiBrowser.h"

#include <QUrl>

#include <algorithm>

namespace AtspiBrowser {

Family familyOf(const QString &appId)
{
    static const QHash<QString, Family> table {
        { QStringLiteral("chromium"), Family::chromium },
        { QStringLiteral("chromium-browser"), Family::chromium },
        { QStringLiteral("org.chromium.Chromium"), Family::chromium },
        { QStringLiteral("google-chrome"), Family::chromium },
        { QStringLiteral("google-chrome-beta"), Family::chromium },
        { QStringLiteral("google-chrome-unstable"), Family::chromium },
        { QStringLiteral("com.google.Chrome"), Family::chromium },
        { QStringLiteral("brave-browser"), Family::chromium },
        { QStringLiteral("brave-browser-beta"), Family::chromium },
        { QStringLiteral("brave-browser-nightly"), Family::chromium },
        { QStringLiteral("com.brave.Browser"), Family::chromium },
        { QStringLiteral("microsoft-edge"), Family::chromium },
        { QStringLiteral("microsoft-edge-beta"), Family::chromium },
        { QStringLiteral("microsoft-edge-dev"), Family::chromium },
        { QStringLiteral("com.microsoft.Edge"), Family::chromium },
        { QStringLiteral("vivaldi-stable"), Family::chromium },
        { QStringLiteral("vivaldi-snapshot"), Family::chromium },
        { QStringLiteral("com.vivaldi.Vivaldi"), Family::chromium },
        { QStringLiteral("opera"), Family::chromium },
        { QStringLiteral("com.opera.Opera"), Family::chromium },
        { QStringLiteral("firefox"), Family::firefox },
        { QStringLiteral("firefox-esr"), Family::firefox },
        { QStringLiteral("org.mozilla.firefox"), Family::firefox },
        { QStringLiteral("firefox-developer-edition"), Family::firefox },
        { QStringLiteral("org.mozilla.firefoxdeveloperedition"), Family::firefox },
    };
    return table.value(appId, Family::none);
}

QString addressAttribute(Family family)
{
    switch (family) {
    case Family::chromium:
        return QStringLiteral("URI");
    case Family::firefox:
        return QStringLiteral("DocURL");
    case Family::none:
        break;
    }
    return {};
}

std::optional<QString> hostOf(const QString &address)
{
    if (address.isEmpty())
        return std::nullopt;
    // Tolerant: an odd character in the path must not cost the host.
    const QUrl url(address);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

Backoff::Backoff(std::function<qint64()> now)
    : m_now(std::move(now))
{ }

bool Backoff::allows(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    return found == m_entries.cend() || m_now() >= found->until;
}

void Backoff::failed(const QString &key)
{
    Entry &entry = m_entries[key];
    entry.wait = entry.wait == 0 ? firstWaitMs : std::min(entry.wait * 2, longestWaitMs);
    entry.until = m_now() + entry.wait;
}

void Backoff::answered(const QString &key)
{
    m_entries.remove(key);
}

void Backoff::clear()
{
    m_entries.clear();
}

} // namespace AtspiBrowser
