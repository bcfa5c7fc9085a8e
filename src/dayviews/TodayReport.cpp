/*
 * Turns a day's figures, plan items and settings into the strings, links and mood that the page
 * shows. The functions keep no state: each works from its arguments, so the same input gives the
 * same wording. Optional results mean that the line has nothing to say and should not appear.
 * statLines() feeds both the visible grid and spokenFigures(), which rewords the same rows for a
 * screen reader, so the two depend on the same placeholder dash.
 */
#include "dayviews/TodayReport.h"

#include "companion/views/SpokenText.h"
#include "engine/Fmt.h"
#include "storage/SettingsStore.h"

#include <limits>

namespace {

// Only 1 is singular, so 0 gives "0 sessions". The plural just adds an "s", so it suits only nouns
// that form it that way.
QString plural(qint64 count, const QString &noun)
{
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// A sum can overflow only when both operands have the same sign, so the sign of `b` alone tells
// which limit was passed.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// Minutes to seconds, held at the limit on the side of the sign: a negative estimate stops at the
// minimum.
qint64 saturatingTimes60(qint64 minutes)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(minutes, qint64(60), &product))
        return minutes > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return product;
}

} // namespace

namespace TodayReport {

QList<StatLine> statLines(const DayStats &day)
{
    const QString none = QStringLiteral("—");
    QList<StatLine> lines;
    lines.append({ QString::number(day.escapes), QStringLiteral("attempted escapes") });
    // Zero means no rabbit hole here and prints the dash. The recovery below is optional instead,
    // so a recorded value of zero is still formatted as a time.
    lines.append({ day.longestRabbitHole > 0 ? Fmt::shortText(day.longestRabbitHole) : none,
        QStringLiteral("longest rabbit hole") });
    lines.append(
        { day.fastestRecovery ? Fmt::shortText(*day.fastestRecovery) : none, QStringLiteral("fastest recovery") });
    const QList<RankedDistraction> ranking = day.topDistractions();
    // This row is the only conditional one: the list has four entries on a day without
    // distractions and five otherwise.
    if (!ranking.isEmpty()) {
        const RankedDistraction &top = ranking.constFirst();
        lines.append({ QString::number(top.stat.count),
            top.label + QStringLiteral(" incident") + (top.stat.count == 1 ? QString() : QStringLiteral("s")) });
    }
    lines.append({ QString::number(day.justChecking), QStringLiteral("“just checking something”") });
    return lines;
}

QString spokenFigures(const QList<StatLine> &lines, const QStringList &after)
{
    QStringList said;
    for (const StatLine &line : lines) {
        QString label = line.label;
        // Indexing an empty string is out of range, hence the check. A label that opens with a
        // quotation mark passes through toUpper() unchanged.
        if (!label.isEmpty())
            label[0] = label[0].toUpper();
        // The dash must be the very character statLines() writes for a missing value, or it would
        // no longer be said as "none".
        said << label + QStringLiteral(": ") + (line.value == QStringLiteral("—") ? QStringLiteral("none") : line.value)
                + QLatin1Char('.');
    }
    for (const QString &line : after)
        said << spokenText(line) + QLatin1Char('.');
    return said.join(QLatin1Char(' '));
}

QString summaryLine(const DayStats &day)
{
    return QStringLiteral("Focused ") + Fmt::hm(day.focusSeconds) + QStringLiteral(" · ")
        + plural(day.sessionsCompleted, QStringLiteral("session")) + QStringLiteral(" done · ")
        + plural(day.breaks, QStringLiteral("break"));
}

std::optional<QString> planLine(const QList<PlanItem> &today, bool dailyPlan)
{
    if (!dailyPlan || today.isEmpty())
        return std::nullopt;
    qint64 done = 0;
    qint64 planned = 0;
    qint64 took = 0;
    for (const PlanItem &item : today) {
        // Every item counts towards both sums, done or not. Estimates are minutes and time spent
        // is seconds: estimates of 30 and 100 add up to 1800 + 6000 = 7800 seconds, or 2h 10m
        // planned.
        done += item.done ? 1 : 0;
        // The plan file is the user's to edit: absurd numbers stop at the largest, not wrap.
        planned = saturatingAdd(planned, saturatingTimes60(item.estimate));
        took = saturatingAdd(took, item.spent);
    }
    return QStringLiteral("Plan ") + QString::number(done) + QLatin1Char('/') + QString::number(today.size())
        + QStringLiteral(" · planned ") + Fmt::hm(planned) + QStringLiteral(" · took ") + Fmt::hm(took);
}

std::optional<QString> coachingLine(const DayStats &day, bool breakCoach, bool stuckCheck)
{
    // Each piece needs its setting on and a count above zero. Joining a list puts the dot only
    // between two pieces, so a lone one has none beside it.
    QStringList pieces;
    if (breakCoach && day.screenBreaks > 0)
        pieces << plural(day.screenBreaks, QStringLiteral("screen break"));
    if (stuckCheck && day.stuckMoments > 0)
        pieces << QStringLiteral("stuck ") + QString::number(day.stuckMoments) + QStringLiteral("×");
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.join(QStringLiteral(" · "));
}

QList<Link> links(bool patterns, bool achievements, bool receipt)
{
    QList<Link> result;
    if (patterns)
        result.append({ QStringLiteral("Patterns"), Route::patterns });
    if (achievements)
        result.append({ QStringLiteral("Trophies"), Route::trophies });
    if (receipt)
        result.append({ QStringLiteral("Print receipt"), Route::receipt });
    return result;
}

QList<Link> links(const SettingsStore &settings)
{
    return links(settings.patterns(), settings.achievements(), settings.receipt());
}

QString emptyDayLine(Personality active)
{
    return active == Personality::deadpan ? QStringLiteral("NO INCIDENTS LOGGED.")
                                          : QStringLiteral("No crimes yet. Suspicious in itself.");
}

QString verdictLine(Personality active)
{
    // There is no default case, so a compiler can warn when a new personality has no verdict; a
    // value outside the list falls through to the empty string below.
    switch (active) {
    case Personality::supportive:
        return QStringLiteral("A little awareness goes a long way.");
    case Personality::passiveAggressive:
        return QStringLiteral("Not bad. Could be worse. Has been worse.");
    case Personality::gremlin:
        return QStringLiteral("I saw everything. EVERYTHING.");
    case Personality::deadpan:
        return QStringLiteral("OBSERVATION COMPLETE. HUMAN PERFORMANCE: ACCEPTABLE.");
    case Personality::unhinged:
        return QStringLiteral("You were a menace today. Respectfully.");
    case Personality::grandpa:
        return QStringLiteral("Not bad for a kid with a telephone computer.");
    case Personality::drillSergeant:
        return QStringLiteral("YOU'LL MAKE A SOLDIER YET.");
    case Personality::duchess:
        return QStringLiteral("Mother would be… moderately less disappointed.");
    case Personality::paperclip:
        return QStringLiteral("It looks like you had a day. Would you like to see it again?");
    }
    return QString();
}

Mood verdictMood(Mood mood)
{
    // Every mood other than tired becomes focused, so livelier moods do not reach the card.
    return mood == Mood::tired ? Mood::tired : Mood::focused;
}

QString suspectSymbol(const QString &label)
{
    struct Row
    {
        std::initializer_list<const char *> keywords;
        const char *symbol;
    };
    // Keywords are compared with a lower-cased label, so they must be lower case themselves.
    static const Row table[] = {
        { { "youtube", "netflix", "twitch" }, "play.rectangle" },
        { { "reddit", "hacker news" }, "bubble.left.and.bubble.right" },
        { { "x", "twitter", "bluesky", "threads" }, "at" },
        { { "google news", "news" }, "newspaper" },
        { { "amazon", "ebay" }, "cart" },
        { { "instagram", "tiktok", "pinterest", "imgur", "9gag" }, "photo.on.rectangle" },
    };
    // The whole label, lower-cased and untrimmed: "YouTube Music" is not YouTube.
    const QString lowered = label.toLower();
    for (const Row &row : table) {
        for (const char *keyword : row.keywords) {
            // Equality matters for short keywords: a search inside the label would let "x" match
            // every label with that letter. It also makes the order of the rows irrelevant.
            if (lowered == QLatin1String(keyword))
                return QString::fromLatin1(row.symbol);
        }
    }
    return QStringLiteral("globe");
}

QString suspectCount(qint64 count)
{
    return plural(count, QStringLiteral("time"));
}

QString suspectTime(qint64 seconds)
{
    const QString text = Fmt::hm(seconds);
    // When the hour-and-minute form comes out as "0m", the seconds are printed instead, so that 45
    // seconds would read "45s" and not look like nothing.
    return text == QLatin1String("0m") ? QString::number(seconds) + QLatin1Char('s') : text;
}

} // namespace TodayReport
