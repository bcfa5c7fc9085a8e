/*
 * Wording and small decisions for a session's screens, as functions that work from their arguments
 * alone and keep no state. They cover a running session, the suspicious and break views, the
 * completion form and the browser question. Most sessions arrive as optionals, and each such
 * function settles what a missing one means. For the completion form, canSave, nameToSave and
 * namePlaceholder share one order of preference for the name: what was typed, then where the
 * session went, so a change to one of them must be carried into the others.
 */
#include "popover/SessionText.h"

#include "engine/Fmt.h"
#include "sensing/Domains.h"

#include <QStringList>

#include <cmath>

namespace SessionText {

namespace {

const QString dot = QStringLiteral(" · ");

// One text per personality, in the enum's order.
QString pick(Personality personality, const std::array<const char16_t *, 9> &texts)
{
    // The nine texts are matched to personalities by position alone, so reordering the enum would
    // silently give them each other's lines. A value past the table falls back to the first text.
    const auto index = std::size_t(personality);
    return index < texts.size() ? QString::fromUtf16(texts[index]) : QString::fromUtf16(texts[0]);
}

} // namespace

QString taskLabel(const std::optional<FocusSession> &session)
{
    QStringList parts;
    // Zero minutes marks a session without a timer. Such a session that is deep and guessed reads
    // "Task · no timer · deep · guessed"; without a session the label is plain "Task".
    parts << (session && session->minutes == 0 ? QStringLiteral("Task · no timer") : QStringLiteral("Task"));
    if (session && session->kind)
        parts << (*session->kind == TaskKind::deep ? QStringLiteral("deep") : QStringLiteral("shallow"));
    if (session && session->origin == SessionOrigin::guessed)
        parts << QStringLiteral("guessed");
    if (session && session->origin == SessionOrigin::calendar)
        parts << QStringLiteral("from calendar");
    return parts.join(dot);
}

QString taskLine(const std::optional<FocusSession> &session)
{
    // No session and a session without a name are different cases: the first gives an empty line,
    // the second the placeholder that taskLineIsPlaceholder reports.
    if (!session)
        return QString();
    return session->task.isEmpty() ? QStringLiteral("Name it when you stop.") : session->task;
}

bool taskLineIsPlaceholder(const std::optional<FocusSession> &session)
{
    return session && session->task.isEmpty();
}

// A domain, when known, stands in for the program's name. A document name is added to either; the
// raw window title is added only when there is neither a document nor a domain, so on a website
// the title is left out.
QString contextLine(const ActivitySnapshot &snapshot)
{
    QString line = snapshot.domain ? Domains::prettyName(*snapshot.domain) : snapshot.appName;
    if (const auto document = snapshot.documentName())
        line += dot + *document;
    else if (!snapshot.domain && snapshot.windowTitle)
        line += dot + *snapshot.windowTitle;
    return line;
}

// Gives a fraction from 0 to 1. A missing session or an invalid time counts as 0.
double progress(const std::optional<FocusSession> &session, const QDateTime &now)
{
    if (!session || !now.isValid() || !session->startedAt.isValid())
        return 0;
    // A start later than now, as after the clock is set back, counts as no time elapsed instead of
    // a negative share.
    const double elapsed = std::max<double>(0, session->startedAt.msecsTo(now) / 1000.0);
    // Ten minutes into a 25-minute session is 600 / 1500, or 0.4; past the planned end it stays at
    // 1.
    if (session->minutes > 0)
        return std::min(1.0, elapsed / (session->minutes * 60.0));
    // Without a timer the fraction goes round once an hour: after 90 minutes, 5400 seconds leave
    // 1800, which gives 0.5, and at each full hour it starts again from 0.
    return std::fmod(elapsed, 3600.0) / 3600.0;
}

QString watchNote(Personality personality)
{
    return pick(personality,
        { u"I'm watching\n(in a nice way).", u"I'm watching\n(in a nice way).", u"i see you.\n(lovingly.)",
            u"MONITORING.\n(POLITELY.)", u"I'm watching.\n(I'm always watching.)", u"I'm watchin'.\n(squintin'.)",
            u"EYES ON YOU,\nPRIVATE.", u"I am observing.\n(disdainfully.)", u"I'm here if you\nneed me. (always.)" });
}

QString todayLine(const DayStats &day)
{
    return QStringLiteral("Today ") + Fmt::hm(day.focusSeconds) + QStringLiteral(" · Caught ")
        + QString::number(day.caught) + QStringLiteral("× · Breaks ") + QString::number(day.breaks);
}

QString meetingNote(const CalendarBlock &meeting)
{
    return QStringLiteral("“") + meeting.title + QStringLiteral("” until ") + Fmt::time(meeting.end)
        + QStringLiteral(". Not judging.");
}

QString allowedNote(const AllowedWindow &window)
{
    return window.label + QStringLiteral(" is allowed until ") + Fmt::minuteOfDay(window.end) + QLatin1Char('.');
}

std::optional<Note> note(
    const std::optional<CalendarBlock> &meeting, bool meetingsPause, const std::optional<AllowedWindow> &allowed)
{
    // A meeting comes before an allowed window when both apply. If meetings do not pause, the
    // meeting is passed over and the allowed window can still be told.
    if (meeting && meetingsPause)
        return Note { QStringLiteral("person.2"), meetingNote(*meeting) };
    if (allowed)
        return Note { QStringLiteral("checkmark.seal"), allowedNote(*allowed) };
    return std::nullopt;
}

QString suspiciousHeadline(Personality personality)
{
    return personality == Personality::deadpan ? QStringLiteral("HMM.") : QStringLiteral("HMM?");
}

QString claimLabel(Personality personality)
{
    return pick(personality,
        { u"I swear it's work", u"I swear it's work", u"it's WORK i swear", u"It is work", u"I swear it's work",
            u"I swear it's work", u"IT'S FOR THE MISSION", u"It's frightfully important", u"I swear it's work" });
}

Mood suspiciousFace(Mood mood)
{
    // Only the suspicious mood is swapped for another face; every other mood passes through
    // unchanged.
    return mood == Mood::suspicious ? Mood::annoyed : mood;
}

qint64 suspiciousSeconds(qint64 streak)
{
    // A streak of zero still reads as one second.
    return std::max<qint64>(1, streak);
}

QString breakLine(Personality personality)
{
    return pick(personality,
        { u"Stretch. Drink water. Look at something far away.", u"Go get water. Walk around.\nCommit minor crimes.",
            u"Go outside. Touch grass.\nBring me back a snack.", u"RECHARGE CYCLE ACTIVE.\nHYDRATE. LOCOMOTE.",
            u"Go commit some crimes.\nSmall ones.", u"Go sit on the porch.\nYell at a cloud.",
            u"AT EASE.\nWATER. STRETCH. MOVE.", u"Take tea. Take the air.\nReflect on your choices.",
            u"Tip: stretch, drink water,\nlook at something far away." });
}

QString breakSummary(const QString &timer)
{
    // A leading plus marks a break that has run over. "+2:10" loses its sign and becomes "Break
    // time. 2:10 over.", while "2:10" becomes "Break time. 2:10 left."
    if (timer.startsWith(QLatin1Char('+')))
        return QStringLiteral("Break time. ") + timer.mid(1) + QStringLiteral(" over.");
    return QStringLiteral("Break time. ") + timer + QStringLiteral(" left.");
}

QString jarText(qsizetype open, bool jarAtBreak)
{
    // Only exactly one takes the singular, so an empty jar reads "0 things".
    const QString things = QString::number(open) + (open == 1 ? QStringLiteral(" thing") : QStringLiteral(" things"));
    return jarAtBreak ? QStringLiteral("Jar time · deal with ") + things + QStringLiteral(" now")
                      : QStringLiteral("Later · ") + things;
}

QString completionNote(Personality personality)
{
    return pick(personality,
        { u"so proud\nof you.", u"look at you.\n(genuinely.)", u"WE DID A\nTHING!!", u"TASK TIME\nCOMPLETE.",
            u"I'm crying.\nYou did it.", u"well I'll be.\nnice work, kid.", u"OUTSTANDING,\nPRIVATE.",
            u"how\nunexpectedly adequate.", u"it looks like\nyou did it!" });
}

bool stopped(const std::optional<CompletedSession> &session)
{
    // A missing session counts as not stopped, so the pill and the headline then fall back to
    // their "done" wording.
    return session && session->endedEarly;
}

QString completionPill(const std::optional<CompletedSession> &session)
{
    return stopped(session) ? QStringLiteral("Stopped") : QStringLiteral("Done");
}

QString completionHeadline(const std::optional<CompletedSession> &session)
{
    return stopped(session) ? QStringLiteral("STOP.") : QStringLiteral("DONE.");
}

QString minutesLine(const CompletedSession &session)
{
    const QString minutes = Fmt::minutes(session.minutes);
    if (session.task.isEmpty())
        return minutes + QStringLiteral(" on something.");
    return minutes + QStringLiteral(" on “") + session.task + QStringLiteral("”.");
}

QString numbersLine(const CompletedSession &session)
{
    return QStringLiteral("Focused ") + Fmt::hm(session.focusedSeconds) + QStringLiteral(" · Caught ")
        + QString::number(session.caught) + QStringLiteral("×");
}

NextSlot nextSlot(const std::optional<PlanItem> &next, const std::optional<CompletedSession> &session)
{
    // A waiting plan item wins whatever the session was. Without one, another round is offered
    // when the session has a name or is missing; an unnamed session gets nothing.
    if (next)
        return NextSlot::planItem;
    if (!session || !session->task.isEmpty())
        return NextSlot::anotherRound;
    return NextSlot::none;
}

QString nameLabel(Personality personality)
{
    switch (personality) {
    case Personality::gremlin:
        return QStringLiteral("what WAS that.");
    case Personality::deadpan:
        return QStringLiteral("LABEL THIS SESSION.");
    default:
        return QStringLiteral("What was that?");
    }
}

QString outcomeLabel(Personality personality)
{
    switch (personality) {
    case Personality::deadpan:
        return QStringLiteral("OUTCOME?");
    case Personality::drillSergeant:
        return QStringLiteral("MISSION STATUS?");
    case Personality::duchess:
        return QStringLiteral("And how did we fare?");
    default:
        return QStringLiteral("How did it go?");
    }
}

QString nextPlaceholder(Personality personality)
{
    return personality == Personality::deadpan ? QStringLiteral("NEXT ACTION")
                                               : QStringLiteral("Next step, for future you");
}

QString namePlaceholder(const CompletedSession &session)
{
    // The hint names the place that nameToSave will use if the field is left empty, so the user
    // sees beforehand what an empty answer leads to.
    if (const auto where = session.whereItWent())
        return QStringLiteral("Mostly ") + *where;
    return QStringLiteral("Name it");
}

QString trimSpacesTabs(const QString &text)
{
    // Every space separator (the no-break and ideographic spaces too) and the tab; never a line
    // break.
    auto blank = [](QChar c) { return c.category() == QChar::Separator_Space || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    // Both loops stop where start and end meet, so a text of blanks alone gives an empty string
    // and an empty one is never indexed.
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool unnamed(const std::optional<CompletedSession> &session)
{
    return session && session->task.isEmpty();
}

bool canSave(const std::optional<CompletedSession> &session, const QString &name, bool breadcrumbs,
    const std::optional<Outcome> &outcome)
{
    // The order of these tests matters: unnamed is false for a missing session, so the first test
    // already succeeds and the session is not dereferenced. An unnamed session needs typed text
    // that is more than blanks, or a known place to take its name from.
    const bool named = !unnamed(session) || !trimSpacesTabs(name).isEmpty() || session->whereItWent().has_value();
    // With breadcrumbs on, an outcome must be chosen as well; with them off the outcome plays no
    // part.
    return named && (!breadcrumbs || outcome.has_value());
}

QString nameToSave(const CompletedSession &session, const QString &name)
{
    const QString typed = trimSpacesTabs(name);
    // Typed text wins over the place the session went. With neither the name is empty, a case
    // canSave refuses for an unnamed session.
    return typed.isEmpty() ? session.whereItWent().value_or(QString()) : typed;
}

QString savedLine(bool breadcrumbs, const std::optional<Outcome> &outcome, const QString &next)
{
    // An outcome not chosen also differs from done, so it takes the longer line too. An empty next
    // step gives the short one, since there is no place to start from.
    if (breadcrumbs && outcome != Outcome::done && !next.isEmpty())
        return QStringLiteral("Saved. Next time I'll start you there.");
    return QStringLiteral("Saved.");
}

QString chooseOutcomeFirst()
{
    return QStringLiteral("Choose how it went first.");
}

QString markDoneTitle(const QString &itemText)
{
    return QStringLiteral("Mark “") + itemText + QStringLiteral("” done");
}

QString outcomeTitle(Outcome outcome)
{
    switch (outcome) {
    case Outcome::done:
        return QStringLiteral("Done");
    case Outcome::partly:
        return QStringLiteral("Partly");
    case Outcome::notReally:
        return QStringLiteral("Not really");
    }
    // Reached only by a value outside the three outcomes; the switch has no default, so a compiler
    // can warn when a new one is added.
    return QString();
}

QString consentText(const QString &browserName)
{
    return QStringLiteral("Can I peek at ") + browserName + QStringLiteral("'s tab address? Domain only.");
}

QString browserName(
    const QString &appId, const std::optional<ActivitySnapshot> &front, const QList<QPair<QString, QString>> &installed)
{
    QString name;
    // The front window's own program name is preferred, but only if it belongs to the browser
    // asked about and is not empty.
    if (front && front->bundleID == appId && !front->appName.isEmpty())
        name = front->appName;
    // The search runs only while no name is found, and goes on past a matching entry whose name is
    // empty.
    for (qsizetype i = 0; name.isEmpty() && i < installed.size(); ++i) {
        if (installed.at(i).first == appId)
            name = installed.at(i).second;
    }
    // Removes the suffix wherever it occurs, so "Browser.app" becomes "Browser". The emptiness
    // test comes afterwards, so a name that was nothing but the suffix also ends as "your
    // browser".
    name.remove(QStringLiteral(".app"));
    return name.isEmpty() ? QStringLiteral("your browser") : name;
}

} // namespace SessionText
