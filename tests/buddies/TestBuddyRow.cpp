/*
 * Checks the row of a buddy and the row of a nearby room. The widget tests build a Rig from the
 * fixtures, create a row on its app and then drive it from outside: they change the room or its
 * trust store, move the rig's clock or click a button. What the row shows is read back through its
 * accessors. A row follows the room, the store and the clock on its own, while new data about its
 * buddy is handed over with setBuddy. The text of the summary line is tested without any widget.
 */
#include "buddies/views/BuddyRow.h"
#include "buddies/views/NearbyRow.h"

#include "BuddyFixtures.h"
#include "buddies/BuddyTrustStore.h"
#include "companion/views/CostumeOverlay.h"
#include "companion/views/CostumeRenderer.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/SoftButton.h"
#include "MetaTypes.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

using namespace BuddyFixtures;

// Qt Test runs the private slots in the order they are declared. A slot named with the suffix
// _data fills the table for the slot of the same name without it, which then runs once for each
// table row.
class TestBuddyRow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the fonts are there before any row measures its text.
    void initTestCase() { Fonts::load(); }

    void summary_data();
    void summary();
    void quietMemberTurnsTiredAndFaded();
    void hostTagAndCostume();
    void costumeKeepsToItsRow_data();
    void costumeKeepsToItsRow();
    void pokeButtonFollowsTheRoom();
    void peerNamesStayPlainText();
    void nearbyRowFollowsTheTrustStore();
    void nearbyRowTellsOfALookAlike();
};

void TestBuddyRow::summary_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("mood");
    QTest::addColumn<std::optional<int>>("minutes");
    QTest::addColumn<int>("caught");
    QTest::addColumn<std::optional<QString>>("task");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("line");

    const std::optional<int> none;
    const std::optional<QString> noTask;
    // With every part present the order is fixed: mood, minutes, catches, task, joined by a middle
    // dot.
    QTest::newRow("focus, everything") << "focus" << "glare" << std::optional<int>(12) << 3
                                       << std::optional<QString>(QStringLiteral("Write report")) << false
                                       << QStringLiteral("Caught wandering \u00B7 12 min left \u00B7 caught 3\u00D7 \u00B7 Write report");
    // The annoyed mood reads the same as glare. A count of 0 and absent minutes leave no part
    // behind, not even a separator.
    QTest::newRow("focus, annoyed") << "focus" << "annoyed" << none << 0 << noTask << false << "Caught wandering";
    QTest::newRow("focus, suspicious") << "focus" << "suspicious" << none << 0 << noTask << false
                                       << QStringLiteral("Wandering\u2026");
    QTest::newRow("focus, bare") << "focus" << "focused" << none << 0 << noTask << false << "Focusing";
    // A mood the row does not know falls back to the plain "Focusing" and is never shown as
    // written.
    QTest::newRow("focus, unknown mood") << "focus" << "??" << none << 0 << noTask << false << "Focusing";
    // Zero minutes is a value and is shown; only an absent optional drops the part.
    QTest::newRow("focus, 0 min still shown") << "focus" << "happy" << std::optional<int>(0) << 0 << noTask << false
                                              << QStringLiteral("Focusing \u00B7 0 min left");
    QTest::newRow("focus, catches no minutes") << "focus" << "happy" << none << 12 << noTask << false
                                               << QStringLiteral("Focusing \u00B7 caught 12\u00D7");
    // The summary leaves markup as it stands and escapes nothing, so the label that shows it has
    // to be plain text. peerNamesStayPlainText checks that of the labels.
    QTest::newRow("focus, task as written") << "focus" << "happy" << none << 0
                                            << std::optional<QString>(QStringLiteral("<b>fix</b> · & more")) << false
                                            << QStringLiteral("Focusing \u00B7 <b>fix</b> · & more");
    // A break shows its minutes without "left" and drops the 2 catches and the task, though both
    // are given.
    QTest::newRow("rest, only two parts") << "rest" << "happy" << std::optional<int>(5) << 2
                                          << std::optional<QString>(QStringLiteral("Task")) << false
                                          << QStringLiteral("On a break \u00B7 5 min");
    QTest::newRow("rest, no minutes") << "rest" << "happy" << none << 0 << noTask << false << "On a break";
    // A finished session ignores the mood, minutes, catches and task it still carries.
    QTest::newRow("complete alone") << "complete" << "glare" << std::optional<int>(3) << 4
                                    << std::optional<QString>(QStringLiteral("Task")) << false << "Just finished";
    QTest::newRow("idle") << "idle" << "idle" << none << 0 << noTask << false << "Not focusing";
    // Phases are matched with their case: "Focus" is not "focus" and is treated like any unknown
    // phase.
    QTest::newRow("unknown phase") << "Focus" << "happy" << std::optional<int>(3) << 0 << noTask << false
                                   << "Not focusing";
    // Quiet is decided before phase and mood, so none of the 12 minutes or 3 catches reaches the
    // line.
    QTest::newRow("quiet wins") << "focus" << "glare" << std::optional<int>(12) << 3 << noTask << true
                                << QStringLiteral("Gone quiet\u2026");
}

