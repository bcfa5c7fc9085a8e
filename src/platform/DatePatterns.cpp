#include "platform/DatePatterns.h"

namespace DatePatterns {

namespace {

bool isPatternLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// One field of `count` letters in Qt's letters, or an empty string when Qt has no match.
QString qtField(QChar letter, qsizetype count)
{
    switch (letter.unicode()) {
    case 'E':
        return count == 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
    case 'c':
    case 'e':
        // One or two of these are the weekday's number, which Qt cannot write.
        if (count < 3)
            return {};
        return count == 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
    case 'M':
    case 'L':
        // Qt has no stand-alone month names in formats; the narrow form is left to the short one.
        if (count <= 2)
            return QString(count, QLatin1Char('M'));
        return count == 4 ? QStringLiteral("MMMM") : QStringLiteral("MMM");
    case 'd':
        return count <= 2 ? QString(count, QLatin1Char('d')) : QString();
    case 'y':
        return count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    default:
        return {};
    }
}

void appendLiteral(QString &format, const QString &text)
{
    if (text.isEmpty())
        return;
    // Quoted whole, so no letter of another script or of Qt's own set is read as a field.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    format += QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString qtFormatFromPattern(const QString &pattern)
{
    QString format;
    QString literal;
    const qsizetype length = pattern.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // '' is a quote; otherwise the text up to the next lone quote is literal.
            if (i + 1 < length && pattern.at(i + 1) == QLatin1Char('\'')) {
                literal += QLatin1Char('\'');
                i += 2;
                continue;
            }
            ++i;
            while (i < length) {
                if (pattern.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < length && pattern.at(i + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    break;
                }
                literal += pattern.at(i++);
            }
            if (i >= length)
                return {}; // an unterminated quote: the pattern is broken
            ++i;
            continue;
        }
        if (!isPatternLetter(c)) {
            literal += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < length && pattern.at(end) == c)
            ++end;
        const QString field = qtField(c, end - i);
        if (field.isEmpty())
            return {};
        appendLiteral(format, literal);
        literal.clear();
        format += field;
        i = end;
    }
    appendLiteral(format, literal);
    return format;
}

} // namespace DatePatterns
