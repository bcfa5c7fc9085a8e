/*
 * Checks the wording that a Voice produces for a personality and a profanity setting, and the
 * fillLine() substitution it is tested alongside. Tests with a "_data" partner are table driven:
 * the partner declares columns and rows, and the test fetches one row at a time and compares exact
 * text. The broad table goes through row(), which stores a family name, and say(), which turns
 * that name back into a call on Voice. Other tests probe the edges of counts, levels, seeds and
 * hours, and sweep personalities in loops. The hostile sample texts at the top are shared
 * constants, so expected strings repeat their contents literally and must change with them.
 */
#include "companion/LineTemplate.h"
#include "companion/Personality.h"
#include "companion/Voice.h"
#include "MetaTypes.h"

#include <QTest>

#include <limits>

namespace {

// Outside texts that would break any line built with chained arg() or a second substitution pass:
// they hold "%1", braces and even placeholder names, and "ß" upper-cases to two letters.
const QString task = QStringLiteral("Fix %1 {label} straße");
// Holds the name of another placeholder and a second arg() marker. If a filled line were scanned
// again, "{task}" in here would be swapped for the task text, and the expected strings, which keep
// "y{task}ube %2" intact, would no longer match.
const QString voiceLabel = QStringLiteral("y{task}ube %2");
// Contains its own placeholder name, so filling "{d}" repeatedly until none is left would never
// finish. The expected result keeps the inner "{d}" as plain text.
const QString duration = QStringLiteral("3 min {d}");

// Profanity is off unless a test asks for it, so the word-for-word table in everyLine() describes
// the clean wording. Tests about swearing pass the flag explicitly.
Voice voiceOf(Personality personality, bool profanity = false)
{
    return Voice { personality, profanity };
}

// One line of a family, named "<operation> <number>" where the number is the seed, level or hour.
QString say(const Voice &voice, const QString &family)
{
    // Splits "breakBody 2" into the name "breakBody" and the number 2. A family written without a
    // number, such as "offerBody", has no second section, so the conversion fails and k is 0; the
    // branches for those families do not read k.
    const QString name = family.section(QLatin1Char(' '), 0, 0);
    const int k = family.section(QLatin1Char(' '), 1, 1).toInt();
    // The incident count is fixed at 1 because unhinged changes its wording from 2 on. Those
    // counts have their own table in unhingedCaught_data().
    if (name == u"caughtBody")
        return voice.caughtBody(voiceLabel, task, 1);
    if (name == u"strongHeadline")
        return voice.strongHeadline();
    if (name == u"strongBody")
        return voice.strongBody(duration);
    // 125 seconds is two minutes and five seconds, so the table expects "2 min": the spare seconds
    // are dropped, not rounded or shown. The seconds wording below one minute is covered by
    // suspiciousDuration().
    if (name == u"suspiciousBody")
        return voice.suspiciousBody(voiceLabel, 125);
    if (name == u"focusStatus")
        return voice.focusStatus(k);
    if (name == u"breakBody")
        return voice.breakBody(k);
    if (name == u"breakOverBody")
        return voice.breakOverBody(task);
    if (name == u"praise")
        return voice.praise(k);
    if (name == u"morningHeadline")
        return voice.morningHeadline(k);
    if (name == u"offerBody")
        return voice.offerBody(task);
    // The 4 is a number of minutes already, unlike the seconds handed to suspiciousBody(), and
    // appears unchanged as "4 min in".
    if (name == u"checkInBody")
        return voice.checkInBody(task, 4);
    if (name == u"stuckBody")
        return voice.stuckBody(4);
    // Ends the program on a family name that no branch knows. A misspelled name in the table
    // therefore stops the run at once, instead of being compared as if Voice had returned an empty
    // line.
    qFatal("unknown line family");
    return {};
}

// Adds one row to the table of the "_data" function that is running. The columns must already
// exist, and the values are streamed in their declared order: family, personality, expected.
// Calling it from a function with other columns would break that match.
void row(const char *family, Personality personality, const QString &expected)
{
    // Builds a row name such as "breakBody 2/grandpa", so a failure report names both the family
    // and the personality. The temporary behind qPrintable() lives until the end of this full
    // statement, which is long enough for addRow() to format the name.
    QTest::addRow("%s/%s", family, qPrintable(toString(personality)))
        << QString::fromLatin1(family) << personality << expected;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot whose
// name ends in "_data" is not a test itself: it is called first to fill the table for the slot
// with the same name without the suffix. Renaming one half of a pair without the other therefore
// cuts the test off from its rows.
class TestVoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void personalities();
    void fillLine_data();
    void fillLine();
    void everyLine_data();
    void everyLine();
    void unhingedCaught_data();
    void unhingedCaught();
    void profanityChangesOnlyThreeLines();
    void suspiciousDuration_data();
    void suspiciousDuration();
    void seeds_data();
    void seeds();
    void breakLevels_data();
    void breakLevels();
    void breakOverWithoutTask();
    void stakeWarning_data();
    void stakeWarning();
    void morningTurnsAtNoon();
    void jarBody_data();
    void jarBody();
    void everyFamilySpeaks();
};

// Pins the lists of personalities and the text forms of the enum. List comparison looks at order
// as well as content, so moving an entry fails here even when the same personalities remain.
void TestVoice::personalities()
{
    const QList<Personality> eight { Personality::supportive, Personality::passiveAggressive, Personality::gremlin,
        Personality::deadpan, Personality::unhinged, Personality::grandpa, Personality::drillSergeant,
        Personality::duchess };
    QVERIFY(Personalities::choices(false) == eight);
    // The flag adds paperclip at the end and leaves the order of the first eight alone. voiced()
    // is expected without paperclip, although Voice does have lines for it, as the tables below
    // show.
    QVERIFY(Personalities::choices(true) == eight + QList<Personality> { Personality::paperclip });
    QVERIFY(Personalities::voiced() == eight);

    // Parsing accepts the exact enumerator spelling only. A different capital or another name
    // gives an empty result, not a default personality, so a caller has to handle the failure.
    // These spellings are fixed text: renaming an enumerator would stop strings holding the old
    // name from parsing.
    QVERIFY(fromString<Personality>(u"paperclip") == Personality::paperclip);
    QVERIFY(!fromString<Personality>(u"Paperclip"));
    QVERIFY(!fromString<Personality>(u"clippy"));
    QCOMPARE(toString(Personality::drillSergeant), QStringLiteral("drillSergeant"));
    // Two titles are shortened with a full stop; toString() of the same values still gives the
    // whole enumerator name. The two texts are not interchangeable, and only the toString() form
    // is the kind that fromString() is shown to accept.
    QCOMPARE(shortTitle(Personality::passiveAggressive), QStringLiteral("Passive Agg."));
    QCOMPARE(shortTitle(Personality::drillSergeant), QStringLiteral("Drill Sgt."));
}

void TestVoice::fillLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    // Each inserted value names another placeholder: the task holds "{label}", the label holds
    // "{task}" and the duration holds "{d}". All three must survive, which a chain of replace()
    // calls would not manage, since a later call would also hit text put in by an earlier one.
    QTest::newRow("values are inserted once, never read again")
        << QStringLiteral("{task}|{label}|{d}") << QStringLiteral("Fix %1 {label} straße|y{task}ube %2|3 min {d}");
    // A placeholder in capitals shouts its value but not the words around it, so "a", "b" and "c"
    // stay small. The upper-cased task now contains "{LABEL}", itself a valid placeholder name,
    // and it must still be left alone. "straße" grows by one letter to "STRASSE", so the output
    // length cannot be taken from the input length.
    QTest::newRow("capitals upper-case the value only")
        << QStringLiteral("a “{TASK}” b {LABEL} c") << QStringLiteral("a “FIX %1 {LABEL} STRASSE” b Y{TASK}UBE %2 c");
    // Only all-small and all-capital names count, so the mixed "{Task}" is ordinary text. The line
    // ends in "{n" with no closing brace, which checks that the search for "}" stops at the end of
    // the string and keeps what it has read.
    QTest::newRow("unknown names and stray braces stay text")
        << QStringLiteral("{x} {Task} {} { {n") << QStringLiteral("{x} {Task} {} { {n");
    // The first brace opens nothing, because "{d" is not a known name. Scanning has to resume
    // right after that one character to find "{d}", giving "{" + "3 min {d}" + "}".
    QTest::newRow("brace right before a placeholder") << QStringLiteral("{{d}}") << QStringLiteral("{3 min {d}}");
    QTest::newRow("empty") << QString() << QString();
}

