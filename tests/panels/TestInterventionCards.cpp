/*
 * Tests the cards that interrupt a drifting work session, on two levels: static wording functions
 * are held against tables, and real widgets are driven through an AppModel that a ModelRig sets
 * up. The widget tests change the settings or the model and read the open card's labels, or click
 * a button and read the model back. Further on, InterventionRoot picks the card for the presented
 * kind and FloatingPanel takes its size from that card. Rigs are local to a test, so no model
 * state passes from one to the next; the static AppIcon settings do outlive a test and are reset
 * by the one that changes them. Sizes settle with the layout, hence the QTRY checks.
 */
#include "companion/Voice.h"
#include "companion/views/AppIcon.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/HandNote.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/Wordmark.h"
#include "engine/AppModel.h"
#include "panels/CardParts.h"
#include "panels/CaughtCard.h"
#include "panels/ChaosCard.h"
#include "panels/FloatingPanel.h"
#include "panels/HintBubble.h"
#include "panels/InterventionRoot.h"
#include "panels/LinkRow.h"
#include "panels/NudgeFrame.h"
#include "panels/RestoreCard.h"
#include "panels/SpokenCaption.h"
#include "panels/StrongCard.h"
#include "storage/HistoryStore.h"

#include "engine/EngineFakes.h"
#include "MetaTypes.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

// The tables below carry this enum in a column, and QtTest stores columns by metatype. The macro
// has to stand at global scope, ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(InterventionKind)

