/*
 * Holds the fixed trophy catalogue and looks rows up by id. The table is built once, on the first
 * call to all(), and later calls, including those made by find(), read that same list. Ids are the
 * link to other code: unlockingTrophy() returns some of them as plain text, so changing such an id
 * here breaks that link without a compile error.
 */
#include "storage/Achievement.h"

// The reference stays valid until static objects are destroyed at exit, so callers may hold it
// without copying the list.
const QList<Achievement> &Achievement::all()
{
    // The order of the rows is the order callers see, so a new row goes where it should appear.
    // Each id must be unique, since find() stops at the first match and a second row with the same
    // id would never be reached.
    static const QList<Achievement> catalogue{
        {QStringLiteral("first"), QStringLiteral("First one"), QStringLiteral("Finished your first session."),
            QStringLiteral("flag.checkered")},
        {QStringLiteral("clean"), QStringLiteral("Clean hands"),
            QStringLiteral("A whole session without getting caught."), QStringLiteral("hands.sparkles")},
        {QStringLiteral("hatTrick"), QStringLiteral("Hat trick"), QStringLiteral("Three clean sessions in a row."),
            QStringLiteral("3.circle")},
        {QStringLiteral("untouchable"), QStringLiteral("Untouchable"), QStringLiteral("Ten clean sessions in a row."),
            QStringLiteral("shield.lefthalf.filled")},
        {QStringLiteral("cleanTen"), QStringLiteral("Ten clean"), QStringLiteral("Ten clean sessions, all time."),
            QStringLiteral("10.circle")},
        {QStringLiteral("days3"), QStringLiteral("Three-peat"), QStringLiteral("Focused three days running."),
            QStringLiteral("calendar")},
        {QStringLiteral("days7"), QStringLiteral("Full week"), QStringLiteral("Focused seven days running."),
            QStringLiteral("calendar.badge.checkmark")},
        {QStringLiteral("boomerang"), QStringLiteral("Boomerang"),
            QStringLiteral("Back to work within 10 seconds of getting caught."),
            QStringLiteral("arrow.uturn.backward")},
        {QStringLiteral("rabbitHole"), QStringLiteral("Came back up"),
            QStringLiteral("Three minutes down a rabbit hole, then back on your own."), QStringLiteral("hare")},
        {QStringLiteral("research"), QStringLiteral("Actually research"),
            QStringLiteral("Watched something on-topic on a distracting site, then went back to work."),
            QStringLiteral("play.rectangle")},
        {QStringLiteral("ironFocus"), QStringLiteral("Iron focus"),
            QStringLiteral("90 focused minutes in one session, zero catches."), QStringLiteral("bolt.fill")},
        {QStringLiteral("spotless"), QStringLiteral("Spotless"),
            QStringLiteral("Two hours of focus in a day without a single catch."), QStringLiteral("sparkles")},
        {QStringLiteral("nightOwl"), QStringLiteral("Night owl"), QStringLiteral("Finished a session after 11 pm."),
            QStringLiteral("moon.stars")},
        {QStringLiteral("earlyBird"), QStringLiteral("Early bird"), QStringLiteral("Started a session before 7 am."),
            QStringLiteral("sunrise")},
        {QStringLiteral("jarZero"), QStringLiteral("Jar zero"),
            QStringLiteral("Emptied a jar with three or more things in it."), QStringLiteral("tray")},
        {QStringLiteral("ownedIt"), QStringLiteral("Owned it"),
            QStringLiteral("Pressed \u201CI got distracted\u201D. Honesty counts."), QStringLiteral("hand.raised")},
        {QStringLiteral("paidUp"), QStringLiteral("Paid up"), QStringLiteral("Paid off a stake you set yourself."),
            QStringLiteral("checkmark.seal")},
    };
    return catalogue;
}

std::optional<Achievement> Achievement::find(const QString &id)
{
    // Walks the rows from the top with a case-sensitive comparison, so "hatTrick" is found and
    // "hattrick" is not, and returns a copy of the row.
    for (const Achievement &achievement : all()) {
        if (achievement.id == id)
            return achievement;
    }
    return std::nullopt;
}
