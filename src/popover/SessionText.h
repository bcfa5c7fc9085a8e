#pragma once

#include "companion/Mood.h"
#include "companion/Personality.h"
#include "engine/SessionRecords.h"
#include "sensing/ActivitySnapshot.h"
#include "sensing/AllowedWindow.h"
#include "sensing/CalendarBlock.h"
#include "storage/HistoryFile.h"
#include "storage/PlanFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The words and small rules of the in-session screens (focus, suspicious, break, completion and
// the wrap-up form), kept apart from the widgets so they read as tables in the tests.
namespace SessionText {

// "Task", or "Task · no timer" for an open timer, then the kind and where the session came from.
QString taskLabel(const std::optional<FocusSession> &session);
// The task line of the focus screen and whether it is the soft placeholder.
QString taskLine(const std::optional<FocusSession> &session);
bool taskLineIsPlaceholder(const std::optional<FocusSession> &session);
// What is in front: the site (or application) and the document, else the window title.
QString contextLine(const ActivitySnapshot &snapshot);
// The ticker: a timed session fills once, an open timer fills over each hour.
double progress(const std::optional<FocusSession> &session, const QDateTime &now);
// The companion's note beside the eyes while watching.
QString watchNote(Personality personality);

// "Today 1h 5m · Caught 2× · Breaks 1".
QString todayLine(const DayStats &day);

// The boxed note under the status line: a meeting (when meetings pause) hides an allowed window.
struct Note
{
    QString symbol;
    QString text;

    bool operator==(const Note &) const = default;
};
QString meetingNote(const CalendarBlock &meeting);
QString allowedNote(const AllowedWindow &window);
std::optional<Note> note(
    const std::optional<CalendarBlock> &meeting, bool meetingsPause, const std::optional<AllowedWindow> &allowed);

// The suspicious screen.
QString suspiciousHeadline(Personality personality);
QString claimLabel(Personality personality);
// The eyes squint: a suspicious face is drawn annoyed.
Mood suspiciousFace(Mood mood);
// The streak the body line quotes: never under a second.
qint64 suspiciousSeconds(qint64 streak);

// The break screen.
QString breakLine(Personality personality);
// "Later · 1 thing" or "Jar time · deal with 3 things now".
QString jarText(qsizetype open, bool jarAtBreak);
// The break screen's headline and clock as a screen reader hears them with its first button:
// "Break time. 4:59 left." and, once the break runs over, "Break time. 0:12 over.".
QString breakSummary(const QString &timer);

// The completion screen.
QString completionNote(Personality personality);
bool stopped(const std::optional<CompletedSession> &session);
QString completionPill(const std::optional<CompletedSession> &session);
QString completionHeadline(const std::optional<CompletedSession> &session);
// "25 minutes on “Task”." or "1 minute on something."
QString minutesLine(const CompletedSession &session);
// "Focused 25m · Caught 2×"
QString numbersLine(const CompletedSession &session);
// The way on beside "Finish": the next plan item, another round, or nothing for an unnamed one.
enum class NextSlot { planItem, anotherRound, none };
NextSlot nextSlot(const std::optional<PlanItem> &next, const std::optional<CompletedSession> &session);

// The wrap-up form.
QString nameLabel(Personality personality);
QString outcomeLabel(Personality personality);
QString nextPlaceholder(Personality personality);
// "Mostly " and where the time went, else "Name it".
QString namePlaceholder(const CompletedSession &session);
// Trims space separators (no-break and ideographic spaces too) and tabs; line breaks are not
// typed into a one-line field anyway.
QString trimSpacesTabs(const QString &text);
bool unnamed(const std::optional<CompletedSession> &session);
bool canSave(const std::optional<CompletedSession> &session, const QString &name, bool breadcrumbs,
    const std::optional<Outcome> &outcome);
// The name saving gives an unnamed session: the typed name, else where the time went.
QString nameToSave(const CompletedSession &session, const QString &name);
QString savedLine(bool breadcrumbs, const std::optional<Outcome> &outcome, const QString &next);
// What Save waits for while no answer is chosen, for screen readers.
QString chooseOutcomeFirst();
QString markDoneTitle(const QString &itemText);
QString outcomeTitle(Outcome outcome);

// The consent row.
QString consentText(const QString &browserName);
// The browser's display name: its name in the front snapshot when that is the browser, else its
// installed name, else "your browser"; every ".app" removed.
QString browserName(const QString &appId, const std::optional<ActivitySnapshot> &front,
    const QList<QPair<QString, QString>> &installed);

} // namespace SessionText
