#include "buddies/BuddyStatus.h"

#include "companion/Costume.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr qsizetype nameLength = 24;
constexpr qsizetype taskLength = 80;

// Unicode separators (category Z), tab, line feed to carriage return, and next line. All of
// them lie in the basic plane, so one UTF-16 unit is one character here.
bool isTrimmable(QChar c)
{
    const ushort code = c.unicode();
    if ((code >= 0x09 && code <= 0x0D) || code == 0x85)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmable(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The first `count` grapheme clusters of the text.
QString firstCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    qsizetype position = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        position = next;
        ++taken;
    }
    return text.left(position);
}

// At most `count` grapheme clusters: a longer text keeps the first `count` - 1 and ends in "…",
// so a cut name shows that it was cut, and cutting it again changes nothing.
QString shortened(const QString &text, qsizetype count)
{
    const QString kept = firstCharacters(text, count);
    if (kept.size() == text.size())
        return kept;
    return firstCharacters(text, count - 1) + QChar(0x2026);
}

} // namespace

QString BuddyStatus::cleanName(const QString &name)
{
    const QString cleaned = shortened(trimmed(name), nameLength);
    return cleaned.isEmpty() ? QStringLiteral("Buddy") : cleaned;
}

BuddyStatus BuddyStatus::sanitized(const std::optional<QString> &id) const
{
    BuddyStatus clean = *this;
    if (id)
        clean.id = *id;
    clean.name = cleanName(name);
    if (minutesLeft)
        clean.minutesLeft = std::clamp(*minutesLeft, 0, 1440);
    clean.catches = std::clamp(catches, 0, 999);
    if (task) {
        const QString cut = firstCharacters(trimmed(*task), taskLength);
        clean.task = cut.isEmpty() ? std::nullopt : std::optional<QString>(cut);
    }
    if (costume && !fromString<Costume>(*costume))
        clean.costume.reset();
    return clean;
}