void TestVoice::fillLine()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // The leading "::" is needed because this member function has the same name and would hide the
    // free function. The designated initialisers must follow the order in which the fields are
    // declared, and the value for a name the line does not use is simply ignored.
    QCOMPARE(::fillLine(line, { .task = task, .label = voiceLabel, .d = duration }), expected);
}

// Every personality's wording of every line family, word for word.
void TestVoice::everyLine_data()
{
    // These three columns must be declared before the first row() call and in the order row()
    // streams its values. Each family below has nine rows, one per personality, and a suffix such
    // as "praise 1" is the argument that say() passes on.
    QTest::addColumn<QString>("family");
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("expected");

    // caughtBody
    row("caughtBody", Personality::supportive,
        QStringLiteral("Hey — looks like we drifted a little. Back to “Fix %1 {label} straße”?"));
    row("caughtBody", Personality::passiveAggressive,
        QStringLiteral("Fascinating. I don't remember y{task}ube %2 being part of “Fix %1 {label} straße”."));
    // The shouted lines expect the label and task in capitals too, with "ß" turned into "SS".
    // Markers inside the values change case as well but remain text: "{label}" becomes "{LABEL}"
    // and is not filled.
    row("caughtBody", Personality::gremlin,
        QStringLiteral("THEY'RE DOING IT AGAIN. Y{TASK}UBE %2. DURING “FIX %1 {LABEL} STRASSE”."));
    // Some lines use neither the label nor the task. The values are still passed in and must
    // simply leave no trace.
    row("caughtBody", Personality::deadpan, QStringLiteral("TASK DEVIATION DETECTED. RETURN, HUMAN."));
    row("caughtBody", Personality::unhinged, QStringLiteral("y{task}ube %2. Of course. Why wouldn't you."));
    row("caughtBody", Personality::grandpa,
        QStringLiteral("What in tarnation is a y{task}ube %2? Get back to “Fix %1 {label} straße”, kid."));
    row("caughtBody", Personality::drillSergeant,
        QStringLiteral("Y{TASK}UBE %2? DURING “FIX %1 {LABEL} STRASSE”? DROP IT AND GET BACK IN LINE!"));
    row("caughtBody", Personality::duchess,
        QStringLiteral("y{task}ube %2? During “Fix %1 {label} straße”? Good heavens, you gormless creature."));
    row("caughtBody", Personality::paperclip,
        QStringLiteral(
            "It looks like you're on y{task}ube %2. Would you like help getting back to “Fix %1 {label} straße”?"));
    // strongHeadline
    row("strongHeadline", Personality::supportive, QStringLiteral("HEY. YOU OKAY?"));
    row("strongHeadline", Personality::passiveAggressive, QStringLiteral("EXPLAIN YOURSELF."));
    row("strongHeadline", Personality::gremlin, QStringLiteral("CAUGHT. RED. HANDED."));
    row("strongHeadline", Personality::deadpan, QStringLiteral("EXPLANATION REQUIRED."));
    row("strongHeadline", Personality::unhinged, QStringLiteral("EXPLAIN YOURSELF. NOW."));
    row("strongHeadline", Personality::grandpa, QStringLiteral("NOW LISTEN HERE."));
    row("strongHeadline", Personality::drillSergeant, QStringLiteral("ATTEN-TION!"));
    row("strongHeadline", Personality::duchess, QStringLiteral("I BEG YOUR PARDON."));
    row("strongHeadline", Personality::paperclip, QStringLiteral("I NOTICED A PATTERN."));
    // strongBody
    row("strongBody", Personality::supportive, QStringLiteral("You've been here for 3 min {d}. No judgement. Mostly."));
    row("strongBody", Personality::passiveAggressive, QStringLiteral("You've been here for 3 min {d}."));
    // The duration keeps its small letters here even though the rest of the line shouts. The
    // suspiciousBody rows for gremlin, deadpan and drillSergeant differ: there the duration is
    // upper-cased to "2 MIN". Treating both families alike would fail one of them.
    row("strongBody", Personality::gremlin, QStringLiteral("3 min {d} OF PURE CRIME."));
    row("strongBody", Personality::deadpan, QStringLiteral("TIME IN UNAUTHORIZED ZONE: 3 min {d}."));
    row("strongBody", Personality::unhinged, QStringLiteral("3 min {d}. I've aged a decade."));
    row("strongBody", Personality::grandpa,
        QStringLiteral("3 min {d} on that contraption. That's a whole harvest, kid."));
    row("strongBody", Personality::drillSergeant, QStringLiteral("3 min {d} OF UNAUTHORIZED LEAVE!"));
    row("strongBody", Personality::duchess, QStringLiteral("3 min {d} of utter dissipation."));
    row("strongBody", Personality::paperclip,
        QStringLiteral("You've been here for 3 min {d}. Would you like to see some tips?"));
    // suspiciousBody
    row("suspiciousBody", Personality::supportive,
        QStringLiteral("You've been on y{task}ube %2 for 2 min. Everything okay?"));
    row("suspiciousBody", Personality::passiveAggressive,
        QStringLiteral("You've been on y{task}ube %2 for 2 min.\nStill “research”?"));
    // Capitals are chosen per placeholder, not per personality or line: the duration and label
    // shout while the end of the sentence stays small. Upper-casing a finished line would
    // therefore give the wrong text here.
    row("suspiciousBody", Personality::gremlin, QStringLiteral("2 MIN OF Y{TASK}UBE %2?? i'm telling."));
    row("suspiciousBody", Personality::deadpan, QStringLiteral("ANOMALY: Y{TASK}UBE %2. DURATION: 2 MIN."));
    row("suspiciousBody", Personality::unhinged,
        QStringLiteral("2 min on y{task}ube %2. I'm counting. I'm always counting."));
    row("suspiciousBody", Personality::grandpa, QStringLiteral("2 min on the y{task}ube %2? What in tarnation."));
    row("suspiciousBody", Personality::drillSergeant,
        QStringLiteral("2 MIN ON Y{TASK}UBE %2? EXPLAIN YOURSELF, PRIVATE!"));
    row("suspiciousBody", Personality::duchess, QStringLiteral("2 min on y{task}ube %2? How positively peasant."));
    row("suspiciousBody", Personality::paperclip,
        QStringLiteral("It looks like you've been on y{task}ube %2 for 2 min. Would you like help?"));
    // focusStatus 0
    row("focusStatus 0", Personality::supportive, QStringLiteral("You're doing great."));
    // For seeds 0, 1 and 2 the seed is also the position of the line in its group, so the three
    // focusStatus blocks list each personality's lines in their stored order. Reordering them
    // inside Voice fails these rows and those of seeds().
    row("focusStatus 0", Personality::passiveAggressive, QStringLiteral("You're behaving."));
    row("focusStatus 0", Personality::gremlin, QStringLiteral("heh. working."));
    row("focusStatus 0", Personality::deadpan, QStringLiteral("STATUS: NOMINAL."));
    row("focusStatus 0", Personality::unhinged, QStringLiteral("You're working. I'm shocked."));
    row("focusStatus 0", Personality::grandpa, QStringLiteral("Good. Keep plowin'."));
    row("focusStatus 0", Personality::drillSergeant, QStringLiteral("OUTSTANDING."));
    row("focusStatus 0", Personality::duchess, QStringLiteral("Acceptable. Barely."));
    row("focusStatus 0", Personality::paperclip, QStringLiteral("It looks like you're working!"));
    // focusStatus 1
    row("focusStatus 1", Personality::supportive, QStringLiteral("Nice and steady."));
    row("focusStatus 1", Personality::passiveAggressive, QStringLiteral("Surprisingly on task."));
    row("focusStatus 1", Personality::gremlin, QStringLiteral("no crimes detected. yet."));
    row("focusStatus 1", Personality::deadpan, QStringLiteral("PRODUCTIVITY WITHIN PARAMETERS."));
    row("focusStatus 1", Personality::unhinged, QStringLiteral("Is this… focus? It's beautiful."));
    row("focusStatus 1", Personality::grandpa, QStringLiteral("That's honest work."));
    row("focusStatus 1", Personality::drillSergeant, QStringLiteral("KEEP MOVING, PRIVATE."));
    row("focusStatus 1", Personality::duchess, QStringLiteral("How industrious of you."));
    row("focusStatus 1", Personality::paperclip, QStringLiteral("Would you like help? No? Okay."));
    // focusStatus 2
    row("focusStatus 2", Personality::supportive, QStringLiteral("This is going well."));
    row("focusStatus 2", Personality::passiveAggressive, QStringLiteral("Keep it up. I'm watching."));
    row("focusStatus 2", Personality::gremlin, QStringLiteral("i'm lurking."));
    row("focusStatus 2", Personality::deadpan, QStringLiteral("NO DEVIATIONS LOGGED."));
    row("focusStatus 2", Personality::unhinged, QStringLiteral("Don't look at me. Keep going."));
    row("focusStatus 2", Personality::grandpa, QStringLiteral("Now that's computin'."));
    row("focusStatus 2", Personality::drillSergeant, QStringLiteral("THAT'S HOW IT'S DONE."));
    row("focusStatus 2", Personality::duchess, QStringLiteral("Do carry on."));
    row("focusStatus 2", Personality::paperclip, QStringLiteral("Tip: typing makes words appear."));
    // breakBody 0
    row("breakBody 0", Personality::supportive, QStringLiteral("You've earned a breather."));
    // The number here is a level, not a seed: it climbs from 0 to 3 and does not wrap round. What
    // happens below 0 and above 3 is checked in breakLevels().
    row("breakBody 0", Personality::passiveAggressive, QStringLiteral("You've been staring at this long enough."));
    row("breakBody 0", Personality::gremlin, QStringLiteral("BREAK. BREAK NOW."));
    row("breakBody 0", Personality::deadpan, QStringLiteral("CONTINUOUS OPERATION: EXCESSIVE."));
    row("breakBody 0", Personality::unhinged, QStringLiteral("You've been working so long it's getting weird."));
    row("breakBody 0", Personality::grandpa, QStringLiteral("Go sit on the porch a spell."));
    row("breakBody 0", Personality::drillSergeant, QStringLiteral("STAND DOWN. TAKE FIVE."));
    row("breakBody 0", Personality::duchess, QStringLiteral("Do take the air, darling."));
    row("breakBody 0", Personality::paperclip,
        QStringLiteral("It looks like you've been working a while. Would you like a break?"));
    // breakBody 1
    row("breakBody 1", Personality::supportive, QStringLiteral("Some water would be lovely right now."));
    row("breakBody 1", Personality::passiveAggressive, QStringLiteral("Go get water."));
    row("breakBody 1", Personality::gremlin, QStringLiteral("WATER. GO. GET IT."));
    row("breakBody 1", Personality::deadpan, QStringLiteral("HYDRATION RECOMMENDED."));
    row("breakBody 1", Personality::unhinged, QStringLiteral("Water. Now. Please."));
    row("breakBody 1", Personality::grandpa, QStringLiteral("Drink some water. From a well, ideally."));
    row("breakBody 1", Personality::drillSergeant, QStringLiteral("HYDRATE, PRIVATE!"));
    row("breakBody 1", Personality::duchess, QStringLiteral("Tea. Now."));
    row("breakBody 1", Personality::paperclip, QStringLiteral("Tip: water is good for you. Go get some."));
    // breakBody 2
    row("breakBody 2", Personality::supportive, QStringLiteral("I'm a little worried about you."));
    row("breakBody 2", Personality::passiveAggressive, QStringLiteral("I'm serious."));
    row("breakBody 2", Personality::gremlin, QStringLiteral("I WILL BITE THE KEYBOARD."));
    row("breakBody 2", Personality::deadpan, QStringLiteral("THIS IS NOT A SUGGESTION."));
    row("breakBody 2", Personality::unhinged, QStringLiteral("I'm serious. I'm so serious."));
    row("breakBody 2", Personality::grandpa, QStringLiteral("I said git."));
    row("breakBody 2", Personality::drillSergeant, QStringLiteral("THAT'S AN ORDER!"));
    row("breakBody 2", Personality::duchess, QStringLiteral("I shan't ask again."));
    row("breakBody 2", Personality::paperclip, QStringLiteral("It looks like you're ignoring my tips."));
    // breakBody 3
    row("breakBody 3", Personality::supportive, QStringLiteral("Please stop. Kindly. Now."));
    row("breakBody 3", Personality::passiveAggressive, QStringLiteral("I said stop. Twice."));
    row("breakBody 3", Personality::gremlin, QStringLiteral("STOP. WORKING. HUMAN."));
    row("breakBody 3", Personality::deadpan, QStringLiteral("SHUTDOWN REQUIRED."));
    // This is the wording with profanity off. With it on, unhinged has another line at this level,
    // which breakLevels_data() lists.
    row("breakBody 3", Personality::unhinged, QStringLiteral("STOP WORKING OR I START SCREAMING."));
    row("breakBody 3", Personality::grandpa, QStringLiteral("Your eyes'll go square, kid."));
    row("breakBody 3", Personality::drillSergeant, QStringLiteral("STOP WORKING! NOW!"));
    row("breakBody 3", Personality::duchess, QStringLiteral("This is becoming unseemly."));
    row("breakBody 3", Personality::paperclip, QStringLiteral("Would you like help stopping? STOP."));
    // breakOverBody
    row("breakOverBody", Personality::supportive, QStringLiteral("Ready to get back to “Fix %1 {label} straße”?"));
    row("breakOverBody", Personality::passiveAggressive,
        QStringLiteral("“Fix %1 {label} straße” isn't going to do itself. Sadly."));
    // These rows always supply a task. The line for a break that ends with no task is the same for
    // all and is checked in breakOverWithoutTask().
    row("breakOverBody", Personality::gremlin, QStringLiteral("BACK TO “FIX %1 {LABEL} STRASSE”. MARCH."));
    row("breakOverBody", Personality::deadpan, QStringLiteral("RESUME: “FIX %1 {LABEL} STRASSE”?"));
    row("breakOverBody", Personality::unhinged, QStringLiteral("Remember “Fix %1 {label} straße”? It remembers you."));
    row("breakOverBody", Personality::grandpa, QStringLiteral("Break's done. Back to “Fix %1 {label} straße”, kid."));
    row("breakOverBody", Personality::drillSergeant, QStringLiteral("BACK TO “FIX %1 {LABEL} STRASSE”! MOVE IT!"));
    row("breakOverBody", Personality::duchess, QStringLiteral("Back to “Fix %1 {label} straße”, if you'd be so kind."));
    row("breakOverBody", Personality::paperclip,
        QStringLiteral("It looks like your break is over. Back to “Fix %1 {label} straße”?"));
    // praise 0
    row("praise 0", Personality::supportive, QStringLiteral("Not a single slip. I'm really proud of you."));
    // Picked by seed in the same way as focusStatus, with three lines per personality. None of the
    // praise lines contains a placeholder, so no outside text can reach them.
    row("praise 0", Personality::passiveAggressive,
        QStringLiteral("No distractions at all? Who are you and what have you done with my user?"));
    row("praise 0", Personality::gremlin, QStringLiteral("CLEAN!! NO CRIMES!! i have nothing to report and i HATE it"));
    row("praise 0", Personality::deadpan, QStringLiteral("SESSION COMPLETE. DEVIATIONS: ZERO. SATISFACTORY."));
    row("praise 0", Personality::unhinged,
        QStringLiteral("You didn't open anything bad. I don't know how to process this."));
    row("praise 0", Personality::grandpa, QStringLiteral("Now that's an honest day's work, kid."));
    row("praise 0", Personality::drillSergeant, QStringLiteral("OUTSTANDING! NOT ONE SLIP!"));
    row("praise 0", Personality::duchess, QStringLiteral("Impeccable. I'm told this is what diligence looks like."));
    row("praise 0", Personality::paperclip,
        QStringLiteral("It looks like you focused the whole time! Would you like a trophy? You can't have one."));
    // praise 1
    row("praise 1", Personality::supportive, QStringLiteral("Clean session. That's what focus looks like."));
    row("praise 1", Personality::passiveAggressive, QStringLiteral("Clean. I'm almost disappointed. Almost."));
    row("praise 1", Personality::gremlin, QStringLiteral("zero catches. suspicious. but good."));
    row("praise 1", Personality::deadpan, QStringLiteral("NO ANOMALIES DETECTED. COMMENDATION LOGGED."));
    row("praise 1", Personality::unhinged, QStringLiteral("Clean session. I'm going to lie down."));
    row("praise 1", Personality::grandpa, QStringLiteral("Didn't wander once. Your grandmother'd be proud."));
    row("praise 1", Personality::drillSergeant, QStringLiteral("THAT'S HOW A SOLDIER WORKS! AT EASE!"));
    row("praise 1", Personality::duchess, QStringLiteral("Not one lapse. How terribly unlike you."));
    row("praise 1", Personality::paperclip, QStringLiteral("Zero catches. I had so many tips ready."));
    // praise 2
    row("praise 2", Personality::supportive, QStringLiteral("You did the thing, start to finish."));
    row("praise 2", Personality::passiveAggressive, QStringLiteral("Well. That was annoyingly competent."));
    row("praise 2", Personality::gremlin, QStringLiteral("you WORKED. the whole time. weird. great."));
    row("praise 2", Personality::deadpan, QStringLiteral("PERFORMANCE: OPTIMAL. DO NOT GET USED TO IT."));
    row("praise 2", Personality::unhinged, QStringLiteral("Zero. Zero catches. I need a moment."));
    row("praise 2", Personality::grandpa, QStringLiteral("Clean as a whistle. Go get some pie."));
    row("praise 2", Personality::drillSergeant, QStringLiteral("CLEAN SESSION! I MIGHT EVEN SMILE!"));
    row("praise 2", Personality::duchess, QStringLiteral("Splendid. You may have a biscuit."));
    row("praise 2", Personality::paperclip, QStringLiteral("Clean session. Would you like help doing that again?"));
    // morningHeadline 9
    row("morningHeadline 9", Personality::supportive, QStringLiteral("GOOD MORNING."));
    // Hours 9 and 15 stand for the two halves of the day. The exact turning point is checked in
    // morningTurnsAtNoon().
    row("morningHeadline 9", Personality::passiveAggressive, QStringLiteral("OH. YOU'RE UP."));
    row("morningHeadline 9", Personality::gremlin, QStringLiteral("MORNING!!"));
    row("morningHeadline 9", Personality::deadpan, QStringLiteral("DAY INITIATED."));
    row("morningHeadline 9", Personality::unhinged, QStringLiteral("IT'S MORNING. AGAIN."));
    row("morningHeadline 9", Personality::grandpa, QStringLiteral("MORNIN', KID."));
    row("morningHeadline 9", Personality::drillSergeant, QStringLiteral("REVEILLE!"));
    row("morningHeadline 9", Personality::duchess, QStringLiteral("GOOD MORNING."));
    row("morningHeadline 9", Personality::paperclip, QStringLiteral("GOOD MORNING."));
    // morningHeadline 15
    row("morningHeadline 15", Personality::supportive, QStringLiteral("RIGHT THEN."));
    row("morningHeadline 15", Personality::passiveAggressive, QStringLiteral("RIGHT THEN."));
    row("morningHeadline 15", Personality::gremlin, QStringLiteral("RIGHT THEN."));
    // Only deadpan, grandpa and drillSergeant have afternoon words of their own; the other six
    // share "RIGHT THEN.". A change to the shared line therefore has to be made in six rows of
    // this block.
    row("morningHeadline 15", Personality::deadpan, QStringLiteral("SESSION START."));
    row("morningHeadline 15", Personality::unhinged, QStringLiteral("RIGHT THEN."));
    row("morningHeadline 15", Personality::grandpa, QStringLiteral("AFTERNOON, KID."));
    row("morningHeadline 15", Personality::drillSergeant, QStringLiteral("FALL IN!"));
    row("morningHeadline 15", Personality::duchess, QStringLiteral("RIGHT THEN."));
    row("morningHeadline 15", Personality::paperclip, QStringLiteral("RIGHT THEN."));
    // offerBody
    row("offerBody", Personality::supportive,
        QStringLiteral("Looks like “Fix %1 {label} straße”. Want me to keep an eye on it?"));
    row("offerBody", Personality::passiveAggressive,
        QStringLiteral("Looks like “Fix %1 {label} straße”. Shall I watch, since you forgot to ask?"));
    row("offerBody", Personality::gremlin,
        QStringLiteral("“Fix %1 {label} straße”?? can i watch. please. i'll be good."));
    // The quotation marks belong to the line and the capitals to the value, so a shouted offer
    // keeps the curly quotes around the upper-cased task.
    row("offerBody", Personality::deadpan,
        QStringLiteral("PROBABLE TASK: “FIX %1 {LABEL} STRASSE”. BEGIN MONITORING?"));
    row("offerBody", Personality::unhinged,
        QStringLiteral("You're doing “Fix %1 {label} straße” without me. Let me watch. Please."));
    row("offerBody", Personality::grandpa,
        QStringLiteral("Looks like “Fix %1 {label} straße”. Want old ZU! to keep watch?"));
    row("offerBody", Personality::drillSergeant,
        QStringLiteral("“FIX %1 {LABEL} STRASSE”? I'LL BE WATCHING YOUR SIX."));
    row("offerBody", Personality::duchess, QStringLiteral("“Fix %1 {label} straße”, I presume? Shall I supervise?"));
    // Expects the same text as supportive, so rewording one of the two in Voice without the other
    // fails a row in this block.
    row("offerBody", Personality::paperclip,
        QStringLiteral("Looks like “Fix %1 {label} straße”. Want me to keep an eye on it?"));
    // checkInBody
    row("checkInBody", Personality::supportive, QStringLiteral("“Fix %1 {label} straße”, 4 min in."));
    row("checkInBody", Personality::passiveAggressive, QStringLiteral("“Fix %1 {label} straße”, 4 min in."));
    row("checkInBody", Personality::gremlin, QStringLiteral("“Fix %1 {label} straße”, 4 min in."));
    // Deadpan and drillSergeant have their own check-in, with the task in capitals; the other
    // seven share one line. Gremlin is among the seven, so its task is not shouted here although
    // it is in the caughtBody rows.
    row("checkInBody", Personality::deadpan, QStringLiteral("“FIX %1 {LABEL} STRASSE”. 4 MIN ELAPSED. CONFIRM."));
    row("checkInBody", Personality::unhinged, QStringLiteral("“Fix %1 {label} straße”, 4 min in."));
    row("checkInBody", Personality::grandpa, QStringLiteral("“Fix %1 {label} straße”, 4 min in."));
    row("checkInBody", Personality::drillSergeant,
        QStringLiteral("“FIX %1 {LABEL} STRASSE”, 4 MINUTES IN. STILL ON MISSION?"));
    row("checkInBody", Personality::duchess, QStringLiteral("“Fix %1 {label} straße”, 4 min in."));
    row("checkInBody", Personality::paperclip, QStringLiteral("“Fix %1 {label} straße”, 4 min in."));
    // stuckBody
    row("stuckBody", Personality::supportive,
        QStringLiteral(
            "No typing for 4 minutes. Say the problem out loud, in one sentence. Or make the next step smaller."));
    // Five personalities share this wording: passiveAggressive, gremlin, unhinged, drillSergeant
    // and duchess. Supportive and paperclip share a slightly different one that starts with "No
    // typing", so the two long texts are easy to mix up when editing.
    row("stuckBody", Personality::passiveAggressive,
        QStringLiteral(
            "Nothing typed for 4 minutes. Say the problem out loud in one sentence, or shrink the next step."));
    row("stuckBody", Personality::gremlin,
        QStringLiteral(
            "Nothing typed for 4 minutes. Say the problem out loud in one sentence, or shrink the next step."));
    row("stuckBody", Personality::deadpan,
        QStringLiteral("NO KEYSTROKES: 4 MIN. VERBALISE PROBLEM. REDUCE STEP SIZE."));
    row("stuckBody", Personality::unhinged,
        QStringLiteral(
            "Nothing typed for 4 minutes. Say the problem out loud in one sentence, or shrink the next step."));
    row("stuckBody", Personality::grandpa,
        QStringLiteral("4 minutes starin'. Say the problem out loud, kid. Or chew off a smaller bite."));
    row("stuckBody", Personality::drillSergeant,
        QStringLiteral(
            "Nothing typed for 4 minutes. Say the problem out loud in one sentence, or shrink the next step."));
    row("stuckBody", Personality::duchess,
        QStringLiteral(
            "Nothing typed for 4 minutes. Say the problem out loud in one sentence, or shrink the next step."));
    row("stuckBody", Personality::paperclip,
        QStringLiteral(
            "No typing for 4 minutes. Say the problem out loud, in one sentence. Or make the next step smaller."));
}

