/*
 * Words what the companion says at each moment of a session. Most methods pick a template from a
 * table by personality, some also by a seed, level or count, and let fillLine() put the values in.
 * The tables are indexed by the enum's own value, so their rows must stand in case order. Methods
 * whose personalities mostly share a line use a switch instead. The profanity flag matters only to
 * unhinged, where it replaces certain lines. The methods are const, so the same settings and
 * arguments pick the same line.
 */
#include "companion/Voice.h"

#include "companion/LineTemplate.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// Taken from the name list, so a new personality enlarges the tables by itself. Their texts still
// have to be added by hand: std::array accepts too few entries and fills the rest with null
// pointers, which compiles without an error.
constexpr std::size_t personalityCount = EnumNames<Personality>::names.size();

// One line per personality, in case order.
using Lines = std::array<const char16_t *, personalityCount>;
// Three lines per personality for the seeded choices.
using ThreeLines = std::array<std::array<const char16_t *, 3>, personalityCount>;

// Holds because the enum gives its cases no explicit values: they count up from 0 in order, so
// supportive is row 0 and paperclip is row 8.
std::size_t indexOf(Personality personality)
{
    return static_cast<std::size_t>(personality);
}

// The common way for tables with one line per personality. The index is not range checked, so the
// personality must be one of the enum's cases.
QString line(const Lines &lines, Personality personality, const LineValues &values = {})
{
    return fillLine(lines[indexOf(personality)], values);
}

// The seed's magnitude picks the line. Done in unsigned arithmetic so that even the most
// negative seed has a magnitude and picks a line instead of overflowing.
std::size_t seededIndex(qint64 seed, std::size_t count)
{
    const quint64 magnitude = seed < 0 ? quint64(0) - quint64(seed) : quint64(seed);
    return static_cast<std::size_t>(magnitude % count);
}

// unhinged's row is its calm line for a first or second offence; the other two are chosen in code.
const Lines caughtLines = {
    u"Hey — looks like we drifted a little. Back to “{task}”?",
    u"Fascinating. I don't remember {label} being part of “{task}”.",
    u"THEY'RE DOING IT AGAIN. {LABEL}. DURING “{TASK}”.",
    u"TASK DEVIATION DETECTED. RETURN, HUMAN.",
    u"{label}. Of course. Why wouldn't you.",
    u"What in tarnation is a {label}? Get back to “{task}”, kid.",
    u"{LABEL}? DURING “{TASK}”? DROP IT AND GET BACK IN LINE!",
    u"{label}? During “{task}”? Good heavens, you gormless creature.",
    u"It looks like you're on {label}. Would you like help getting back to “{task}”?",
};
// Stands in for both other unhinged lines when profanity is on, however many offences there were.
constexpr auto unhingedCaughtProfane = u"{label}? During “{task}”? What the hell are we doing.";
// Written for two offences or more, as "1 times" would read wrongly; caughtBody() checks the count
// before using it.
constexpr auto unhingedCaughtRepeated = u"You opened {label} {n} times. I am running out of ways to explain this.";

// These lines have no placeholders, so strongHeadline() passes no values.
const Lines strongHeadlines = {
    u"HEY. YOU OKAY?",
    u"EXPLAIN YOURSELF.",
    u"CAUGHT. RED. HANDED.",
    u"EXPLANATION REQUIRED.",
    u"EXPLAIN YOURSELF. NOW.",
    u"NOW LISTEN HERE.",
    u"ATTEN-TION!",
    u"I BEG YOUR PARDON.",
    u"I NOTICED A PATTERN.",
};
constexpr auto unhingedStrongProfane = u"WHAT THE HELL.";

// The {d} takes the duration text exactly as the caller of strongBody() words it, so each line has
// to read well with any such text.
const Lines strongBodies = {
    u"You've been here for {d}. No judgement. Mostly.",
    u"You've been here for {d}.",
    u"{d} OF PURE CRIME.",
    u"TIME IN UNAUTHORIZED ZONE: {d}.",
    u"{d}. I've aged a decade.",
    u"{d} on that contraption. That's a whole harvest, kid.",
    u"{d} OF UNAUTHORIZED LEAVE!",
    u"{d} of utter dissipation.",
    u"You've been here for {d}. Would you like to see some tips?",
};