void TestBuddyRow::summary()
{
    QFETCH(QString, phase);
    QFETCH(QString, mood);
    QFETCH(std::optional<int>, minutes);
    QFETCH(int, caught);
    QFETCH(std::optional<QString>, task);
    QFETCH(bool, quiet);
    QFETCH(QString, line);
    // The summary is a static function of the status and the quiet flag, so no Rig, clock or
    // widget is needed here.
    BuddyStatus s = status(QStringLiteral("a"), QStringLiteral("Ana"), mood, phase);
    s.minutesLeft = minutes;
    s.catches = caught;
    s.task = task;
    QCOMPARE(BuddyRow::summary(s, quiet), line);
}

void TestBuddyRow::quietMemberTurnsTiredAndFaded()
{
    Rig rig;
    // The rig has to be in a room, or the poke button checked further down would be disabled for
    // want of one.
    rig.room().setRole(BuddyRole::hosting());
    const Buddy ana = member(QStringLiteral("a"), QStringLiteral("Ana"), rig.now(), QStringLiteral("happy"));
    rig.room().setBuddies({ ana });
    BuddyRow row(rig.app(), ana);
    row.resize(300, 48);
    row.show();

    // Exactly 25 s of silence still counts as present: own mood, full opacity, normal line.
    rig.advanceMs(25000);
    QVERIFY(row.eyes()->mood() == Mood::happy);
    QCOMPARE(row.eyesOpacity(), 1.0);
    QCOMPARE(row.summaryText(), QStringLiteral("Focusing"));

    // At 25.5 s the member is quiet. Nothing but the clock has moved since the last check, so the
    // row must notice this without a call to setBuddy.
    rig.advanceMs(500);
    QVERIFY(row.eyes()->mood() == Mood::tired);
    QCOMPARE(row.eyesOpacity(), 0.45);
    QCOMPARE(row.summaryText(), QStringLiteral("Gone quiet\u2026"));
    // Quiet is no reason to stop pokes.
    QVERIFY(row.pokeButton()->isEnabled());

    // Heard again: its own mood at once.
    Buddy heard = ana;
    heard.lastHeard = rig.now();
    row.setBuddy(heard);
    QVERIFY(row.eyes()->mood() == Mood::happy);
    QCOMPARE(row.eyesOpacity(), 1.0);
}

void TestBuddyRow::hostTagAndCostume()
{
    Rig rig;
    // The last argument marks the member as host, which is what brings up the tag.
    Buddy host = member(QStringLiteral("h"), QStringLiteral("Hana"), rig.now(), QStringLiteral("cool"), true);
    host.status.costume = QStringLiteral("santaHat");
    BuddyRow row(rig.app(), host);
    row.show();
    // isVisibleTo asks whether the tag would show whenever the row does, so the result does not
    // depend on the window being on screen yet.
    QVERIFY(row.hostTag()->isVisibleTo(&row));
    QVERIFY(row.costume());
    QVERIFY(row.costume()->costume() == Costume::santaHat);

    // A costume no one knows draws nothing; other members carry no tag.
    Buddy guest = member(QStringLiteral("g"), QStringLiteral("Gus"), rig.now());
    guest.status.costume = QStringLiteral("tophat");
    // The same row is used again on purpose: the tag and the overlay of the previous buddy must go
    // away, not merely fail to appear in a fresh row.
    row.setBuddy(guest);
    QVERIFY(!row.hostTag()->isVisibleTo(&row));
    QVERIFY(!row.costume());
}

