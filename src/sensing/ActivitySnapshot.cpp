#include "sensing/ActivitySnapshot.h"

#include <QUrl>

namespace {

// The last component of a slash-separated path, trailing slashes ignored; the root stays "/".
QStringView lastComponent(QStringView path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    path = path.left(end);
    if (path == u"/")
        return path;
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

std::optional<QString> ActivitySnapshot::documentName() const
{
    if (!documentPath)
        return std::nullopt;
    const QUrl url(*documentPath, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile()) {
        // Split before decoding, so an escaped slash stays inside its name.
        const QString path = url.path(QUrl::FullyEncoded);
        return QUrl::fromPercentEncoding(lastComponent(path).toUtf8());
    }
    return lastComponent(*documentPath).toString();
}

QString ActivitySnapshot::contextKey() const
{
    return domain ? QStringLiteral("domain:") + *domain : QStringLiteral("app:") + bundleID;
}