// The same label and duration serve the lower-case and the capital placeholders; the capital ones
// stand in the lines that shout.
const Lines suspiciousBodies = {
    u"You've been on {label} for {d}. Everything okay?",
    u"You've been on {label} for {d}.\nStill “research”?",
    u"{D} OF {LABEL}?? i'm telling.",
    u"ANOMALY: {LABEL}. DURATION: {D}.",
    u"{d} on {label}. I'm counting. I'm always counting.",
    u"{d} on the {label}? What in tarnation.",
    u"{D} ON {LABEL}? EXPLAIN YOURSELF, PRIVATE!",
    u"{d} on {label}? How positively peasant.",
    u"It looks like you've been on {label} for {d}. Would you like help?",
};

// The outermost braces are doubled because std::array wraps a plain array, and nested rows need a
// pair for each. Every row holds three lines; a missing one would leave a null pointer that a seed
// could pick.
const ThreeLines focusStatuses = { {
    { u"You're doing great.", u"Nice and steady.", u"This is going well." },
    { u"You're behaving.", u"Surprisingly on task.", u"Keep it up. I'm watching." },
    { u"heh. working.", u"no crimes detected. yet.", u"i'm lurking." },
    { u"STATUS: NOMINAL.", u"PRODUCTIVITY WITHIN PARAMETERS.", u"NO DEVIATIONS LOGGED." },
    { u"You're working. I'm shocked.", u"Is this… focus? It's beautiful.", u"Don't look at me. Keep going." },
    { u"Good. Keep plowin'.", u"That's honest work.", u"Now that's computin'." },
    { u"OUTSTANDING.", u"KEEP MOVING, PRIVATE.", u"THAT'S HOW IT'S DONE." },
    { u"Acceptable. Barely.", u"How industrious of you.", u"Do carry on." },
    { u"It looks like you're working!", u"Would you like help? No? Okay.", u"Tip: typing makes words appear." },
} };

// The reminder's lines escalate with its level; the last one repeats from level 3 on.
const std::array<std::array<const char16_t *, 4>, personalityCount> breakBodies = { {
    { u"You've earned a breather.", u"Some water would be lovely right now.", u"I'm a little worried about you.",
        u"Please stop. Kindly. Now." },
    { u"You've been staring at this long enough.", u"Go get water.", u"I'm serious.", u"I said stop. Twice." },
    { u"BREAK. BREAK NOW.", u"WATER. GO. GET IT.", u"I WILL BITE THE KEYBOARD.", u"STOP. WORKING. HUMAN." },
    { u"CONTINUOUS OPERATION: EXCESSIVE.", u"HYDRATION RECOMMENDED.", u"THIS IS NOT A SUGGESTION.",
        u"SHUTDOWN REQUIRED." },
    { u"You've been working so long it's getting weird.", u"Water. Now. Please.", u"I'm serious. I'm so serious.",
        u"STOP WORKING OR I START SCREAMING." },
    { u"Go sit on the porch a spell.", u"Drink some water. From a well, ideally.", u"I said git.",
        u"Your eyes'll go square, kid." },
    { u"STAND DOWN. TAKE FIVE.", u"HYDRATE, PRIVATE!", u"THAT'S AN ORDER!", u"STOP WORKING! NOW!" },
    { u"Do take the air, darling.", u"Tea. Now.", u"I shan't ask again.", u"This is becoming unseemly." },
    { u"It looks like you've been working a while. Would you like a break?",
        u"Tip: water is good for you. Go get some.", u"It looks like you're ignoring my tips.",
        u"Would you like help stopping? STOP." },
} };
// Replaces the fourth unhinged line alone; the three gentler steps before it stay the same with
// profanity on.
constexpr auto unhingedLastBreakProfane = u"STOP WORKING, DAMN IT.";

// Each row quotes the task, so the table is of no use without one; breakOverBody() has a separate
// sentence for that.
const Lines breakOverBodies = {
    u"Ready to get back to “{task}”?",
    u"“{task}” isn't going to do itself. Sadly.",
    u"BACK TO “{TASK}”. MARCH.",
    u"RESUME: “{TASK}”?",
    u"Remember “{task}”? It remembers you.",
    u"Break's done. Back to “{task}”, kid.",
    u"BACK TO “{TASK}”! MOVE IT!",
    u"Back to “{task}”, if you'd be so kind.",
    u"It looks like your break is over. Back to “{task}”?",
};