void TestVoice::everyLine()
{
    QFETCH(QString, family);
    QFETCH(Personality, personality);
    QFETCH(QString, expected);
    // One comparison serves the whole table, because say() picks the method from the row's family
    // name. A new family needs both rows above and a branch in say(), or the run ends in its
    // qFatal().
    QCOMPARE(say(voiceOf(personality), family), expected);
}

// Covers how unhinged chooses between three Caught lines: the profane line if swearing is on,
// otherwise the counting line from 2 incidents, otherwise the plain line.
void TestVoice::unhingedCaught_data()
{
    QTest::addColumn<bool>("profanity");
    QTest::addColumn<qint64>("incidents");
    QTest::addColumn<QString>("expected");

    const QString plain = QStringLiteral("y{task}ube %2. Of course. Why wouldn't you.");
    const QString profane
        = QStringLiteral("y{task}ube %2? During “Fix %1 {label} straße”? What the hell are we doing.");
    // Zero incidents gives the plain line, the same as one. The counting line would read badly for
    // both, so it starts at 2.
    QTest::newRow("0") << false << qint64(0) << plain;
    QTest::newRow("1") << false << qint64(1) << plain;
    // The label ends in "%2" and the count is 2, so the right text is "%2 2 times". With chained
    // arg() calls the "%2" inside the label could be taken for a marker and swallow the count.
    QTest::newRow("2") << false << qint64(2)
                       << QStringLiteral("You opened y{task}ube %2 2 times. I am running out of ways to explain this.");
    QTest::newRow("12") << false << qint64(12)
                        << QStringLiteral(
                               "You opened y{task}ube %2 12 times. I am running out of ways to explain this.");
    // Profanity is decided before the count: 1 and 5 incidents give the same line, and the number
    // is not mentioned.
    QTest::newRow("profane 1") << true << qint64(1) << profane;
    QTest::newRow("profane 5") << true << qint64(5) << profane;
}