namespace {

// Both strings are used for staging and again for the expected results: the task goes into the
// session and into the Voice calls, the key into the relevance, an allowed window and the lookup
// in the session's allowed list. They must stay identical in all those places.
const QString cardsTask = QStringLiteral("Fix the budget calculation bug");
const QString redditKey = QStringLiteral("domain:reddit.com");

// A session on the budget bug, drifted onto Reddit, with the editor kept as the way back.
void stage(ModelRig &rig)
{
    // Leaves rig.model pointing at the built model, which is why the tests call stage() first and
    // then take *rig.model. A card must be declared after the rig, so that it is destroyed first
    // and does not outlive its model.
    AppModel &model = rig.build();
    rig.link();
    model.startSession(cardsTask, 50, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    // A fixed morning hour makes the allowed-window checks predictable: at 10:00 a window from
    // 8:00 has already begun, while one from 12:30 is still ahead.
    model.setNow(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    ActivitySnapshot reddit;
    reddit.bundleID = QStringLiteral("firefox-esr");
    reddit.appName = QStringLiteral("Firefox");
    reddit.domain = QStringLiteral("reddit.com");
    reddit.isBrowser = true;
    model.setContext(reddit);
    // The name is what the cards print and what the day's distraction count is filed under; the
    // key is what gets allowed when the user calls the site relevant.
    model.setRelevance(Relevance::distracting(QStringLiteral("Reddit"), redditKey));
    // The point has a title and a document but no appPath, so the restore card shows its box
    // without an icon. restoreCardIcons() adds the path itself.
    RestorePoint point;
    point.snapshot.bundleID = QStringLiteral("org.gnome.TextEditor");
    point.snapshot.appName = QStringLiteral("Text Editor");
    point.snapshot.windowTitle = QStringLiteral("budget.py — ledger");
    point.snapshot.documentPath = QStringLiteral("file:///home/sam/ledger/budget.py");
    model.setRestorePoint(point);
}

// Searches the whole tree below the card, hidden buttons included, and takes the first whose text
// matches letter for letter. It gives nullptr when there is none, so a caller has to check the
// result before clicking it.
template <typename Button> Button *buttonNamed(QWidget *card, const QString &title)
{
    for (Button *button : card->findChildren<Button *>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Searching by the common base class finds ink, soft and link buttons alike, so a table can list
// titles without saying which kind of button carries them. linksWearTheButtonsRing() asks for
// LinkButton instead, because there the kind matters.
QAbstractButton *anyButton(QWidget *card, const QString &title)
{
    return buttonNamed<QAbstractButton>(card, title);
}

// Every wrapped label on show is as tall as its text needs at its width.
bool everyLineInFull(QWidget *card)
{
    for (const QLabel *label : card->findChildren<QLabel *>()) {
        // Hidden labels are passed over because no layout has settled their size. A caption or
        // note that is not on show therefore cannot fail the card.
        if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
            continue;
        // A label may be taller than needed but not shorter. The warning gives the text, the
        // actual size and the height it wanted, since the bare false would not tell which label
        // was cut.
        if (label->height() < label->heightForWidth(label->width())) {
            qWarning() << "cut:" << label->text() << label->size() << label->heightForWidth(label->width());
            return false;
        }
    }
    return true;
}

// The colour in the middle of what a label shows.
QColor middleOf(const QPixmap &pixmap)
{
    // The test icons are one solid colour, so the middle pixel keeps that colour however the
    // picture was scaled; a 16×16 picture is read at (8, 8). A null pixmap gives an invalid
    // colour, which matches neither red nor blue.
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// QtTest runs the private slots in the order declared and feeds a test from the slot of the same
// name with _data added. Renaming one of a pair without the other leaves the test without its
// rows.
class TestInterventionCards : public QObject
{
    Q_OBJECT

private slots:
    // The tests with tables from here to desktopIconKey() call static functions only and need
    // neither a model nor a window.
    void caughtWording_data();
    void caughtWording();
    void allowedNote_data();
    void allowedNote();
    void restoreQuestion_data();
    void restoreQuestion();
    void chaosTexts_data();
    void chaosTexts();
    void desktopIconKey_data();
    void desktopIconKey();

    // These build a single card straight on the model, without the root or the panel around it.
    void caughtCardDrawsTheModel();
    void caughtCardWithoutSessionOrContext();
    void caughtCardTellsWhenItIsAllowed();
    void caughtCardKeepsALongTaskShort();
    void headlinesKeepToTheirLines();
    void strongCardCountsTheStreak_data();
    void strongCardCountsTheStreak();
    void strongCardShowsTheCaptionCentred();
    void restoreCardShowsThePlace();
    void restoreCardIcons();
    void chaosCardCaptionReplacesTheBody();

    // From here the cards are reached through InterventionRoot, so the model's present() decides
    // which card is under test.
    void buttonsReachTheModel_data();
    void buttonsReachTheModel();
    void linksWearTheButtonsRing_data();
    void linksWearTheButtonsRing();
    void rootFollowsTheShownCard();
    void rootKeepsTheAnsweredCard();
    void panelFitsTheCard();

    // The last three cover small widgets: the bubble needs a model, the caption strip only its
    // words, an alignment and a symbol.
    void hintBubble();
    void spokenCaption();
    void spokenCaptionAlignment();
};

// The headline is the name in capitals with the personality's punctuation: "Solitaire" becomes
// "SOLITAIRE?!" for gremlin and drillSergeant, "SOLITAIRE." for deadpan and "SOLITAIRE?" for the
// other six. Only deadpan and drillSergeant have a button title of their own.
void TestInterventionCards::caughtWording_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("title");
    QTest::newRow("supportive") << Personality::supportive << "SOLITAIRE?"
                                << "BACK TO WORK";
    QTest::newRow("passiveAggressive") << Personality::passiveAggressive << "SOLITAIRE?"
                                       << "BACK TO WORK";
    QTest::newRow("gremlin") << Personality::gremlin << "SOLITAIRE?!"
                             << "BACK TO WORK";
    QTest::newRow("deadpan") << Personality::deadpan << "SOLITAIRE."
                             << "RETURN TO TASK";
    QTest::newRow("unhinged") << Personality::unhinged << "SOLITAIRE?"
                              << "BACK TO WORK";
    QTest::newRow("grandpa") << Personality::grandpa << "SOLITAIRE?"
                             << "BACK TO WORK";
    QTest::newRow("drillSergeant") << Personality::drillSergeant << "SOLITAIRE?!"
                                   << "YES, SERGEANT";
    QTest::newRow("duchess") << Personality::duchess << "SOLITAIRE?"
                             << "BACK TO WORK";
    QTest::newRow("paperclip") << Personality::paperclip << "SOLITAIRE?"
                               << "BACK TO WORK";
}

void TestInterventionCards::caughtWording()
{
    QFETCH(Personality, personality);
    QFETCH(QString, headline);
    QFETCH(QString, title);
    // The name goes in with mixed case so that the row also proves the change to capitals.
    QCOMPARE(CaughtCard::headline(QStringLiteral("Solitaire"), personality), headline);
    QCOMPARE(CaughtCard::mainTitle(personality), title);
}

// The start is counted in minutes from midnight. 605 is 10 × 60 + 5 and reads 10:05; hours are not
// padded but minutes are, so 60 reads 1:00. Values past 1439 wrap round the day: 1500 − 1440 = 60,
// which is 1:00 again.
void TestInterventionCards::allowedNote_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("note");
    QTest::newRow("morning") << 605 << "It's allowed from 10:05. It can wait till then.";
    QTest::newRow("midnight") << 0 << "It's allowed from 0:00. It can wait till then.";
    QTest::newRow("last minute") << 1439 << "It's allowed from 23:59. It can wait till then.";
    QTest::newRow("one o'clock") << 60 << "It's allowed from 1:00. It can wait till then.";
    QTest::newRow("past a day wraps") << 1500 << "It's allowed from 1:00. It can wait till then.";
}

void TestInterventionCards::allowedNote()
{
    QFETCH(int, start);
    QFETCH(QString, note);
    QCOMPARE(CaughtCard::allowedNote(start), note);
}

// No rule links these lines to each other, so every personality's question is written out in full.
// A new personality needs its own row here and in the other wording tables.
void TestInterventionCards::restoreQuestion_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("question");
    QTest::newRow("supportive") << Personality::supportive << "Want me to take you back?";
    QTest::newRow("passiveAggressive") << Personality::passiveAggressive
                                       << "Shall I take you back? Since you asked so nicely.";
    QTest::newRow("gremlin") << Personality::gremlin << "BACK? BACK. I'M TAKING YOU BACK.";
    QTest::newRow("deadpan") << Personality::deadpan << "RESTORE PREVIOUS CONTEXT?";
    QTest::newRow("unhinged") << Personality::unhinged << "Let me take you back. Please. For both of us.";
    QTest::newRow("grandpa") << Personality::grandpa << "Want me to walk you back, kid?";
    QTest::newRow("drillSergeant") << Personality::drillSergeant << "RETURN TO YOUR POST?";
    QTest::newRow("duchess") << Personality::duchess << "Shall I have you escorted back?";
    QTest::newRow("paperclip") << Personality::paperclip << "Would you like help getting back? (Say yes.)";
}

void TestInterventionCards::restoreQuestion()
{
    QFETCH(Personality, personality);
    QFETCH(QString, question);
    QCOMPARE(RestoreCard::question(personality), question);
}

// With no spoken line the body is the personality's own text. With one, the body is that line in
// curly quotes and the headline stays the personality's, as the grandpa row shows.
void TestInterventionCards::chaosTexts_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<std::optional<QString>>("spoken");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("body");
    // The column's type is std::optional<QString>, and QtTest insists that each value streamed in
    // has just that type. A bare std::nullopt or QString would not match, hence this constant and
    // the spelled-out optionals in the last two rows.
    const std::optional<QString> none;
    QTest::newRow("supportive") << Personality::supportive << none << "LET'S GO BACK."
                                << "You said you wanted to focus. I'm just holding you to it.";
    QTest::newRow("passiveAggressive") << Personality::passiveAggressive << none << "CLOSE THE TAB."
                                       << "You said you were focusing.\nThis is not it.";
    QTest::newRow("gremlin") << Personality::gremlin << none << "ZY ZY ZY ZU!"
                             << "CLOSE IT. CLOSE IT CLOSE IT CLOSE IT.";
    QTest::newRow("deadpan") << Personality::deadpan << none << "CEASE."
                             << "FOCUS PROTOCOL VIOLATED. CLOSE THE TAB.";
    QTest::newRow("unhinged") << Personality::unhinged << none << "I AM BEGGING YOU."
                              << "Close the tab. I will not ask a fourth time. (I will.)";
    QTest::newRow("grandpa") << Personality::grandpa << none << "PUT IT DOWN."
                             << "It don't love you back, kid.\nClose it.";
    QTest::newRow("drillSergeant") << Personality::drillSergeant << none << "DROP IT!"
                                   << "CLOSE. THE. TAB.\nTHAT'S AN ORDER.";
    QTest::newRow("duchess") << Personality::duchess << none << "HOW VULGAR."
                             << "Close that ghastly website\nthis instant.";
    QTest::newRow("paperclip") << Personality::paperclip << none << "NEED HELP?!"
                               << "It looks like you're procrastinating.\nWould you like help closing the tab?";
    QTest::newRow("caption in quotes") << Personality::grandpa << std::optional<QString>(QStringLiteral("Put it down."))
                                       << "PUT IT DOWN."
                                       << "“Put it down.”";
    // An optional that is set replaces the body even when it holds no words, leaving only the two
    // quotation marks. What counts is whether a line is present, not how long it is.
    QTest::newRow("empty caption") << Personality::deadpan << std::optional<QString>(QString()) << "CEASE."
                                   << "“”";
}

void TestInterventionCards::chaosTexts()
{
    QFETCH(Personality, personality);
    QFETCH(std::optional<QString>, spoken);
    QFETCH(QString, headline);
    QFETCH(QString, body);
    QCOMPARE(ChaosCard::headline(personality), headline);
    QCOMPARE(ChaosCard::body(personality, spoken), body);
}

// The rows fix how a desktop entry is read: the key must be plain Icon, it must stand in the
// [Desktop Entry] group, and blanks or carriage returns around the value are dropped. "
// /opt/ed/ed.png " thus comes out as "/opt/ed/ed.png". No such key gives an empty string.
void TestInterventionCards::desktopIconKey_data()
{
    // The file is passed as raw bytes. QtTest would turn a bare string literal into a QString,
    // which does not fit this column, so each row builds its QByteArray explicitly.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("icon");
    QTest::newRow("theme name") << QByteArray("[Desktop Entry]\nName=Editor\nIcon=accessories-text-editor\n")
                                << "accessories-text-editor";
    QTest::newRow("absolute path, spaces around")
        << QByteArray("[Desktop Entry]\nIcon = /opt/ed/ed.png \n") << "/opt/ed/ed.png";
    // Matching only the start of the line would pick up the German entry here, as it comes first.
    // The key has to be compared whole.
    QTest::newRow("translation is not the icon")
        << QByteArray("[Desktop Entry]\nIcon[de]=de-editor\nIcon=editor\n") << "editor";
    QTest::newRow("action group does not count")
        << QByteArray("[Desktop Entry]\nName=Ed\n[Desktop Action new]\nIcon=document-new\n") << "";
    // The icon of the action comes first in the file and must be skipped, so the reader has to
    // follow group headings rather than stop at the first Icon line.
    QTest::newRow("main group after an action")
        << QByteArray("[Desktop Action new]\nIcon=document-new\n[Desktop Entry]\nIcon=editor\n") << "editor";
    QTest::newRow("comment") << QByteArray("[Desktop Entry]\n# Icon=old\nIcon=new\n") << "new";
    QTest::newRow("none") << QByteArray("[Desktop Entry]\nName=Ed\n") << "";
    QTest::newRow("carriage returns") << QByteArray("[Desktop Entry]\r\nIcon=editor\r\n") << "editor";
}

void TestInterventionCards::desktopIconKey()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, icon);
    QCOMPARE(RestoreCard::desktopIconKey(file), icon);
}