// Many of these lines claim that there were no catches. praise() does not check that, so it suits
// only a session that really was clean.
const ThreeLines praises = { {
    { u"Not a single slip. I'm really proud of you.", u"Clean session. That's what focus looks like.",
        u"You did the thing, start to finish." },
    { u"No distractions at all? Who are you and what have you done with my user?",
        u"Clean. I'm almost disappointed. Almost.", u"Well. That was annoyingly competent." },
    { u"CLEAN!! NO CRIMES!! i have nothing to report and i HATE it", u"zero catches. suspicious. but good.",
        u"you WORKED. the whole time. weird. great." },
    { u"SESSION COMPLETE. DEVIATIONS: ZERO. SATISFACTORY.", u"NO ANOMALIES DETECTED. COMMENDATION LOGGED.",
        u"PERFORMANCE: OPTIMAL. DO NOT GET USED TO IT." },
    { u"You didn't open anything bad. I don't know how to process this.", u"Clean session. I'm going to lie down.",
        u"Zero. Zero catches. I need a moment." },
    { u"Now that's an honest day's work, kid.", u"Didn't wander once. Your grandmother'd be proud.",
        u"Clean as a whistle. Go get some pie." },
    { u"OUTSTANDING! NOT ONE SLIP!", u"THAT'S HOW A SOLDIER WORKS! AT EASE!", u"CLEAN SESSION! I MIGHT EVEN SMILE!" },
    { u"Impeccable. I'm told this is what diligence looks like.", u"Not one lapse. How terribly unlike you.",
        u"Splendid. You may have a biscuit." },
    { u"It looks like you focused the whole time! Would you like a trophy? You can't have one.",
        u"Zero catches. I had so many tips ready.", u"Clean session. Would you like help doing that again?" },
} };

// Equal headlines are repeated because each personality needs a row of its own; there is no
// fallback for a gap.
const Lines morningHeadlines = {
    u"GOOD MORNING.",
    u"OH. YOU'RE UP.",
    u"MORNING!!",
    u"DAY INITIATED.",
    u"IT'S MORNING. AGAIN.",
    u"MORNIN', KID.",
    u"REVEILLE!",
    u"GOOD MORNING.",
    u"GOOD MORNING.",
};
// Used for every hour from 12 on, evenings included, not just for the afternoon.
const Lines afternoonHeadlines = {
    u"RIGHT THEN.",
    u"RIGHT THEN.",
    u"RIGHT THEN.",
    u"SESSION START.",
    u"RIGHT THEN.",
    u"AFTERNOON, KID.",
    u"FALL IN!",
    u"RIGHT THEN.",
    u"RIGHT THEN.",
};

// Each row quotes the task, and offerBody() has no wording for a missing one, so an offer should
// be made only once a task is known.
const Lines offerBodies = {
    u"Looks like “{task}”. Want me to keep an eye on it?",
    u"Looks like “{task}”. Shall I watch, since you forgot to ask?",
    u"“{task}”?? can i watch. please. i'll be good.",
    u"PROBABLE TASK: “{TASK}”. BEGIN MONITORING?",
    u"You're doing “{task}” without me. Let me watch. Please.",
    u"Looks like “{task}”. Want old ZU! to keep watch?",
    u"“{TASK}”? I'LL BE WATCHING YOUR SIX.",
    u"“{task}”, I presume? Shall I supervise?",
    u"Looks like “{task}”. Want me to keep an eye on it?",
};

// Personalities other than deadpan and drillSergeant share this line.
constexpr auto checkInPlain = u"“{task}”, {n} min in.";
constexpr auto checkInDeadpan = u"“{TASK}”. {n} MIN ELAPSED. CONFIRM.";
constexpr auto checkInDrill = u"“{TASK}”, {n} MINUTES IN. STILL ON MISSION?";

// The four stuck lines give the same two hints, to say the problem aloud and to take a smaller
// step; they differ in tone only.
constexpr auto stuckGentle
    = u"No typing for {n} minutes. Say the problem out loud, in one sentence. Or make the next step smaller.";
constexpr auto stuckDeadpan = u"NO KEYSTROKES: {n} MIN. VERBALISE PROBLEM. REDUCE STEP SIZE.";
constexpr auto stuckGrandpa = u"{n} minutes starin'. Say the problem out loud, kid. Or chew off a smaller bite.";
constexpr auto stuckBlunt
    = u"Nothing typed for {n} minutes. Say the problem out loud in one sentence, or shrink the next step.";

} // namespace