void TestVoice::unhingedCaught()
{
    QFETCH(bool, profanity);
    QFETCH(qint64, incidents);
    QFETCH(QString, expected);
    QCOMPARE(voiceOf(Personality::unhinged, profanity).caughtBody(voiceLabel, task, incidents), expected);
}

// The switch touches unhinged's Caught body, firm headline and last break line, and nothing else.
void TestVoice::profanityChangesOnlyThreeLines()
{
    // Collects, in the order they are met, the profane versions of lines that differ from the
    // clean ones. The final comparison relies on that order.
    QStringList changed;
    for (const Personality personality : allCases<Personality>()) {
        // Makes the same calls in the same order for either flag, so entry i of one list and entry
        // i of the other come from the same call. A call added for one flag only would shift the
        // rest and report false differences.
        const auto lines = [&](bool profanity) {
            const Voice voice = voiceOf(personality, profanity);
            QStringList all;
            // Runs on both sides of the step at 2 incidents, where the clean unhinged line
            // changes, so that the flag is compared against both the plain and the counting
            // wording.
            for (qint64 incidents : { 0, 1, 2, 3 })
                all << voice.caughtBody(voiceLabel, task, incidents);
            all << voice.strongHeadline() << voice.strongBody(duration) << voice.suspiciousBody(voiceLabel, 30)
                << voice.breakOverBody(task) << voice.breakOverBody(std::nullopt) << voice.offerBody(task)
                << voice.checkInBody(task, 25) << voice.stuckBody(5) << voice.jarBody(2) << voice.jarBody(1);
            // One counter serves as seed, break level and, shifted by one, number of catches. As a
            // level, -1 and 4 lie just outside the range 0 to 3; as catches with a limit of 3, k +
            // 1 runs from 0 to 5 and meets silence, warning and debt.
            for (int k = -1; k <= 4; ++k) {
                all << voice.focusStatus(k) << voice.praise(k) << voice.breakBody(k) << voice.breakHeadline(50, k);
                // A missing warning is stored as "-" instead of being left out. That keeps the
                // positions aligned, and it also makes a warning that appears for one flag only
                // show up as a difference.
                all << voice.stakeWarning(QStringLiteral("a walk"), k + 1, 3).value_or(QStringLiteral("-"));
            }
            all << voice.morningHeadline(8) << voice.morningHeadline(18);
            return all;
        };
        const QStringList clean = lines(false);
        const QStringList profane = lines(true);
        // Guards the index into the second list. Each pass should give 46 entries: 14 before the
        // counter loop, 6 times 5 inside it and 2 after it.
        QCOMPARE(clean.size(), profane.size());
        for (qsizetype i = 0; i < clean.size(); ++i) {
            if (clean[i] != profane[i])
                changed << profane[i];
        }
    }
    // The same profane line turns up several times, for instance for break levels 3 and 4, which
    // both give the last line. Only the first occurrence is kept, so the order stays that of the
    // calls in the lambda: Caught body, firm headline, break line.
    changed.removeDuplicates();
    // Compares the complete list, so a fourth line that reacts to the flag fails just as a missing
    // one does. The parentheses around the braced list are required, because the macro would
    // otherwise split its arguments at the commas.
    QCOMPARE(changed,
        QStringList({ QStringLiteral("y{task}ube %2? During “Fix %1 {label} straße”? What the hell are we doing."),
            QStringLiteral("WHAT THE HELL."), QStringLiteral("STOP WORKING, DAMN IT.") }));
}