void TestInterventionCards::caughtCardDrawsTheModel()
{
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    rig.settings->setPersonality(Personality::gremlin);
    // This sets today's count under the same name the relevance carries. It is the 4 that the
    // expected body texts below are built with.
    model.history().updateToday([](DayStats &day) { day.distractions[QStringLiteral("Reddit")].count = 4; });
    CaughtCard card(model);
    // The card has to be on screen for the checks that follow: in Qt a child's isVisible() is
    // false as long as its window is hidden.
    card.show();

    QCOMPARE(card.headlineLabel()->text(), QStringLiteral("REDDIT?!"));
    // The card keeps its width, however long or short its lines.
    QCOMPARE(card.QWidget::width(), 300);
    // The expected text is taken from Voice, not typed out, so this checks that the card hands
    // over the right personality, name, task and count. The extra parentheses keep the
    // preprocessor from splitting the braces at their commas.
    QCOMPARE(
        card.body()->text(), (Voice { Personality::gremlin, false }.caughtBody(QStringLiteral("Reddit"), cardsTask, 4)));
    QVERIFY(card.body()->isVisible());
    QCOMPARE(card.mainButton()->text(), QStringLiteral("BACK TO WORK"));
    QCOMPARE(
        card.links()->titles(), (QStringList { QStringLiteral("Actually relevant"), QStringLiteral("5 more min") }));
    // Nothing has been staged for these four yet: no spoken line, no memory line, no stake and no
    // allowed window. Three of them are switched on one by one below, the fourth in
    // caughtCardTellsWhenItIsAllowed().
    QVERIFY(!card.showsCaption());
    QVERIFY(!card.showsMemory());
    QVERIFY(!card.showsStake());
    QVERIFY(!card.showsAllowed());
    // QLabel's default format guesses whether a text is markup. Names and titles come from outside
    // the program, so both labels have to be set to plain text.
    QCOMPARE(card.body()->textFormat(), Qt::PlainText);
    QCOMPARE(card.headlineLabel()->textFormat(), Qt::PlainText);

    // The profane variant reaches the body through the voice.
    rig.settings->setPersonality(Personality::unhinged);
    rig.settings->setProfanity(true);
    QCOMPARE(
        card.body()->text(), (Voice { Personality::unhinged, true }.caughtBody(QStringLiteral("Reddit"), cardsTask, 4)));

    // Switching the personality rewrites the open card at once.
    rig.settings->setPersonality(Personality::deadpan);
    QCOMPARE(card.headlineLabel()->text(), QStringLiteral("REDDIT."));
    QCOMPARE(card.mainButton()->text(), QStringLiteral("RETURN TO TASK"));

    // The recorded line's caption takes the body's place entirely.
    model.setSpokenLine(QStringLiteral("Reddit again. Bold."));
    QVERIFY(card.showsCaption());
    QVERIFY(!card.body()->isVisible());
    QCOMPARE(card.caption()->text(), QStringLiteral("Reddit again. Bold."));
    QVERIFY(!card.caption()->centered());
    QCOMPARE(card.caption()->symbol(), QStringLiteral("speaker.wave.2.fill"));

    // The memory line is a place of its own: it appears while the caption is still up, and does
    // not compete with it for the body's place.
    model.setMemoryLine(QStringLiteral("Fourth time today."));
    QVERIFY(card.showsMemory());
    QCOMPARE(card.memory()->text(), QStringLiteral("Fourth time today."));

    rig.settings->setStoredStakes(true);
    rig.settings->setStakeForfeit(QStringLiteral("20 push-ups"));
    rig.settings->setStakeLimit(3);
    // The catches are written before the clock moves on, so whatever the one-second step makes the
    // card redraw already counts the 2.
    model.history().updateToday([](DayStats &day) { day.caught = 2; });
    model.setNow(model.now().addSecs(1));
    const std::optional<QString> stake = model.stakeLine();
    // Without this check a missing stake line would be dereferenced below; a failing QVERIFY
    // leaves the test at once.
    QVERIFY(stake);
    QVERIFY(card.showsStake());
    QCOMPARE(card.stake()->text(), *stake);
    // Every line is there in full: nothing wrapped out of sight.
    QTRY_VERIFY(everyLineInFull(&card));

    // Outside text is never read as markup.
    model.setSpokenLine(std::nullopt);
    model.setRelevance(Relevance::distracting(QStringLiteral("<b>Site</b>"), QStringLiteral("domain:site.test")));
    // The tags are put in capitals with the rest of the name and stay in the text as ordinary
    // characters. The full stop is deadpan's, the last personality set above.
    QCOMPARE(card.headlineLabel()->text(), QStringLiteral("<B>SITE</B>."));
    QCOMPARE(card.body()->textFormat(), Qt::PlainText);
}

// Built without stage(), so there is neither a session nor a context. The card then falls back to
// "this" for the name, "the thing" for the task and 1 for the count.
void TestInterventionCards::caughtCardWithoutSessionOrContext()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.settings->setPersonality(Personality::supportive);
    CaughtCard card(model);
    card.show();
    QCOMPARE(card.headlineLabel()->text(), QStringLiteral("THIS?"));
    QCOMPARE(card.body()->text(),
        (Voice { Personality::supportive, false }.caughtBody(QStringLiteral("this"), QStringLiteral("the thing"), 1)));

    // A session without a name is talked about as it is: with an empty task.
    model.startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
    // Proves that there is a session now. Having none and having one without a task give different
    // texts, so the comparisons below would mean nothing if starting it had failed.
    QVERIFY(model.session());
    QCOMPARE(CaughtCard::bodyTask(model), QString());
    QCOMPARE(card.body()->text(),
        (Voice { Personality::supportive, false }.caughtBody(QStringLiteral("this"), QString(), 1)));
}