// For unhinged, profanity is tested first and hides the repeat count. With it off, 1 incident
// gives the calm table line and 3 give "You opened … 3 times". The other personalities use their
// table line whatever the count.
QString Voice::caughtBody(const QString &label, const QString &task, qint64 incidents) const
{
    const LineValues values { .task = task, .label = label, .n = QString::number(incidents) };
    if (personality == Personality::unhinged) {
        if (profanity)
            return fillLine(unhingedCaughtProfane, values);
        if (incidents >= 2)
            return fillLine(unhingedCaughtRepeated, values);
    }
    return line(caughtLines, personality, values);
}

// Without profanity unhinged uses its row of the table like the rest.
QString Voice::strongHeadline() const
{
    if (personality == Personality::unhinged && profanity)
        return fillLine(unhingedStrongProfane, {});
    return line(strongHeadlines, personality);
}

// Three personalities have their own words and the others share the last return. They are listed
// rather than caught by a default, so that a compiler can warn when a new personality is not
// considered here.
QString Voice::captureConfirmation() const
{
    switch (personality) {
    case Personality::gremlin:
        return QStringLiteral("YOINK. LATER.");
    case Personality::deadpan:
        return QStringLiteral("STORED. LATER.");
    case Personality::drillSergeant:
        return QStringLiteral("NOTED! LATER!");
    case Personality::supportive:
    case Personality::passiveAggressive:
    case Personality::unhinged:
    case Personality::grandpa:
    case Personality::duchess:
    case Personality::paperclip:
        break;
    }
    return QStringLiteral("GOT IT. NOT NOW.");
}

// Expects the duration already worded, unlike suspiciousBody(), which turns seconds into text
// itself.
QString Voice::strongBody(const QString &duration) const
{
    return line(strongBodies, personality, { .d = duration });
}

// Minutes are rounded down: 59 gives "59 seconds", 60 and 119 both give "1 min", 120 gives "2
// min".
QString Voice::suspiciousBody(const QString &label, qint64 seconds) const
{
    // Whole minutes from a minute on; below that the bare seconds, even for one.
    const QString duration = seconds >= 60 ? QString::number(seconds / 60) + QStringLiteral(" min")
                                           : QString::number(seconds) + QStringLiteral(" seconds");
    return line(suspiciousBodies, personality, { .label = label, .d = duration });
}

// The same seed gives the same line, so it is up to the caller to change the seed when the status
// should change.
QString Voice::focusStatus(qint64 seed) const
{
    const auto &lines = focusStatuses[indexOf(personality)];
    return fillLine(lines[seededIndex(seed, lines.size())], {});
}

// Level 3 is also where breakBody() reaches its last line, so headline and body turn stern
// together. From there on the minutes are no longer shown.
QString Voice::breakHeadline(int minutes, int level) const
{
    if (level < 3)
        return fillLine(u"{n} MINUTES.", { .n = QString::number(minutes) });
    return personality == Personality::deadpan ? QStringLiteral("SHUTDOWN.") : QStringLiteral("STOP WORKING.");
}

QString Voice::breakBody(int level) const
{
    const auto &lines = breakBodies[indexOf(personality)];
    // Levels 0 and below take the first line, 2 takes the third, and 3 or 7 take the last. The
    // sign is tested before the cast, because a negative level would become a huge unsigned number
    // and pick the last line.
    const std::size_t index = level <= 0 ? 0 : std::min<std::size_t>(std::size_t(level), lines.size() - 1);
    if (personality == Personality::unhinged && profanity && index == lines.size() - 1)
        return fillLine(unhingedLastBreakProfane, {});
    return fillLine(lines[index], {});
}

// An empty task still goes into the template and is quoted as it is.
QString Voice::breakOverBody(const std::optional<QString> &task) const
{
    // An unknown task is not the same as an empty one: only the unknown one drops the task.
    if (!task)
        return QStringLiteral("Ready for the next thing?");
    return line(breakOverBodies, personality, { .task = *task });
}