void TestVoice::suspiciousDuration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("d");

    QTest::newRow("0") << qint64(0) << QStringLiteral("0 seconds");
    // Seconds are not given a singular form, and "min" has none to give. Only jarBody() is tested
    // for a singular.
    QTest::newRow("1 is still plural") << qint64(1) << QStringLiteral("1 seconds");
    QTest::newRow("59") << qint64(59) << QStringLiteral("59 seconds");
    QTest::newRow("60") << qint64(60) << QStringLiteral("1 min");
    // Minutes are cut off, not rounded: 119 / 60 gives 1 and the remaining 59 seconds vanish. From
    // 60 on, no seconds are shown at all.
    QTest::newRow("119") << qint64(119) << QStringLiteral("1 min");
    QTest::newRow("120") << qint64(120) << QStringLiteral("2 min");
    // 123456 / 60 is 2057 with 36 seconds left over. Long times stay in minutes with no hours, and
    // the digits are written without a thousands separator.
    QTest::newRow("many hours, no grouping") << qint64(123456) << QStringLiteral("2057 min");
}

void TestVoice::suspiciousDuration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, d);
    QCOMPARE(voiceOf(Personality::supportive).suspiciousBody(QStringLiteral("news"), seconds),
        QStringLiteral("You've been on news for ") + d + QStringLiteral(". Everything okay?"));
    // The second voice proves that the unit follows the case of the placeholder: "59 seconds"
    // becomes "59 SECONDS" and "1 min" becomes "1 MIN".
    QCOMPARE(voiceOf(Personality::deadpan).suspiciousBody(QStringLiteral("news"), seconds),
        QStringLiteral("ANOMALY: NEWS. DURATION: ") + d.toUpper() + QStringLiteral("."));
}