void TestInterventionCards::caughtCardTellsWhenItIsAllowed()
{
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    CaughtCard card(model);
    card.show();
    QVERIFY(!card.showsAllowed());

    // The window starts at 12 × 60 + 30 = 750 minutes and ends at 780. At the staged 10:00, minute
    // 600, its start is still ahead, so the note can name 12:30.
    AllowedWindow lunch;
    lunch.id = QUuid::createUuid();
    lunch.target = redditKey;
    lunch.label = QStringLiteral("Reddit");
    lunch.start = 12 * 60 + 30;
    lunch.end = 13 * 60;
    // A copy of the lunch window with its own id, a target of "*" and hours from 480 to 540. It
    // began before 10:00, so it has nothing left to promise.
    AllowedWindow morning = lunch;
    morning.id = QUuid::createUuid();
    morning.target = QStringLiteral("*");
    morning.start = 8 * 60;
    morning.end = 9 * 60;
    // The passed window comes first in the list. The note must still name 12:30, so the choice
    // cannot simply be the first entry.
    rig.settings->setAllowedWindows({ morning, lunch });
    QVERIFY(!card.showsAllowed()); // the switch is off
    rig.settings->setStoredAllowedWindowsOn(true);
    QVERIFY(card.showsAllowed());
    QCOMPARE(card.allowed()->text(), QStringLiteral("It's allowed from 12:30. It can wait till then."));

    // Once the window's start has passed it is no promise any more.
    model.setNow(QDateTime(QDate(2026, 3, 9), QTime(12, 45)));
    // 12:45 is minute 765, past the start at 750 but before the end at 780. The note goes away
    // although the window itself is still open.
    QVERIFY(!card.showsAllowed());
}

// The text is 19 characters long and is added until there are 1000 or more: 53 times, 1007
// characters in all. That is far more than the body may show, so the cut is certain to be needed.
void TestInterventionCards::caughtCardKeepsALongTaskShort()
{
    QString longTask;
    while (longTask.size() < 1000)
        longTask += QStringLiteral("budget calculation ");
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    rig.settings->setPersonality(Personality::gremlin);
    CaughtCard card(model);
    // The height with the short task is the yardstick for all that follows, so it has to be taken
    // before the session is changed.
    const int shortHeight = card.sizeHint().height();
    // The session is copied, given the long task and set again as a whole. This relies on stage()
    // having started one, as the optional is dereferenced unchecked.
    FocusSession session = *model.session();
    session.task = longTask;
    model.setSession(session);
    // This is the uncut text, kept for the comparison with the accessible name at the end. Its
    // count comes from the model, so the test does not depend on how many incidents are on record.
    const QString body = Voice { Personality::gremlin, false }.caughtBody(
        QStringLiteral("Reddit"), longTask, model.incidentsForCurrent());

    // The panel takes the card's size: a few more lines at most, so the buttons stay on a small screen.
    const int line = QFontMetrics(card.body()->font()).lineSpacing();
    // The short body already fills at least one line, so a body cut to bodyLines lines can add no
    // more than bodyLines − 1 line spacings. The two pixels allow for rounding.
    const int limit = shortHeight + (CaughtCard::bodyLines - 1) * line + 2;
    // The hint has to be within the limit even before the card is shown, as a panel may size
    // itself from it first. The same limit is checked again below, once the layout has run.
    QVERIFY2(card.sizeHint().height() <= limit,
        qPrintable(QStringLiteral("%1 against %2").arg(card.sizeHint().height()).arg(shortHeight)));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Where the text is cut depends on the width the label gets from the layout, so the ellipsis
    // is waited for.
    QTRY_VERIFY(card.body()->text().endsWith(QStringLiteral("…")));
    // The cut body carries its own line breaks, one fewer than it has lines. Counting them proves
    // that all the permitted lines are used before the text is shortened.
    QCOMPARE(card.body()->text().count(QLatin1Char('\n')), CaughtCard::bodyLines - 1);
    QVERIFY(card.sizeHint().height() <= limit);
    QVERIFY(card.height() <= limit);
    // The links sit below the body, so they are the first thing an overlong text would push out of
    // the card.
    QVERIFY(card.links()->geometry().bottom() < card.height());
    // Screen readers still get all of it.
    QCOMPARE(card.body()->accessibleName(), body);
}

void TestInterventionCards::headlinesKeepToTheirLines()
{
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    CaughtCard caught(model);
    caught.show();
    ShrinkingHeadline *headline = caught.headlineLabel();
    // The short name staged at first must be drawn at this full size. It is the base for the
    // shrinking checks that follow.
    const qreal full = Fonts::headline(62).pointSizeF();
    QTRY_VERIFY(headline->width() > 0);
    QCOMPARE(headline->drawnPointSize(), full);

    // A long name stays on one line: it shrinks, to 45 % at the least, before it is cut.
    model.setRelevance(Relevance::distracting(
        QStringLiteral("Extraordinarily long distraction name of doom"), QStringLiteral("domain:doom.test")));
    // Shrinking follows the layout, so it is waited for. The next check sets the floor at 0.45 of
    // the full size; the 0.01 only absorbs floating-point error.
    QTRY_VERIFY(headline->drawnPointSize() < full);
    QVERIFY(headline->drawnPointSize() >= full * 0.45 - 0.01);
    // A laid-out line is a pixel or so taller than the font's line spacing: count whole lines.
    QVERIFY(headline->height() < 1.5 * QFontMetricsF(headline->font()).lineSpacing());

    // The firm card's shout takes two lines at most, whoever shouts it.
    for (Personality personality : Personalities::choices(true)) {
        // The personality is set before the card is built, and each round has a card of its own
        // that is gone when the round ends, so no earlier headline can affect the measurement.
        rig.settings->setPersonality(personality);
        StrongCard firm(model);
        firm.show();
        QTRY_VERIFY(firm.headline()->width() > 0);
        // Height divided by line spacing gives about 1 for one line, 2 for two and 3 for three.
        // The limit of 2.5 separates two from three without minding a few extra pixels.
        const qreal lines = firm.headline()->height() / QFontMetricsF(firm.headline()->font()).lineSpacing();
        QVERIFY2(lines < 2.5, qPrintable(firm.headline()->text()));
        // The firm card has its own limits: its headline starts from size 52 and may shrink to 0.6
        // of that, where the caught card may go down to 0.45.
        QVERIFY(firm.headline()->drawnPointSize() >= Fonts::headline(52).pointSizeF() * 0.6 - 0.01);
    }
}

// Streaks are in seconds. 134 is 2 × 60 + 14 and reads 02:14 with both parts padded; from 3600 on
// an hour is put in front unpadded, giving 1:00:00.
void TestInterventionCards::strongCardCountsTheStreak_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<int>("streak");
    QTest::addColumn<QString>("duration");
    QTest::newRow("under a minute") << Personality::supportive << 59 << "00:59";
    QTest::newRow("minutes") << Personality::drillSergeant << 134 << "02:14";
    QTest::newRow("an hour") << Personality::deadpan << 3600 << "1:00:00";
    QTest::newRow("nothing yet") << Personality::duchess << 0 << "00:00";
}

void TestInterventionCards::strongCardCountsTheStreak()
{
    QFETCH(Personality, personality);
    QFETCH(int, streak);
    QFETCH(QString, duration);
    ModelRig rig;
    stage(rig);
    rig.settings->setPersonality(personality);
    // Set before the card exists, so the first comparison covers what a new card draws by itself.
    // The step to streak + 1 below covers the update of an open one.
    rig.model->setDistractionStreak(streak);
    StrongCard card(*rig.model);
    card.show();
    const Voice voice { personality, false };
    // The duration comes from the table as finished text, which puts the card's time format to the
    // test. The later check uses StrongCard::bodyText() and only asks whether the card has
    // followed the model.
    QCOMPARE(card.body()->text(), voice.strongBody(duration));
    QCOMPARE(card.headline()->text(), voice.strongHeadline());
    QVERIFY(card.eyes()->mood() == Mood::glare);
    QVERIFY(card.findChildren<Wordmark *>().isEmpty());
    QCOMPARE(card.width(), 340);

    // The streak goes on while the card is up.
    rig.model->setDistractionStreak(streak + 1);
    QCOMPARE(card.body()->text(), StrongCard::bodyText(voice, streak + 1));
}

