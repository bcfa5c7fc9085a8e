#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// DNS-SD TXT records and service names as bytes on the wire. Another machine's record is read
// leniently; our own is cut so the daemon never refuses it.
namespace TxtRecord {

// Longest "key=value" entry and longest service name (one DNS label), in bytes.
constexpr int maxEntryBytes = 255;
constexpr int maxNameBytes = 63;

// Keys are compared without case and kept in lower case; a repeated key keeps its first value;
// an entry without "=" is a key with the value ""; an entry starting with "=" has no key and is
// passed over. Values are decoded as UTF-8, broken sequences replaced.
QMap<QString, QString> parse(const QList<QByteArray> &entries);

// Entries in the given order. A key that is empty, does not fit an entry, or is not printable
// ASCII without "=" is left out, as is a repeated key. A value too long for its entry is cut at
// the last whole character (grapheme) that fits.
QList<QByteArray> encode(const QList<QPair<QString, QString>> &pairs);

// text as UTF-8 in at most maxBytes bytes, cut at the end of a character (grapheme).
QByteArray cutUtf8(const QString &text, int maxBytes);

// A service name that fits one DNS label.
inline QByteArray serviceName(const QString &name)
{
    return cutUtf8(name, maxNameBytes);
}

} // namespace TxtRecord