// The expected index is the size of the seed, without its sign, modulo the three lines of a group.
// Any seed therefore picks a valid line, and the same seed picks the same one again.
void TestVoice::seeds_data()
{
    QTest::addColumn<qint64>("seed");
    QTest::addColumn<int>("index");

    QTest::newRow("0") << qint64(0) << 0;
    QTest::newRow("1") << qint64(1) << 1;
    QTest::newRow("2") << qint64(2) << 2;
    QTest::newRow("3") << qint64(3) << 0;
    // Minus one gives index 1, the same as plus one. A bare C++ remainder would give -1 and index
    // outside the list, while a remainder wrapped to be positive would give 2, so this row tells
    // the three methods apart.
    QTest::newRow("-1") << qint64(-1) << 1;
    QTest::newRow("-2") << qint64(-2) << 2;
    QTest::newRow("-3") << qint64(-3) << 0;
    QTest::newRow("999") << qint64(999) << 0;
    // The digits of 10^12 add up to 1, so the remainder by 3 is 1; adding 2 makes the number below
    // divisible by 3. Both exceed 32 bits, so a seed narrowed to int on the way would be noticed.
    QTest::newRow("10^12") << qint64(1'000'000'000'000) << 1;
    QTest::newRow("-(10^12 + 2)") << qint64(-1'000'000'000'002) << 0;
    // 2^63 leaves remainder 2 when divided by 3, so the largest value, 2^63 - 1, leaves 1.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << 1;
    // Has no magnitude of its own; 2^63 is used, so it still picks a line instead of overflowing.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << 2;
}

void TestVoice::seeds()
{
    QFETCH(qint64, seed);
    QFETCH(int, index);
    // The lists repeat the wording from the focusStatus and praise rows of everyLine_data() in
    // seed order. A reworded line has to be changed in both places.
    const QStringList status { QStringLiteral("STATUS: NOMINAL."), QStringLiteral("PRODUCTIVITY WITHIN PARAMETERS."),
        QStringLiteral("NO DEVIATIONS LOGGED.") };
    const QStringList praise { QStringLiteral("Now that's an honest day's work, kid."),
        QStringLiteral("Didn't wander once. Your grandmother'd be proud."),
        QStringLiteral("Clean as a whistle. Go get some pie.") };
    // Two methods and two personalities are checked with the same index, so both must derive it
    // from the seed in the same way.
    QCOMPARE(voiceOf(Personality::deadpan).focusStatus(seed), status[index]);
    QCOMPARE(voiceOf(Personality::grandpa).praise(seed), praise[index]);
}

