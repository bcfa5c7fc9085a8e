/*
 * Turns TXT entries into a map and pairs back into entries, keeping no state between calls: parse
 * accepts entries of any length, while encode has cutUtf8 fit each value into the bytes its key
 * leaves free.
 */
#include "platform/TxtRecord.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace TxtRecord {

QMap<QString, QString> parse(const QList<QByteArray> &entries)
{
    QMap<QString, QString> txt;
    for (const QByteArray &entry : entries) {
        const qsizetype equals = entry.indexOf('=');
        const QByteArray key = equals < 0 ? entry : entry.left(equals);
        if (key.isEmpty())
            continue;
        const QString name = QString::fromLatin1(key).toLower();
        if (txt.contains(name))
            continue;
        txt.insert(name, equals < 0 ? QString() : QString::fromUtf8(entry.mid(equals + 1)));
    }
    return txt;
}

QByteArray cutUtf8(const QString &text, int maxBytes)
{
    QByteArray whole = text.toUtf8();
    if (whole.size() <= maxBytes)
        return whole;
    // Walk the grapheme boundaries: a flag or an accented letter is kept whole or not at all.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // An index into the text in UTF-16 units, while `bytes` counts UTF-8. With maxBytes 4, "aéé"
    // adds 1, 2 and 2 bytes: the third step reaches 5, so "aé" stays. When even the first grapheme
    // is too long, the result is empty.
    qsizetype fits = 0;
    qsizetype bytes = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        bytes += QStringView(text).mid(fits, at - fits).toUtf8().size();
        if (bytes > maxBytes)
            break;
        fits = at;
    }
    return QStringView(text).left(fits).toUtf8();
}

QList<QByteArray> encode(const QList<QPair<QString, QString>> &pairs)
{
    QList<QByteArray> entries;
    QSet<QString> seen;
    for (const auto &[key, value] : pairs) {
        const bool printable = std::all_of(
            key.begin(), key.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e && c != u'='; });
        // Room for "=" after the key.
        if (key.isEmpty() || !printable || key.size() + 1 > maxEntryBytes)
            continue;
        if (seen.contains(key.toLower()))
            continue;
        seen.insert(key.toLower());
        // The key is ASCII here, so its size is its byte count: "port" leaves 255 - 4 - 1 = 250
        // bytes for the value, and a key of 254 leaves none.
        entries.append(key.toLatin1() + '=' + cutUtf8(value, maxEntryBytes - int(key.size()) - 1));
    }
    return entries;
}

} // namespace TxtRecord