// Whatever a buddy wears stays inside the row and off the name.
void TestBuddyRow::costumeKeepsToItsRow_data()
{
    QTest::addColumn<QString>("costume");
    for (const char *name : { "santaHat", "partyHat", "pumpkin", "catEars", "heart", "eggshell", "eyepatch" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestBuddyRow::costumeKeepsToItsRow()
{
    QFETCH(QString, costume);
    Rig rig;
    Buddy buddy = member(QStringLiteral("h"), QStringLiteral("Jonas"), rig.now());
    buddy.status.costume = costume;
    BuddyRow row(rig.app(), buddy);
    // The smallest height the row allows is the tightest case for a costume that reaches above or
    // below the eyes.
    row.resize(320, row.minimumHeight());
    row.show();
    // Settles the layout now, since the geometries read below would otherwise depend on when the
    // event loop gets to it.
    row.layout()->activate();
    QVERIFY(row.costume());
    // The area a costume can paint is the eyes' rectangle grown by the renderer's reach on each
    // side. geometry() is relative to the parent, so the comparisons below hold only while the
    // eyes and the name label are direct children of the row.
    const QRect worn = row.eyes()->geometry().marginsAdded(
        CostumeRenderer::reach(row.costume()->costume(), row.eyes()->size()));
    QVERIFY2(row.rect().contains(worn), qPrintable(costume));
    // right() is the last column inside the rectangle, so the strict comparison allows no shared
    // column: an area ending at 39 passes with a name starting at 40.
    QVERIFY2(worn.right() < row.nameLabel()->geometry().left(), qPrintable(costume));
}

void TestBuddyRow::pokeButtonFollowsTheRoom()
{
    Rig rig;
    const Buddy ana = member(QStringLiteral("a"), QStringLiteral("Ana"), rig.now());
    rig.room().setBuddies({ ana });
    BuddyRow row(rig.app(), ana);
    row.show();
    // In no room: no pokes.
    QVERIFY(!row.pokeButton()->isEnabled());

    // Joining a room enables the button of a row that already exists.
    rig.room().setRole(BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Hana")));
    QVERIFY(row.pokeButton()->isEnabled());
    QTest::mouseClick(row.pokeButton(), Qt::LeftButton);
    // The room notes the time of the poke under the buddy's id, and the button goes off at once.
    QCOMPARE(rig.room().pokesSent().value(QStringLiteral("a")), rig.now());
    QVERIFY(!row.pokeButton()->isEnabled());

    // The pause lasts exactly 30 s: at 29999 ms the button is still off, and one millisecond later
    // it is on again.
    rig.advanceMs(29999);
    QVERIFY(!row.pokeButton()->isEnabled());
    rig.advanceMs(1);
    QVERIFY(row.pokeButton()->isEnabled());
}

void TestBuddyRow::peerNamesStayPlainText()
{
    Rig rig;
    const QString name = QStringLiteral("<b>Bo</b> & <i>co</i>");
    const Buddy bo = member(QStringLiteral("b"), name, rig.now());
    BuddyRow row(rig.app(), bo);
    // Checks all labels inside the row, nested ones included. Left on Qt's automatic format, a
    // label would render a name that looks like markup.
    for (const QLabel *label : row.findChildren<QLabel *>())
        QVERIFY(label->textFormat() == Qt::PlainText);
    // The name may be the first or the second label found, so the test does not depend on the
    // order in which the row creates them.
    QVERIFY(row.findChildren<QLabel *>().constFirst()->text() == name
        || row.findChildren<QLabel *>().at(1)->text() == name);
    // The accessible name is not markup, so it carries the name unescaped.
    QCOMPARE(row.pokeButton()->accessibleName(), QStringLiteral("Poke ") + name);
    // The tool tip is markup, so the name goes in escaped: the letters, never bold.
    QVERIFY(row.pokeButton()->toolTip().contains(QStringLiteral("&lt;b&gt;Bo&lt;/b&gt; &amp; &lt;i&gt;co&lt;/i&gt;")));
    QVERIFY(!row.pokeButton()->toolTip().contains(QStringLiteral("<b>")));
    QVERIFY(row.pokeButton()->toolTip().contains(QStringLiteral("They get a little \u201CZU!\u201D bubble.")));
}

void TestBuddyRow::nearbyRowFollowsTheTrustStore()
{
    Rig rig;
    const NearbyRoom lab { QStringLiteral("lab-id"), QStringLiteral("<Lab>"), QStringLiteral("Lab") };
    // The row is built before the store knows the room; the later checks show that remember and
    // forget reach a row already on screen.
    NearbyRow row(rig.app(), lab);
    QCOMPARE(row.title(), QStringLiteral("<Lab>'s room"));
    QCOMPARE(row.subtitle(), QStringLiteral("Needs their code"));
    QCOMPARE(row.joinButton()->text(), QStringLiteral("Join\u2026"));

    rig.room().trust().remember(lab.hostID, QStringLiteral("Lab"), QByteArray(32, 'l'));
    QCOMPARE(row.subtitle(), QStringLiteral("Remembered \u00B7 one click"));
    QCOMPARE(row.joinButton()->text(), QStringLiteral("Join"));
    // With a key the join starts without asking.
    QTest::mouseClick(row.joinButton(), Qt::LeftButton);
    QVERIFY(!rig.room().askingCode());
    QVERIFY(rig.room().role().kind == BuddyRole::Kind::joining);
    // Ends the started join, so the second click below begins outside any room again.
    rig.room().leave();

    rig.room().trust().forget(lab.hostID);
    QCOMPARE(row.subtitle(), QStringLiteral("Needs their code"));
    QTest::mouseClick(row.joinButton(), Qt::LeftButton);
    // Without a key the click only asks for the code, and the room remembers which nearby room the
    // question is about.
    QVERIFY(rig.room().askingCode() == lab);
}

void TestBuddyRow::nearbyRowTellsOfALookAlike()
{
    // Two advertisements carry the room's id: the row says so, with or without a remembered key.
    Rig rig;
    NearbyRoom lab { QStringLiteral("lab-id"), QStringLiteral("Lab"), QStringLiteral("Lab") };
    lab.lookAlikes.append(NearbyPlace { QStringLiteral("Lab #2"), QStringLiteral("10.0.0.9"), 4242 });
    NearbyRow row(rig.app(), lab);
    QCOMPARE(row.subtitle(), QStringLiteral("A look-alike room is nearby \u00B7 check with them first"));
    // A remembered key does not silence the warning, it only changes the advice that goes with it.
    rig.room().trust().remember(lab.hostID, QStringLiteral("Lab"), QByteArray(32, 'l'));
    QCOMPARE(row.subtitle(), QStringLiteral("A look-alike room is nearby \u00B7 one click joins only the real one"));

    // A remembered room no advertisement carries: the row says so, and its click tries where the
    // key was proved.
    NearbyRoom away { QStringLiteral("lab-id"), QStringLiteral("Lab"), QStringLiteral("Lab"),
        QStringLiteral("10.0.0.1"), 4242 };
    away.listed = false;
    // The key remembered above is still stored under the same id, which is why this row offers
    // "Join" without the ellipsis that stands for being asked a code.
    NearbyRow unlisted(rig.app(), away);
    QCOMPARE(unlisted.subtitle(),
        QStringLiteral("Not on the network's list now \u00B7 one click tries where you last joined"));
    QCOMPARE(unlisted.joinButton()->text(), QStringLiteral("Join"));
}

// Widgets need a full QApplication, which this macro sets up. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBuddyRow)
#include "TestBuddyRow.moc"