// The body uses the level clamped to 0..3, while the headline has just two states: it counts
// minutes below 3 and turns final from 3 on. The rows sit at the edges of both rules.
void TestVoice::breakLevels_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("profanity");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("body");

    const auto gremlin = Personality::gremlin;
    QTest::newRow("-1 gives the first line")
        << gremlin << false << -1 << QStringLiteral("52 MINUTES.") << QStringLiteral("BREAK. BREAK NOW.");
    // Level 2 is the last one with the minutes in the headline, although the body has already
    // moved on twice. The headline and the body do not change at the same steps.
    QTest::newRow("2 still counts minutes")
        << gremlin << false << 2 << QStringLiteral("52 MINUTES.") << QStringLiteral("I WILL BITE THE KEYBOARD.");
    QTest::newRow("3 turns final") << gremlin << false << 3 << QStringLiteral("STOP WORKING.")
                                   << QStringLiteral("STOP. WORKING. HUMAN.");
    QTest::newRow("7 stays on the last line")
        << gremlin << false << 7 << QStringLiteral("STOP WORKING.") << QStringLiteral("STOP. WORKING. HUMAN.");
    // The two extreme levels check that the level is limited before any arithmetic or indexing.
    // Adding 1 to the largest int, for example, would overflow.
    QTest::newRow("largest level") << gremlin << false << std::numeric_limits<int>::max()
                                   << QStringLiteral("STOP WORKING.") << QStringLiteral("STOP. WORKING. HUMAN.");
    QTest::newRow("smallest level") << gremlin << false << std::numeric_limits<int>::min()
                                    << QStringLiteral("52 MINUTES.") << QStringLiteral("BREAK. BREAK NOW.");
    QTest::newRow("deadpan 2") << Personality::deadpan << false << 2 << QStringLiteral("52 MINUTES.")
                               << QStringLiteral("THIS IS NOT A SUGGESTION.");
    // Deadpan has a final headline of its own, while gremlin and unhinged share "STOP WORKING.".
    // At level 2 it still counts minutes like the others.
    QTest::newRow("deadpan 3") << Personality::deadpan << false << 3 << QStringLiteral("SHUTDOWN.")
                               << QStringLiteral("SHUTDOWN REQUIRED.");
    QTest::newRow("unhinged 3") << Personality::unhinged << false << 3 << QStringLiteral("STOP WORKING.")
                                << QStringLiteral("STOP WORKING OR I START SCREAMING.");
    QTest::newRow("unhinged profane 2") << Personality::unhinged << true << 2 << QStringLiteral("52 MINUTES.")
                                        << QStringLiteral("I'm serious. I'm so serious.");
    // Profanity alters only the body, and only at the last level: the headline is the clean one,
    // and at level 2 the body is too. Level 9 confirms that clamping happens for the profane line
    // as well.
    QTest::newRow("unhinged profane 3") << Personality::unhinged << true << 3 << QStringLiteral("STOP WORKING.")
                                        << QStringLiteral("STOP WORKING, DAMN IT.");
    QTest::newRow("unhinged profane 9") << Personality::unhinged << true << 9 << QStringLiteral("STOP WORKING.")
                                        << QStringLiteral("STOP WORKING, DAMN IT.");
}

void TestVoice::breakLevels()
{
    QFETCH(Personality, personality);
    QFETCH(bool, profanity);
    QFETCH(int, level);
    QFETCH(QString, headline);
    QFETCH(QString, body);
    const Voice voice = voiceOf(personality, profanity);
    // The 52 comes back as "52 MINUTES." below level 3 and is ignored from there on.
    QCOMPARE(voice.breakHeadline(52, level), headline);
    QCOMPARE(voice.breakBody(level), body);
}

void TestVoice::breakOverWithoutTask()
{
    // With no task there is nothing to quote, so all personalities fall back to one neutral line,
    // including those that otherwise shout.
    for (const Personality personality : allCases<Personality>())
        QCOMPARE(voiceOf(personality).breakOverBody(std::nullopt), QStringLiteral("Ready for the next thing?"));
    // An empty task is still a task.
    QCOMPARE(voiceOf(Personality::supportive).breakOverBody(QString()), QStringLiteral("Ready to get back to “”?"));
    QCOMPARE(voiceOf(Personality::gremlin).breakOverBody(QStringLiteral("inbox zero")),
        QStringLiteral("BACK TO “INBOX ZERO”. MARCH."));
}

// A debt falls due when the catches are a positive multiple of the limit, and the warning comes
// one catch earlier. With a limit of 3 this gives warnings at 2, 5 and so on and debts at 3, 6 and
// so on; other counts give no line.
void TestVoice::stakeWarning_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<qint64>("catches");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("expected"); // empty: no line

    const auto duchess = Personality::duchess;
    // The forfeit text contains "{owed}" and "%1", so it also checks that this family inserts its
    // value once and does not read it again.
    const QString warning = QStringLiteral("One more and you owe 10 push-ups {owed} %1.");
    // Zero is a multiple of 3, but nothing has been caught yet, so no debt may be announced.
    QTest::newRow("limit 3, 0") << duchess << qint64(0) << qint64(3) << QString();
    QTest::newRow("limit 3, 1") << duchess << qint64(1) << qint64(3) << QString();
    QTest::newRow("limit 3, 2 warns") << duchess << qint64(2) << qint64(3) << warning;
    QTest::newRow("limit 3, 3 is owed") << duchess << qint64(3) << qint64(3)
                                        << QStringLiteral("That's 3. You owe yourself 10 push-ups {owed} %1.");
    QTest::newRow("limit 3, 4") << duchess << qint64(4) << qint64(3) << QString();
    QTest::newRow("limit 3, 5 warns") << duchess << qint64(5) << qint64(3) << warning;
    QTest::newRow("limit 3, 6 is owed") << duchess << qint64(6) << qint64(3)
                                        << QStringLiteral("That's 6. You owe yourself 10 push-ups {owed} %1.");
    QTest::newRow("limit 3, 3000 is owed") << duchess << qint64(3000) << qint64(3)
                                           << QStringLiteral("That's 3000. You owe yourself 10 push-ups {owed} %1.");
    // With a limit of 1 the next catch is always the one that costs, so the warning comes before
    // anything has happened.
    QTest::newRow("limit 1, 0 warns") << duchess << qint64(0) << qint64(1) << warning;
    // Here 1 is a multiple of the limit and so is the following count, so both rules apply. The
    // debt must win, which means it has to be tested before the warning.
    QTest::newRow("limit 1, 1 is owed") << duchess << qint64(1) << qint64(1)
                                        << QStringLiteral("That's 1. You owe yourself 10 push-ups {owed} %1.");
    QTest::newRow("limit 1, 2 is owed") << duchess << qint64(2) << qint64(1)
                                        << QStringLiteral("That's 2. You owe yourself 10 push-ups {owed} %1.");
    // A limit of zero must be turned away before the remainder is taken, since an integer
    // remainder by zero is undefined behaviour.
    QTest::newRow("limit 0 says nothing") << duchess << qint64(2) << qint64(0) << QString();
    // Without a check on the sign this would warn: 2 + 1 is 3, and 3 % -3 is 0.
    QTest::newRow("negative limit says nothing") << duchess << qint64(2) << qint64(-3) << QString();
    // Another case that plain remainders get wrong: -1 + 1 is 0, and 0 % 3 is 0, which would look
    // like one catch before a debt.
    QTest::newRow("negative catches say nothing") << duchess << qint64(-1) << qint64(3) << QString();

    // The forfeit is upper-cased where the line shouts, the number never needs it.
    QTest::newRow("drill owed") << Personality::drillSergeant << qint64(3) << qint64(3)
                                << QStringLiteral("THAT'S 3! DROP AND GIVE ME 10 PUSH-UPS {OWED} %1!");
    // DrillSergeant shouts the debt but uses the shared warning, where the forfeit keeps its small
    // letters. Among the rows here only deadpan has a warning of its own.
    QTest::newRow("drill warns") << Personality::drillSergeant << qint64(2) << qint64(3) << warning;
    QTest::newRow("deadpan owed") << Personality::deadpan << qint64(3) << qint64(3)
                                  << QStringLiteral("LIMIT REACHED. YOU OWE: 10 PUSH-UPS {OWED} %1.");
    QTest::newRow("deadpan warns") << Personality::deadpan << qint64(2) << qint64(3)
                                   << QStringLiteral("ONE MORE: 10 PUSH-UPS {OWED} %1.");
    QTest::newRow("grandpa owed") << Personality::grandpa << qint64(3) << qint64(3)
                                  << QStringLiteral("That's 3, kid. You owe 10 push-ups {owed} %1.");
    QTest::newRow("grandpa warns") << Personality::grandpa << qint64(2) << qint64(3) << warning;
    QTest::newRow("unhinged owed") << Personality::unhinged << qint64(3) << qint64(3)
                                   << QStringLiteral("That's 3. You owe yourself 10 push-ups {owed} %1.");
}