// The firm card treats a spoken line differently from the caught card: its caption is centred and
// joins the body, where the caught card's is not centred and hides it.
void TestInterventionCards::strongCardShowsTheCaptionCentred()
{
    ModelRig rig;
    stage(rig);
    StrongCard card(*rig.model);
    card.show();
    QVERIFY(!card.showsCaption());
    rig.model->setSpokenLine(QStringLiteral("Explain yourself."));
    QVERIFY(card.showsCaption());
    QVERIFY(card.caption()->centered());
    QCOMPARE(card.caption()->text(), QStringLiteral("Explain yourself."));
    // The body stays under the headline; the caption comes in addition.
    QVERIFY(card.body()->isVisible());
}

void TestInterventionCards::restoreCardShowsThePlace()
{
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    rig.settings->setPersonality(Personality::grandpa);
    RestoreCard card(model);
    // The card is given its preferred size before it is shown, so its lines are laid out at a real
    // width when the texts are read.
    card.resize(card.sizeHint());
    card.show();
    QCOMPARE(card.questionLabel()->text(), QStringLiteral("Want me to walk you back, kid?"));
    // The qualified call asks for the widget's actual width, whatever the card's own class may
    // call width.
    QCOMPARE(card.QWidget::width(), 300);
    QVERIFY(card.eyes()->mood() == Mood::happy);
    QVERIFY(card.wordmark());
    QVERIFY(card.showsPlace());
    QCOMPARE(card.name()->text(), QStringLiteral("Text Editor"));
    QVERIFY(card.windowTitle()->isVisible());
    // fullText() is the line before any cut and text() what is left after it. Comparing fullText()
    // keeps this check independent of the font's width.
    QCOMPARE(card.windowTitle()->fullText(), QStringLiteral("budget.py — ledger"));
    QVERIFY(card.document()->isVisible());
    QCOMPARE(card.document()->fullText(), QStringLiteral("budget.py"));
    QVERIFY(!card.showsIcon()); // no application location

    // A browser tab is named after its site, not the browser; a long title is cut to one line.
    RestorePoint tab;
    // A fresh snapshot rather than a changed copy: it has no document path, so the document line
    // from the first point must disappear again.
    tab.snapshot.appName = QStringLiteral("Firefox");
    tab.snapshot.domain = QStringLiteral("github.com");
    tab.snapshot.windowTitle = QStringLiteral("Pull request #412: fix rounding in the monthly budget totals and the "
                                              "yearly summary, with tests for every currency we support");
    model.setRestorePoint(tab);
    // The title is cut to the width it is given, so the layout has to come first.
    QTRY_VERIFY(card.windowTitle()->width() > 0);
    QCOMPARE(card.name()->text(), RestoreCard::placeName(tab.snapshot));
    QVERIFY(card.name()->text() != QStringLiteral("Firefox"));
    QVERIFY(card.windowTitle()->text().endsWith(QStringLiteral("…")));
    // Checks that the ellipsis replaced part of the title and was not merely added to the end of
    // it.
    QVERIFY(card.windowTitle()->text().size() < tab.snapshot.windowTitle->size());
    QVERIFY(!card.document()->isVisible());

    // Without a point the card still asks, without the box.
    model.setRestorePoint(std::nullopt);
    // Losing the point hides only the place. Both buttons must stay, or the card could not be
    // answered.
    QVERIFY(!card.showsPlace());
    QVERIFY(card.backButton()->isVisible());
    QVERIFY(card.fineButton()->isVisible());
}

