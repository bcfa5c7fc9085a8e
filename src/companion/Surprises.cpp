/*
 * Holds the date arithmetic and text tests that decide whether a surprise applies. The task and
 * captured-text tests first pass their input through normalised(), so case and outer white space
 * do not matter to them. The functions share no changing state; their static sets are filled once
 * and then only read.
 */
#include "companion/Surprises.h"

#include "storage/LocalTime.h"

#include <QStringList>

namespace Surprises {

// For 2024: a is 10, h is 4, l is 5 and m is 0, so n is 4 + 5 + 114 = 123. Then 123 / 31 = 3 and
// 123 % 31 + 1 = 31, which is March 31.
MonthDay easter(int year)
{
    // The anonymous Gregorian computus, all in whole numbers.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    // The 32 keeps the sum from going negative, since h is at most 29 and k at most 3; a negative
    // left side would give a negative remainder.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    return MonthDay { n / 31, n % 31 + 1 };
}

int years(const QDate &since, const QDate &to)
{
    if (!since.isValid() || !to.isValid())
        return 1;
    // Counted the way adding years counts: a February 29 start reaches its next year on the
    // last day of February.
    int count = to.year() - since.year();
    // Takes off a year that is not complete yet: from 2022-06-15 to 2025-06-14 the years differ by
    // 3, but three years end on June 15, so the count is 2.
    if (count > 0 && since.addYears(count) > to)
        --count;
    return count < 2 ? 1 : count;
}

int years(const QDateTime &since, const QDateTime &to)
{
    if (!since.isValid() || !to.isValid())
        return 1;
    return years(LocalTime::of(since).date(), LocalTime::of(to).date());
}

namespace {

// Trimmed of white space, lower-cased, and with any of `strip` removed from both ends.
QString normalised(const QString &text, QStringView strip = {})
{
    QString result = text.trimmed().toLower();
    qsizetype from = 0;
    qsizetype to = result.size();
    // With an empty strip neither loop moves. A text made up of stripped marks alone ends with
    // both positions equal and gives an empty text.
    while (from < to && strip.contains(result.at(from)))
        ++from;
    while (to > from && strip.contains(result.at(to - 1)))
        --to;
    return result.mid(from, to - from);
}

} // namespace

// The whole text has to match: "Procrastinating!" does, "nothing special" does not.
bool isHonestTask(const QString &task)
{
    static const QSet<QString> honest { QStringLiteral("procrastinate"), QStringLiteral("procrastinating"),
        QStringLiteral("procrastination"), QStringLiteral("nothing"), QStringLiteral("nothing much"),
        QStringLiteral("doomscrolling"), QStringLiteral("doomscroll") };
    return honest.contains(normalised(task, u".!"));
}

// The short name must be the whole text, because two letters turn up inside other words. No marks
// are stripped, as the longer form is recognised by its "!".
bool isAboutZy(const QString &task)
{
    const QString text = normalised(task);
    return text == QLatin1String("zy") || text.contains(QLatin1String("zu!"));
}

// A matching host settles it for any app, while the title counts only in a browser. The space
// after the name keeps longer words that begin the same way from matching.
bool isOwnSite(const std::optional<QString> &domain, const std::optional<QString> &title, bool isBrowser)
{
    if (domain && ownDomains().contains(*domain))
        return true;
    if (!isBrowser || !title)
        return false;
    return title->startsWith(QLatin1String("ZU! ")) || *title == QLatin1String("ZU!");
}

// The spaces around "dear" keep words such as "endearing" from matching.
bool looksLikeLetter(const QString &title)
{
    const QString text = title.toLower();
    return text.contains(QLatin1String("letter")) || text.startsWith(QLatin1String("dear "))
        || text.contains(QLatin1String(" dear "));
}

// The names must be the whole text, while the phrase only has to begin it, so whatever follows the
// phrase is accepted.
bool summonsPaperclip(const QString &text)
{
    const QString words = normalised(text, u".!?");
    return words == QLatin1String("clippy") || words == QLatin1String("paperclip")
        || words.startsWith(QLatin1String("it looks like"));
}

const QSet<QString> &letterApps()
{
    // The word processors and text editors people write their letters in, by their ids.
    static const QSet<QString> apps { QStringLiteral("com.microsoft.Word"), QStringLiteral("libreoffice-writer"),
        QStringLiteral("org.libreoffice.LibreOffice.writer"), QStringLiteral("abiword"),
        QStringLiteral("org.gnome.TextEditor"), QStringLiteral("org.gnome.gedit"), QStringLiteral("org.kde.kate"),
        QStringLiteral("org.kde.kwrite"), QStringLiteral("org.xfce.mousepad") };
    return apps;
}

const QSet<QString> &ownDomains()
{
    static const QSet<QString> hosts { QStringLiteral("zy.app"), QStringLiteral("www.zy.app") };
    return hosts;
}

} // namespace Surprises
