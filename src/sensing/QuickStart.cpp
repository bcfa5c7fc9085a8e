#include "sensing/QuickStart.h"

#include "storage/SettingRanges.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Spaces, tabs and every kind of line break.
bool isWhiteSpaceOrNewline(QChar c)
{
    const char16_t u = c.unicode();
    return isSpaceOrTab(c) || (u >= 0x0A && u <= 0x0D) || u == 0x85 || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph;
}

template <class Predicate> QString trimmed(QStringView text, Predicate trims)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text[begin]))
        ++begin;
    while (end > begin && trims(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// The length at the end of the line; the leftmost match wins, so "Write 1005" gives "005".
// White space is spelled out as [\t\n\f\r\p{Z}]: PCRE's own \s would also take a vertical tab
// and U+0085, which do not part a length from its task.
const QRegularExpression &lengthAtEnd()
{
    static const QRegularExpression expression(
        QStringLiteral("[\\t\\n\\f\\r\\p{Z}]*(?:for[\\t\\n\\f\\r\\p{Z}]+)?(\\d{1,3})"
                       "[\\t\\n\\f\\r\\p{Z}]*(m|min|mins|minutes|h|hr|hrs|hour|hours)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression &unitAtEnd()
{
    static const QRegularExpression expression(QStringLiteral("(m|min|mins|minutes|h|hr|hrs|hour|hours)$"));
    return expression;
}

// Plain ASCII digits only: other scripts' digits match \d but are not read as a length.
std::optional<int> asciiNumber(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

namespace QuickStart {

std::optional<Result> parse(const QString &text, int defaultMinutes)
{
    const QString line = trimmed(text, isWhiteSpaceOrNewline);
    if (line.isEmpty())
        return std::nullopt;
    const Result wholeLine { line, defaultMinutes };

    const QRegularExpressionMatch match = lengthAtEnd().match(line);
    if (!match.hasMatch())
        return wholeLine;

    const QString tail = match.captured(0).toLower();
    const QString task = trimmed(QStringView(line).first(match.capturedStart(0)), isSpaceOrTab);
    // A line that is only a length ("45", "45 min") is a task named by it.
    if (task.isEmpty())
        return wholeLine;

    // The captured digits are exactly the numbers in the tail: nothing else in it is a digit.
    const auto number = asciiNumber(match.capturedView(1));
    if (!number)
        return wholeLine;

    const QRegularExpressionMatch unit = unitAtEnd().match(tail);
    int minutes = *number;
    if (!unit.hasMatch()) {
        // "Chapter 3" and "Write intro 47" are names, not lengths; "for 47" is a length.
        const bool saysFor = tail.contains(u"for");
        const bool roundLength = *number >= 5 && *number <= 240 && *number % 5 == 0;
        if (!saysFor && !roundLength)
            return wholeLine;
    } else if (unit.capturedView(1).startsWith(u'h')) {
        minutes = *number * 60;
    }
    return Result { task, SettingRanges::typedSessionMinutes.clamp(minutes) };
}

} // namespace QuickStart