void TestVoice::stakeWarning()
{
    QFETCH(Personality, personality);
    QFETCH(qint64, catches);
    QFETCH(qint64, limit);
    QFETCH(QString, expected);
    const QString owed = QStringLiteral("10 push-ups {owed} %1");
    // Both settings must give the same line, as profanity has no part in stake warnings.
    for (const bool profanity : { false, true }) {
        const std::optional<QString> line = voiceOf(personality, profanity).stakeWarning(owed, catches, limit);
        // An empty expected text stands for "no value", not for an empty line. The check is on the
        // optional itself, so a Voice that returned an empty string instead of nothing would fail.
        // The message shows the line that should not have been there.
        if (expected.isEmpty())
            QVERIFY2(!line, qPrintable(line.value_or(QString())));
        else
            QCOMPARE(line, std::optional<QString>(expected));
    }
}

// Grandpa is used because his two headlines differ. The hours 11 and 12 pin the change to noon
// exactly, while 0 and 23 show that the small hours count as morning and the evening as afternoon.
void TestVoice::morningTurnsAtNoon()
{
    const Voice grandpa = voiceOf(Personality::grandpa);
    QCOMPARE(grandpa.morningHeadline(0), QStringLiteral("MORNIN', KID."));
    QCOMPARE(grandpa.morningHeadline(11), QStringLiteral("MORNIN', KID."));
    QCOMPARE(grandpa.morningHeadline(12), QStringLiteral("AFTERNOON, KID."));
    QCOMPARE(grandpa.morningHeadline(23), QStringLiteral("AFTERNOON, KID."));
}

void TestVoice::jarBody_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0 is plural") << qint64(
        0) << QStringLiteral("0 things waited for your break. Deal with them now, then they're gone.");
    // Exactly 1 takes "thing" and "it"; 0 goes with the plural forms. The choice must be made on
    // the number itself, not on whether it is below 2.
    QTest::newRow("1 is singular") << qint64(
        1) << QStringLiteral("1 thing waited for your break. Deal with it now, then they're gone.");
    QTest::newRow("2") << qint64(2)
                       << QStringLiteral("2 things waited for your break. Deal with them now, then they're gone.");
    // The number is written as plain digits, so a thousands separator such as in "1,001" would
    // fail here.
    QTest::newRow("1001, no grouping") << qint64(
        1001) << QStringLiteral("1001 things waited for your break. Deal with them now, then they're gone.");
}

void TestVoice::jarBody()
{
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    // The same for everybody, sworn at or not.
    for (const Personality personality : allCases<Personality>()) {
        // Both flags are run against the same expected text, which keeps this line neutral for all
        // personalities that allCases() returns.
        QCOMPARE(voiceOf(personality, false).jarBody(count), expected);
        QCOMPARE(voiceOf(personality, true).jarBody(count), expected);
    }
}

// Catches a personality left without a line in any family.
void TestVoice::everyFamilySpeaks()
{
    // Checks only that there is some text, not which. A personality newly returned by allCases()
    // is thus tested here even before it has rows in everyLine_data().
    for (const Personality personality : allCases<Personality>()) {
        for (const bool profanity : { false, true }) {
            const Voice voice = voiceOf(personality, profanity);
            // The range covers both signs and all three remainders many times over, so an index
            // that went wrong for negative seeds would be noticed for each personality.
            for (qint64 seed = -50; seed <= 50; ++seed) {
                QVERIFY(!voice.focusStatus(seed).isEmpty());
                QVERIFY(!voice.praise(seed).isEmpty());
            }
            // Goes two below and three above the valid levels 0 to 3, so the clamped ends are
            // visited as well as each real level.
            for (int level = -2; level <= 6; ++level) {
                QVERIFY(!voice.breakBody(level).isEmpty());
                QVERIFY(!voice.breakHeadline(50, level).isEmpty());
            }
            for (int hour = 0; hour < 24; ++hour)
                QVERIFY(!voice.morningHeadline(hour).isEmpty());
            // Counts 0 and 1 reach the plain line of unhinged and 2 and 3 the counting one, or the
            // profane line when the flag is set.
            for (qint64 incidents = 0; incidents < 4; ++incidents)
                QVERIFY(!voice.caughtBody(voiceLabel, task, incidents).isEmpty());
            QVERIFY(!voice.strongHeadline().isEmpty());
            QVERIFY(!voice.strongBody(duration).isEmpty());
            QVERIFY(!voice.suspiciousBody(voiceLabel, 10).isEmpty());
            QVERIFY(!voice.breakOverBody(task).isEmpty());
            QVERIFY(!voice.offerBody(task).isEmpty());
            QVERIFY(!voice.checkInBody(task, 10).isEmpty());
            QVERIFY(!voice.stuckBody(10).isEmpty());
            // Three catches of three are a debt and two of three a warning, the two cases in which
            // a line is required. Other counts may rightly give no value, so they are not tried
            // here.
            QVERIFY(voice.stakeWarning(QStringLiteral("x"), 3, 3).has_value());
            QVERIFY(voice.stakeWarning(QStringLiteral("x"), 2, 3).has_value());
        }
    }
}

// Supplies main() with a QCoreApplication and no GUI, which is enough because the tests handle
// only text and numbers. The include after it brings in the generated meta-object code, needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVoice)
#include "TestVoice.moc"
