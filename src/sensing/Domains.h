#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

// Hosts of web sites: read from URLs, matched against list entries and named for display.
// Every label of a site the user sees goes through prettyName().
namespace Domains {

// A site we know by name, with the forms the classifier compares against prepared once.
struct Site
{
    QString host;
    QString name;
    QString lowerName;
    // User-perceived characters of the name.
    qsizetype nameLength = 0;
};

// The host of a URL, lower case and without a leading "www."; nothing when the trimmed text is
// not a URL with a host.
std::optional<QString> host(const QString &url);

// A host as a browser gives it, lower case and without a leading "www."; nothing when it is
// empty or holds anything but a host (a scheme, a path, a port, blanks).
std::optional<QString> cleanHost(const QString &host);

// True when `host` is `entry` itself or one of its sub-hosts ("old.reddit.com" for
// "reddit.com"), never a host that merely ends in the same letters ("notreddit.com").
bool matches(QStringView host, QStringView entry);

// Every known site host with its display name: the sites of the factory lists, the video
// site's short links and one more assistant.
const QHash<QString, QString> &prettyNames();

// The known site of the host or of its longest known parent host; nothing for other hosts.
const Site *site(const QString &host);

// The display name of the host or of its longest known parent; other hosts are their own name.
QString prettyName(const QString &host);

} // namespace Domains
