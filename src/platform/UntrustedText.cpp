#include "platform/UntrustedText.h"

namespace UntrustedText {

namespace {

bool isDirectionControl(char16_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
}

// COMPOUND_TEXT switches character sets with ISO 2022 escape sequences. Only the Latin-1
// parts are kept; anything behind a switch to another set is replaced.
QString decodeCompoundText(QByteArrayView bytes)
{
    QString out;
    bool latin = true;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (byte == 0x1B) {
            qsizetype j = i + 1;
            while (j < bytes.size() && static_cast<unsigned char>(bytes.at(j)) >= 0x20
                && static_cast<unsigned char>(bytes.at(j)) <= 0x2F)
                ++j;
            if (j < bytes.size()) {
                const QByteArrayView sequence = bytes.sliced(i + 1, j - i);
                // ESC ( B: ASCII on the left half; ESC - A: Latin-1 on the right half.
                latin = sequence == "(B" || sequence == "-A";
            }
            i = j;
            continue;
        }
        if (latin)
            out.append(QChar(byte));
        else if (out.isEmpty() || out.back() != QChar::ReplacementCharacter)
            out.append(QChar::ReplacementCharacter);
    }
    return out;
}

} // namespace

std::optional<QString> commandText(const QString &text)
{
    if (text.size() > longestCommandText)
        return std::nullopt;
    // A task is one line: what a line break left behind is one space, like any other run of them.
    return clean(text, longestCommandText).simplified();
}

QString clean(const QString &text, qsizetype maxLength)
{
    QString out;
    out.reserve(qMin(text.size(), maxLength + 1));
    for (qsizetype i = 0; i < text.size() && out.size() < maxLength; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '\t' || u == '\n' || u == '\r' || u == '\v' || u == '\f') {
            out.append(QLatin1Char(' '));
            continue;
        }
        if (c.category() == QChar::Other_Control || isDirectionControl(u))
            continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                if (out.size() + 2 > maxLength)
                    break;
                out.append(c);
                out.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out.append(c);
    }
    return out.trimmed();
}

QString decode(QByteArrayView bytes, Encoding encoding, qsizetype maxLength)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    // Four bytes per character at most is enough to fill maxLength.
    if (bytes.size() > maxLength * 4)
        bytes = bytes.first(maxLength * 4);
    QString text;
    switch (encoding) {
    case Encoding::utf8:
        text = QString::fromUtf8(bytes);
        break;
    case Encoding::latin1:
        text = QString::fromLatin1(bytes);
        break;
    case Encoding::compoundText:
        text = decodeCompoundText(bytes);
        break;
    }
    return clean(text, maxLength);
}

QStringList decodeList(QByteArrayView bytes, Encoding encoding, qsizetype maxItems, qsizetype maxLength)
{
    QStringList items;
    qsizetype start = 0;
    while (start < bytes.size() && items.size() < maxItems) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        items << decode(bytes.sliced(start, end - start), encoding, maxLength);
        start = end + 1;
    }
    return items;
}

} // namespace UntrustedText