// Warns one catch before each multiple of the limit and again on the multiple. With a limit of 3,
// catches 2 and 5 say "One more", 3 and 6 name the debt, and 1 and 4 say nothing. The early return
// also keeps a limit of 0 away from the remainder below.
std::optional<QString> Voice::stakeWarning(const QString &owed, qint64 catches, qint64 limit) const
{
    // The caller raises the limit to at least 1; anything outside the counts' range says nothing.
    if (limit < 1 || catches < 0)
        return std::nullopt;
    const LineValues values { .n = QString::number(catches), .owed = owed };
    // Zero catches also leave a remainder of 0, so without the first condition a session would
    // open with a debt. This test must stay ahead of the next one: with a limit of 1 both
    // remainders are 0, and each catch has to name the debt.
    if (catches >= 1 && catches % limit == 0) {
        switch (personality) {
        case Personality::drillSergeant:
            return fillLine(u"THAT'S {n}! DROP AND GIVE ME {OWED}!", values);
        case Personality::grandpa:
            return fillLine(u"That's {n}, kid. You owe {owed}.", values);
        case Personality::deadpan:
            return fillLine(u"LIMIT REACHED. YOU OWE: {OWED}.", values);
        default:
            return fillLine(u"That's {n}. You owe yourself {owed}.", values);
        }
    }
    // Also true before the first catch when the limit is 1: 0 % 1 equals 1 - 1, so the warning
    // comes at zero catches.
    if (catches % limit == limit - 1) {
        if (personality == Personality::deadpan)
            return fillLine(u"ONE MORE: {OWED}.", values);
        return fillLine(u"One more and you owe {owed}.", values);
    }
    return std::nullopt;
}

// Picks as focusStatus() does; seeds 0, 3 and -3 all give a personality's first line.
QString Voice::praise(qint64 seed) const
{
    const auto &lines = praises[indexOf(personality)];
    return fillLine(lines[seededIndex(seed, lines.size())], {});
}

// Hours 0 to 11 count as morning, so a start at 2 at night is greeted as one too; 12 already takes
// the other table.
QString Voice::morningHeadline(int hour) const
{
    return line(hour < 12 ? morningHeadlines : afternoonHeadlines, personality);
}

QString Voice::offerBody(const QString &task) const
{
    return line(offerBodies, personality, { .task = task });
}

// The default gives a new personality the plain line without a compiler warning, so add a case
// here if it should have its own.
QString Voice::checkInBody(const QString &task, int minutes) const
{
    const LineValues values { .task = task, .n = QString::number(minutes) };
    switch (personality) {
    case Personality::deadpan:
        return fillLine(checkInDeadpan, values);
    case Personality::drillSergeant:
        return fillLine(checkInDrill, values);
    default:
        return fillLine(checkInPlain, values);
    }
}

// paperclip shares the gentle line with supportive. The five cases that break out are named to
// keep the switch complete, and they meet at the blunt line below.
QString Voice::stuckBody(int minutes) const
{
    const LineValues values { .n = QString::number(minutes) };
    switch (personality) {
    case Personality::supportive:
    case Personality::paperclip:
        return fillLine(stuckGentle, values);
    case Personality::deadpan:
        return fillLine(stuckDeadpan, values);
    case Personality::grandpa:
        return fillLine(stuckGrandpa, values);
    case Personality::passiveAggressive:
    case Personality::gremlin:
    case Personality::unhinged:
    case Personality::drillSergeant:
    case Personality::duchess:
        break;
    }
    return fillLine(stuckBlunt, values);
}

// The line breaks are part of the texts, which are written as two short lines each; a new note
// should keep that form.
QString Voice::idleNote() const
{
    switch (personality) {
    case Personality::supportive:
        return QStringLiteral("You've got this.\n(really.)");
    case Personality::passiveAggressive:
        return QStringLiteral("You got this.\n(probably.)");
    case Personality::gremlin:
        return QStringLiteral("let's cause some\nproductive chaos.");
    case Personality::deadpan:
        return QStringLiteral("AWAITING\nINSTRUCTIONS.");
    case Personality::unhinged:
        return QStringLiteral("Let's do something.\nAnything. Please.");
    case Personality::grandpa:
        return QStringLiteral("what're we\nfixin' today, kid?");
    case Personality::drillSergeant:
        return QStringLiteral("STATE YOUR\nMISSION!");
    case Personality::duchess:
        return QStringLiteral("And what shall we\naccomplish, darling?");
    case Personality::paperclip:
        return QStringLiteral("It looks like you're\nabout to start something!");
    }
    return QString();
}

// Only 1 takes the singular. Zero would read "0 things waited", so the caller decides whether an
// empty jar is worth a message.
QString Voice::jarBody(qint64 count) const
{
    const LineValues values { .n = QString::number(count) };
    if (count == 1)
        return fillLine(u"{n} thing waited for your break. Deal with it now, then they're gone.", values);
    return fillLine(u"{n} things waited for your break. Deal with them now, then they're gone.", values);
}
