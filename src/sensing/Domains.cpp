#include "sensing/Domains.h"

#include "sensing/TaskWords.h"

#include <QList>
#include <QUrl>

namespace {

// The index maps a host to its position in the site list, so both must be filled together. The
// names are a second copy of the same rows, kept for prettyNames().
struct Table
{
    QList<Domains::Site> sites;
    QHash<QString, qsizetype> index;
    QHash<QString, QString> names;
};

const Table &table()
{
    // A local static is initialised once, even with several threads calling. Nothing changes it
    // afterwards, so pointers and references into it stay valid.
    static const Table built = [] {
        // Distracting sites first, then the work sites, in the order of the factory lists.
        const char *const rows[][2] = {
            { "reddit.com", "Reddit" },
            { "youtube.com", "YouTube" },
            { "youtu.be", "YouTube" },
            { "x.com", "X" },
            { "twitter.com", "Twitter" },
            { "facebook.com", "Facebook" },
            { "instagram.com", "Instagram" },
            { "tiktok.com", "TikTok" },
            { "news.ycombinator.com", "Hacker News" },
            { "netflix.com", "Netflix" },
            { "twitch.tv", "Twitch" },
            { "linkedin.com", "LinkedIn" },
            { "producthunt.com", "Product Hunt" },
            { "amazon.com", "Amazon" },
            { "ebay.com", "eBay" },
            { "9gag.com", "9GAG" },
            { "imgur.com", "Imgur" },
            { "discord.com", "Discord" },
            { "bsky.app", "Bluesky" },
            { "threads.net", "Threads" },
            { "news.google.com", "Google News" },
            { "pinterest.com", "Pinterest" },
            { "github.com", "GitHub" },
            { "gitlab.com", "GitLab" },
            { "stackoverflow.com", "Stack Overflow" },
            { "developer.apple.com", "Apple Developer" },
            { "docs.google.com", "Google Docs" },
            { "figma.com", "Figma" },
            { "notion.so", "Notion" },
            { "linear.app", "Linear" },
            { "claude.ai", "Claude" },
            { "chatgpt.com", "ChatGPT" },
            { "localhost", "localhost" },
        };
        Table t;
        for (const auto &row : rows) {
            Domains::Site site;
            site.host = QString::fromUtf8(row[0]);
            site.name = QString::fromUtf8(row[1]);
            site.lowerName = site.name.toLower();
            site.nameLength = TaskWords::characterCount(site.name);
            // The size is read before the append, so it equals the position the row is about to
            // take: 0 for "reddit.com". Appending first would shift every index by one.
            t.index.insert(site.host, t.sites.size());
            t.names.insert(site.host, site.name);
            t.sites.append(site);
        }
        return t;
    }();
    return built;
}

} // namespace

std::optional<QString> Domains::host(const QString &url)
{
    // Text without a scheme, such as "reddit.com/r", parses as a bare path, so its host is empty
    // and the result is nothing.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    QString host = parsed.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

std::optional<QString> Domains::cleanHost(const QString &host)
{
    QUrl parsed;
    parsed.setHost(host, QUrl::StrictMode);
    // The colon is tested separately because setHost() also accepts IPv6 addresses, which contain
    // colons.
    if (!parsed.isValid() || parsed.host().isEmpty() || host.contains(QLatin1Char(':')))
        return std::nullopt;
    QString clean = parsed.host().toLower();
    if (clean.startsWith(QLatin1String("www.")))
        clean.remove(0, 4);
    return clean;
}

bool Domains::matches(QStringView host, QStringView entry)
{
    if (host.size() == entry.size())
        return host == entry;
    // The length test runs first and keeps the index in range. For "reddit.com" (10 characters),
    // "old.reddit.com" (14) has a dot at index 3 and matches; "notreddit.com" (13) has "t" at
    // index 2 and does not.
    return host.size() > entry.size() && host.endsWith(entry) && host[host.size() - entry.size() - 1] == u'.';
}

const QHash<QString, QString> &Domains::prettyNames()
{
    return table().names;
}

const Domains::Site *Domains::site(const QString &host)
{
    const Table &t = table();
    const auto exact = t.index.constFind(host);
    // An exact hit avoids the scan; "old.reddit.com" misses here and finds its parent below.
    if (exact != t.index.cend())
        return &t.sites[*exact];
    // Two different keys of one length cannot both be parents of one host, so the longest match
    // is unambiguous.
    const Site *best = nullptr;
    for (const Site &candidate : t.sites) {
        if (matches(host, candidate.host) && (!best || candidate.host.size() > best->host.size()))
            best = &candidate;
    }
    return best;
}

QString Domains::prettyName(const QString &host)
{
    const Site *known = site(host);
    return known ? known->name : host;
}