void TestInterventionCards::restoreCardIcons()
{
    // Holds all the pictures and entries and deletes them at the end of the test, so it must live
    // as long as icons are still being read from it.
    QTemporaryDir folder;
    // An entry naming its icon by path: that picture is shown.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString picture = folder.filePath(QStringLiteral("editor.png"));
    QVERIFY(red.save(picture));
    const QString byPath = folder.filePath(QStringLiteral("byPath.desktop"));
    {
        // The inner block closes the file, which writes its buffered content to disk before an
        // icon is looked up through it.
        QFile file(byPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Editor\nIcon=" + picture.toUtf8() + "\n");
    }
    // An entry naming a theme icon, found in the icon theme.
    const QString themeFolder = folder.filePath(QStringLiteral("icons/zytest/16x16/apps"));
    QVERIFY(QDir().mkpath(themeFolder));
    {
        // An icon theme is found through this index: the folder bears the theme's name, and only
        // the directories listed inside are searched. A picture under 16x16/apps would not be seen
        // without that line.
        QFile index(folder.filePath(QStringLiteral("icons/zytest/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=zytest\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
    }
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    // The file name without its ending is the icon's name. It has to match the Icon line in
    // byName.desktop below.
    QVERIFY(blue.save(themeFolder + QStringLiteral("/zy-test-editor.png")));
    // These folders are static state shared by the whole process, so they have to be set before
    // the first lookup by name and are put back at the end.
    AppIcon::setThemeFolders(QStringLiteral("zytest"), { folder.filePath(QStringLiteral("icons")) }, {});
    // Which icon is shown, not when: a turn may wait as long as a file may take.
    AppIcon::setDecoding(QString(), 0, 10000);
    const QString byName = folder.filePath(QStringLiteral("byName.desktop"));
    {
        QFile file(byName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Editor\nIcon=zy-test-editor\n");
    }

    // Red can only come from the file given by path and blue only from the theme, so the colour
    // tells which way the icon was found.
    QCOMPARE(middleOf(RestoreCard::appIcon(byPath).pixmap(16, 16)), QColor(Qt::red));
    QCOMPARE(middleOf(RestoreCard::appIcon(byName).pixmap(16, 16)), QColor(Qt::blue));
    // A missing entry, an entry without an icon and a bare program all get the neutral icon.
    QVERIFY(!RestoreCard::appIcon(folder.filePath(QStringLiteral("gone.desktop"))).isNull());
    QVERIFY(!RestoreCard::appIcon(QStringLiteral("/usr/bin/some-editor")).isNull());

    ModelRig rig;
    stage(rig);
    // Only the application path is added to a copy of the staged point, so the icon is the one
    // thing that differs from the card in restoreCardShowsThePlace().
    RestorePoint point = *rig.model->restorePoint();
    point.appPath = byPath;
    rig.model->setRestorePoint(point);
    RestoreCard card(*rig.model);
    card.show();
    QVERIFY(card.showsIcon());
    QCOMPARE(card.icon()->size(), QSize(38, 38));
    // The 16×16 picture is enlarged for the 38×38 label. Scaling a single colour leaves the middle
    // as it was.
    QCOMPARE(middleOf(card.icon()->pixmap()), QColor(Qt::red));

    // A path that leads nowhere still shows a picture, the neutral one. Only a point with no path
    // at all leaves the icon out.
    point.appPath = folder.filePath(QStringLiteral("gone.desktop"));
    rig.model->setRestorePoint(point);
    QVERIFY(card.showsIcon());
    QVERIFY(!card.icon()->pixmap().isNull());

    // Tests that run later in this process would otherwise go on looking in a folder that is
    // deleted when this one returns.
    AppIcon::setThemeFolders(QString(), {}, {});
    AppIcon::setDecoding(QString(), 0);
}

void TestInterventionCards::chaosCardCaptionReplacesTheBody()
{
    ModelRig rig;
    stage(rig);
    rig.settings->setPersonality(Personality::duchess);
    ChaosCard card(*rig.model);
    card.show();
    QCOMPARE(card.width(), 480);
    QCOMPARE(card.findChildren<Eyes *>().size(), 0);
    // markHeight() gives a qreal, and QCOMPARE wants the same type on both sides, hence 150.0 and
    // not 150.
    QCOMPARE(card.wordmark()->markHeight(), 150.0);
    QCOMPARE(card.headlineLabel()->text(), QStringLiteral("HOW VULGAR."));
    QCOMPARE(card.bodyLabel()->text(), QStringLiteral("Close that ghastly website\nthis instant."));
    rig.model->setSpokenLine(QStringLiteral("Unhand that website."));
    QCOMPARE(card.bodyLabel()->text(), QStringLiteral("“Unhand that website.”"));
    // A new personality changes the headline, but the body belongs to the spoken line and must
    // stay as it is.
    rig.settings->setPersonality(Personality::gremlin);
    QCOMPARE(card.headlineLabel()->text(), QStringLiteral("ZY ZY ZY ZU!"));
    QCOMPARE(card.bodyLabel()->text(), QStringLiteral("“Unhand that website.”"));
}

void TestInterventionCards::linksWearTheButtonsRing_data()
{
    QTest::addColumn<InterventionKind>("kind");
    QTest::addColumn<QString>("link");
    QTest::newRow("caught: relevant") << InterventionKind::caught << "Actually relevant";
    QTest::newRow("caught: 5 more") << InterventionKind::caught << "5 more min";
    QTest::newRow("firm: 5 more") << InterventionKind::strong << "5 more minutes";
    QTest::newRow("restore: fine") << InterventionKind::restore << "No, I'm fine";
    QTest::newRow("chaos: relevant") << InterventionKind::chaos << "It's actually relevant";
}

// A card's text link reached by the keyboard is ringed as the card's buttons are: the dotted
// line runs up both its sides and along its top, clear of its words, not only under them.
void TestInterventionCards::linksWearTheButtonsRing()
{
    QFETCH(InterventionKind, kind);
    QFETCH(QString, link);
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    InterventionRoot root(model);
    model.present(kind);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // Asks for a LinkButton by type, so the test fails if a title in the table is carried by
    // another kind of button.
    auto *button = buttonNamed<LinkButton>(root.card(), link);
    QVERIFY2(button, qPrintable(link));
    // The picture without the ring has to be taken before the button gets the focus, as it is what
    // the second one is compared with.
    const QImage plain = button->grab().toImage();
    // A widget has the keyboard focus only while its window is active, so activation is requested
    // and waited for before setFocus().
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    const QImage ringed = button->grab().toImage();
    // The loops below compare pixel by pixel and use the same coordinates in both pictures, so the
    // two must be of equal size.
    QCOMPARE(ringed.size(), plain.size());
    // Where the two pictures differ: the ring, and nothing of the words.
    QRect changed;
    // Grows a rectangle round the pixels that differ. An empty QRect joined with a 1×1 one becomes
    // that one, so no first case is needed, and the result stays empty if nothing changed.
    for (int y = 0; y < ringed.height(); ++y) {
        for (int x = 0; x < ringed.width(); ++x) {
            if (ringed.pixel(x, y) != plain.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    const qreal ratio = ringed.devicePixelRatio();
    // The pictures are in device pixels while ringRoom is in logical ones. The product is rounded
    // down and one pixel taken off for soft edges: a ringRoom of 4 at a ratio of 2 would give 7.
    const int room = int(std::floor(LinkButton::ringRoom * ratio)) - 1;
    QVERIFY2(!changed.isEmpty(), "no ring");
    // The ring must begin within the room at the left and the top and reach into the room at the
    // right. The bottom is only reported, not checked.
    QVERIFY2(changed.left() < room && changed.right() >= ringed.width() - room && changed.top() < room,
        qPrintable(QStringLiteral("the ring spans %1,%2 to %3,%4 of %5×%6")
                       .arg(changed.left())
                       .arg(changed.top())
                       .arg(changed.right())
                       .arg(changed.bottom())
                       .arg(ringed.width())
                       .arg(ringed.height())));
    // Its sides run clear of the words: the label's pixels lie within the room left for it.
    QRect words;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            // A pixel counts as part of the words if it is not transparent and differs from the
            // top left corner, which stands for the background.
            if (qAlpha(plain.pixel(x, y)) > 0 && plain.pixel(x, y) != plain.pixel(0, 0))
                words |= QRect(x, y, 1, 1);
        }
    }
    // The words must begin at or after the left room and end before the right one. If nothing was
    // drawn the rectangle is empty with its left at 0, which fails too as long as the room is
    // above 0.
    QVERIFY2(words.left() >= room && words.right() < ringed.width() - room,
        qPrintable(
            QStringLiteral("the words span %1 to %2 of %3").arg(words.left()).arg(words.right()).arg(plain.width())));
}

// The outcome names the branch of the test that checks the result, so different buttons can share
// one: "BACK TO WORK", "TAKE ME BACK" and "Return to Focus" must all leave the model in the same
// state. stage() sets no personality, so the titles are those of the rig's default.
void TestInterventionCards::buttonsReachTheModel_data()
{
    QTest::addColumn<InterventionKind>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("caught: back to work") << InterventionKind::caught << "BACK TO WORK"
                                          << "backToWork";
    QTest::newRow("caught: relevant") << InterventionKind::caught << "Actually relevant"
                                      << "relevant";
    QTest::newRow("caught: 5 more") << InterventionKind::caught << "5 more min"
                                    << "fiveMore";
    QTest::newRow("firm: confession") << InterventionKind::strong << "I GOT DISTRACTED"
                                      << "restore";
    QTest::newRow("firm: relevant") << InterventionKind::strong << "It's actually relevant"
                                    << "relevant";
    QTest::newRow("firm: 5 more") << InterventionKind::strong << "5 more minutes"
                                  << "fiveMore";
    QTest::newRow("restore: take me back") << InterventionKind::restore << "TAKE ME BACK"
                                           << "backToWork";
    QTest::newRow("restore: fine") << InterventionKind::restore << "No, I'm fine"
                                   << "fine";
    QTest::newRow("chaos: return") << InterventionKind::chaos << "Return to Focus"
                                   << "backToWork";
    QTest::newRow("chaos: relevant") << InterventionKind::chaos << "It's actually relevant"
                                     << "relevant";
}

void TestInterventionCards::buttonsReachTheModel()
{
    QFETCH(InterventionKind, kind);
    QFETCH(QString, button);
    QFETCH(QString, outcome);
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    InterventionRoot root(model);
    model.present(kind);
    root.show();
    QVERIFY(root.kind() == kind);
    // present() has already left calls behind. Clearing them here means that what is recorded
    // afterwards comes from the click.
    rig.panels.calls.clear();
    // Kept for the "fine" branch, which expects this number unchanged after the click.
    const int refreshes = rig.statusItem.refreshes;

    QAbstractButton *pressed = anyButton(root.card(), button);
    QVERIFY2(pressed, qPrintable(button));
    QTest::mouseClick(pressed, Qt::LeftButton);

    const QDateTime now = rig.clock.now();
    const DayStats today = model.history().today();
    // The confession leads on to the restore card instead of closing anything, so this branch
    // returns before the checks that expect a closed card.
    if (outcome == QLatin1String("restore")) {
        QVERIFY(model.intervention() == InterventionKind::restore);
        QVERIFY(model.shownIntervention() == InterventionKind::restore);
        QCOMPARE(rig.panels.calls, QStringList { QStringLiteral("showIntervention") });
        QTRY_VERIFY(root.kind() == InterventionKind::restore);
        QVERIFY(qobject_cast<RestoreCard *>(root.card()));
        return;
    }
    // Every other answer takes the card down.
    QVERIFY(!model.intervention());
    QVERIFY(rig.panels.calls.contains(QStringLiteral("hideIntervention")));
    // The kind on show outlives the answer: intervention() is empty while shownIntervention()
    // still names the card, so that the panel can go on drawing it while it fades.
    QVERIFY(model.shownIntervention() == kind);
    // The key is on the session's list only if the user called the site relevant. Going back to
    // work also makes the relevance good, so the list is what tells the two answers apart.
    const bool allowed = model.session()->allowed.contains(redditKey);
    if (outcome == QLatin1String("backToWork")) {
        QCOMPARE(model.relevance(), Relevance::relevant());
        QVERIFY(!allowed);
        QVERIFY(!model.detector().snoozeUntil());
    } else if (outcome == QLatin1String("relevant")) {
        QCOMPARE(model.relevance(), Relevance::relevant());
        QVERIFY(allowed);
    } else if (outcome == QLatin1String("fiveMore")) {
        // Five minutes are 300 seconds, counted from the rig's clock and not from the time given
        // to setNow(). The pause is booked once as justChecking, and the site still counts as a
        // distraction.
        QCOMPARE(model.detector().snoozeUntil(), std::optional<QDateTime>(now.addSecs(300)));
        QCOMPARE(today.justChecking, qint64(1));
        QVERIFY(model.relevance().isDistracting());
    } else if (outcome == QLatin1String("fine")) {
        // A minute's grace, nothing booked, the sound and the status item left alone.
        QCOMPARE(model.detector().snoozeUntil(), std::optional<QDateTime>(now.addSecs(60)));
        QCOMPARE(today.justChecking, qint64(0));
        QVERIFY(model.driftLevel() == model.detector().level());
        QVERIFY(model.relevance().isDistracting());
        QCOMPARE(rig.statusItem.refreshes, refreshes);
    } else {
        // Catches a misspelt outcome in the table, which would otherwise pass with only the shared
        // checks done.
        QFAIL("unknown outcome");
    }
}

void TestInterventionCards::rootFollowsTheShownCard()
{
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    InterventionRoot root(model);
    root.show();
    // Before anything has been presented the root already holds a card, the caught one, so card()
    // can be used from the start.
    QVERIFY(qobject_cast<CaughtCard *>(root.card()));

    model.present(InterventionKind::strong);
    QVERIFY(qobject_cast<StrongCard *>(root.card()));
    QVERIFY(root.card()->isVisible());
    // The new card is there at once, but the root takes its size with the next layout, so the size
    // is waited for.
    QTRY_COMPARE(root.size(), root.card()->size());

    model.present(InterventionKind::chaos);
    QVERIFY(qobject_cast<ChaosCard *>(root.card()));
    QTRY_COMPARE(root.width(), 480);

    model.present(InterventionKind::restore);
    QVERIFY(qobject_cast<RestoreCard *>(root.card()));
    QTRY_COMPARE(root.width(), 300);
    // The cards it drew before go away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looks at direct children only, as the widgets inside the card would be counted otherwise.
    // The deferred deletions have just been carried out by hand, so nothing but the current card
    // may be left.
    QCOMPARE(root.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TestInterventionCards::rootKeepsTheAnsweredCard()
{
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    InterventionRoot root(model);
    model.present(InterventionKind::strong);
    root.show();
    // A QPointer turns null when its widget is destroyed. If the root threw the card away, the
    // checks below would fail instead of using a dead pointer.
    QPointer<QWidget> firm = root.card();
    QVERIFY(qobject_cast<StrongCard *>(firm));

    // Closed, the panel fades out still drawing the same card, following the model.
    model.closeIntervention();
    QVERIFY(!model.intervention());
    QCOMPARE(root.card(), firm.data());
    model.setDistractionStreak(61);
    // The cast needs no check of its own because the type was proved above and the root still
    // holds the same card. 61 seconds is a new value, so the text can only match if the closed
    // card still listens to the model.
    QCOMPARE(static_cast<StrongCard *>(firm.data())->body()->text(),
        StrongCard::bodyText(Voice { model.activePersonality(), false }, 61));

    // "BACK TO WORK" leaves the Caught card drawn, never another.
    model.present(InterventionKind::caught);
    QVERIFY(qobject_cast<CaughtCard *>(root.card()));
    QPointer<QWidget> caught = root.card();
    QTest::mouseClick(anyButton(caught, QStringLiteral("BACK TO WORK")), Qt::LeftButton);
    QVERIFY(!model.intervention());
    // Gives anything queued by the click the chance to run first. A card swapped with a delay
    // would otherwise escape the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(root.card(), caught.data());
    QVERIFY(caught);
}

void TestInterventionCards::panelFitsTheCard()
{
    ModelRig rig;
    stage(rig);
    AppModel &model = *rig.model;
    auto *root = new InterventionRoot(model);
    // The panel is declared after the rig, so it is taken down while the model its card draws from
    // still exists.
    FloatingPanel panel(root, FloatingPanel::Placement::topRight(), false);
    panel.setReduceMotion(true);
    model.present(InterventionKind::caught);
    panel.present(false);
    QTRY_COMPARE(panel.width(), 300);
    // Every line of the card is inside the panel: its height is what the card needs at its width.
    QTRY_COMPARE(panel.height(), root->card()->heightForWidth(300));

    // A caption makes the card taller, and the panel follows.
    const int before = panel.height();
    model.setSpokenLine(QStringLiteral("Reddit. Again. You promised me, and yourself, and the budget."));
    // The growth is waited for first. Panel and card could still agree on the old height, and the
    // exact comparison alone would then pass before the caption had any effect.
    QTRY_VERIFY(panel.height() > before);
    QTRY_COMPARE(panel.height(), root->card()->heightForWidth(300));
    QVERIFY(everyLineInFull(root->card()));
    // A line long enough for three lines of caption is drawn whole.
    model.setSpokenLine(QStringLiteral("Still scrolling? Congrats, you're officially the reason your goals are dead."));
    QTRY_COMPARE(panel.height(), root->card()->heightForWidth(300));
    // Searched from the current card, not from the root, so a caption belonging to a card on its
    // way out cannot be found by mistake.
    const auto *caption = root->card()->findChild<SpokenCaption *>();
    QVERIFY(caption);
    QTRY_COMPARE(caption->height(), caption->heightForWidth(caption->width()));

    // Changing the kind has to change the panel in both directions: the width goes from 300 to 480
    // and the height is worked out anew for that width.
    model.present(InterventionKind::chaos);
    QTRY_COMPARE(panel.width(), 480);
    QTRY_COMPARE(panel.height(), root->card()->heightForWidth(480));
}

void TestInterventionCards::hintBubble()
{
    ModelRig rig;
    AppModel &model = rig.build();
    HintBubble bubble(model);
    bubble.show();
    QCOMPARE(bubble.height(), 44);
    QCOMPARE(bubble.note()->text(), QStringLiteral("hmm."));
    QCOMPARE(bubble.note()->fontSize(), 15.0);
    QVERIFY(bubble.eyes()->mood() == Mood::suspicious);
    QCOMPARE(bubble.eyes()->size(), QSize(34, 23));
    QVERIFY(!bubble.eyes()->blink());
    // Its width is the eyes, the gap and the word, with the side margins: the same for everyone.
    const int width = 14 + 34 + 8 + bubble.note()->sizeHint().width() + 14;
    // The fixed parts come to 14 + 34 + 8 + 14 = 70, so a word 40 pixels wide makes a bubble of
    // 110. The word's width is measured, as it depends on the fonts installed.
    QCOMPARE(bubble.width(), width);
    rig.settings->setPersonality(Personality::drillSergeant);
    HintBubble other(model);
    // Built under another personality, the second bubble must want the same size. Only the hint is
    // compared, so it need not be shown.
    QCOMPARE(other.sizeHint(), bubble.sizeHint());
    // Light whatever the desktop's scheme.
    QCOMPARE(bubble.palette().color(QPalette::WindowText), Palette::ink());
}

void TestInterventionCards::spokenCaption()
{
    SpokenCaption caption(QStringLiteral("Back to it."), false, QStringLiteral("speaker.wave.2.fill"));
    // text() holds the bare words and quoted() adds the marks. The accessible name uses the bare
    // words too, so a screen reader is not given the quotation marks.
    QCOMPARE(SpokenCaption::quoted(caption.text()), QStringLiteral("“Back to it.”"));
    QCOMPARE(caption.accessibleName(), QStringLiteral("ZU! says: Back to it."));

    // Empty words still make a strip with the symbol and the two quotation marks.
    SpokenCaption empty(QString(), false, QStringLiteral("speaker.wave.2.fill"));
    QCOMPARE(SpokenCaption::quoted(empty.text()), QStringLiteral("“”"));
    // The two eights are the margins above and below the text, so the strip keeps some height even
    // with no words in it.
    QVERIFY(empty.heightForWidth(264) >= 8 + 3 + 8);
    QVERIFY(empty.textRect(264).width() > 0);

    // Long words wrap and the strip grows: nothing is cut.
    const QString longText = QString(QStringLiteral("This is the line that goes on and on. ")).repeated(6).trimmed();
    SpokenCaption wrapped(longText, false, QStringLiteral("speaker.wave.2.fill"));
    const int oneLine = caption.heightForWidth(264);
    const int tall = wrapped.heightForWidth(264);
    // Taking off 16, both margins, leaves the height of one line of text. The long text must come
    // out above twice that: if one line were 20 pixels, above 40.
    QVERIFY(tall > 2 * (oneLine - 16));
    const QRectF box = wrapped.textRect(264);
    const QFontMetricsF metrics(wrapped.font());
    // Measures the same words at the same width with practically no limit on height, which gives
    // the space the wrapped text really needs.
    const QRectF needed = metrics.boundingRect(
        QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap | Qt::AlignLeft, SpokenCaption::quoted(longText));
    QVERIFY(box.height() >= needed.height());
    QVERIFY(tall >= box.bottom() + 8);
    // Drawn into its box, each line keeps to the box: none wraps again and falls off the end.
    for (const QString &line :
        { QStringLiteral("Still scrolling? Congrats, you're officially the reason your goals are dead."), longText,
            QStringLiteral("Back to it.") }) {
        SpokenCaption drawn(line, false, QStringLiteral("speaker.wave.2.fill"));
        // Where lines break changes with the width, so 31 widths from 200 to 320 are tried for
        // each text. A rounding error may show at just one of them.
        for (int width = 200; width <= 320; width += 4) {
            const QRectF room = drawn.textRect(width);
            QImage image(width, drawn.heightForWidth(width), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            // A painter on an image starts with the default font. Without the strip's own font the
            // text would break at other places than in the widget.
            painter.setFont(drawn.font());
            QRectF used;
            painter.drawText(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, SpokenCaption::quoted(line), &used);
            // The picture itself is not looked at: drawText() reports the rectangle it used, and
            // that must fit the room. Half a pixel is allowed for fractions in the font's
            // measures.
            QVERIFY2(used.height() <= room.height() + 0.5, qPrintable(QStringLiteral("%1 at %2").arg(line).arg(width)));
        }
    }

    wrapped.setText(QStringLiteral("Short."));
    QCOMPARE(wrapped.accessibleName(), QStringLiteral("ZU! says: Short."));
    // After the long text the strip must shrink back to what a new one needs. The new one has no
    // symbol, so the height of a single line may not depend on it.
    QCOMPARE(wrapped.heightForWidth(264), SpokenCaption(QStringLiteral("Short."), false, {}).heightForWidth(264));
}

void TestInterventionCards::spokenCaptionAlignment()
{
    const QString text = QStringLiteral("Right. Back to it.");
    SpokenCaption leading(text, false, QStringLiteral("speaker.wave.2.fill"));
    SpokenCaption centred(text, true, QStringLiteral("speaker.wave.2.fill"));
    const int width = 300;
    // Leading: the symbol at the margin, the text after it.
    QCOMPARE(leading.symbolRect(width).left(), 10.0);
    // The text begins 7 pixels after the symbol: if the symbol ended at 24, the text would start
    // at 31. The rectangles hold fractions, so right() is the true edge and not one pixel short as
    // with QRect.
    QCOMPARE(leading.textRect(width).left(), leading.symbolRect(width).right() + 7);
    // Centred: the symbol and text together sit in the middle of the strip.
    const qreal left = centred.symbolRect(width).left();
    // This is the space left over after the text. Centred, it must equal the space before the
    // symbol to within a pixel; at a width of 300, 60 in front would put the end of the text at
    // 240.
    const qreal right = width - centred.textRect(width).right();
    // Without this a text filling the whole strip would also have equal sides. Being further in
    // than the leading margin of 10 shows that the pair really moved.
    QVERIFY(left > 10);
    QVERIFY(qAbs(left - right) <= 1);
    // The strip fills the width it is given.
    QWidget holder;
    auto *stack = new QVBoxLayout(&holder);
    // With the layout's margins gone, the strip's width can be compared directly with the
    // holder's.
    stack->setContentsMargins(0, 0, 0, 0);
    auto *inside = new SpokenCaption(text, true, QStringLiteral("speaker.wave.2.fill"));
    stack->addWidget(inside);
    holder.resize(width, 100);
    // Showing the holder runs the layout, so the width can be read straight away. The holder owns
    // the layout and the strip and deletes both when the test ends.
    holder.show();
    QCOMPARE(inside->width(), width);
}

// Starts a QApplication, which the widgets need, and runs the slots. The class is declared in a
// source file, so its generated meta-object code has to be included below, after the declaration.
QTEST_MAIN(TestInterventionCards)
#include "TestInterventionCards.moc"
