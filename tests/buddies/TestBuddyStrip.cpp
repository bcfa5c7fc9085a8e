/*
 * Checks the strip that sums up the room in one line and opens the buddies page when tapped. Its
 * wording comes from two static functions, list for names and line for the whole text, which are
 * tested as tables without a widget. The other tests put a strip on a Rig and change the settings,
 * the room or the clock, expecting it to show, hide and reword itself. The pairs of eyes are
 * compared by pointer, as the strip is to keep the pair of a member and not build a new one with
 * each update.
 */
#include "buddies/views/BuddyStrip.h"

#include "BuddyFixtures.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "MetaTypes.h"

#include <QTest>

using namespace BuddyFixtures;


class TestBuddyStrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::load(); }

    void list_data();
    void list();
    void line_data();
    void line();
    void absentWhileOffOrSilent();
    void eyesOfTheFirstFourMembers();
    void tapAnywhereOpensTheBuddiesPage();
};

namespace {

// Uses the name in lower case as the id. The time heard is just a fixed one: line gets no clock,
// so it cannot tell who has gone quiet.
QList<Buddy> members(const QStringList &names)
{
    QList<Buddy> list;
    for (const QString &name : names)
        list << member(name.toLower(), name, QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
    return list;
}

} // namespace

void TestBuddyStrip::list_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList { "Ana" } << "Ana";
    QTest::newRow("two") << QStringList { "Ana", "Bo" } << "Ana and Bo";
    // From three names on, two are spelled out and the rest are counted: 3 − 2 = 1 more here, 6 −
    // 2 = 4 in the next row.
    QTest::newRow("three") << QStringList { "Ana", "Bo", "Cy" } << "Ana, Bo and 1 more";
    QTest::newRow("six") << QStringList { "A", "B", "C", "D", "E", "F" } << "A, B and 4 more";
    // Names are neither trimmed nor escaped, hence the two spaces before "and": one from the name,
    // one from the joining text.
    QTest::newRow("names verbatim") << QStringList { " <i>x</i> ", "a, b" } << " <i>x</i>  and a, b";
}

void TestBuddyStrip::list()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QCOMPARE(BuddyStrip::list(names), text);
}

void TestBuddyStrip::line_data()
{
    QTest::addColumn<BuddyRole>("role");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("nearbyRooms");
    // An absent text means there is nothing to say, which is different from an empty line.
    QTest::addColumn<std::optional<QString>>("text");
    // Of the nearby rooms, the last this many are remembered rooms no advertisement lists.
    QTest::addColumn<int>("unlisted");

    const auto some = [](const QString &text) { return std::optional<QString>(text); };
    const BuddyRole lab = BuddyRole::joined(QStringLiteral("lab-id"), QStringLiteral("Lab"));
    QTest::newRow("off, nothing nearby") << BuddyRole::off() << QStringList() << 0 << std::optional<QString>() << 0;
    QTest::newRow("off, one nearby") << BuddyRole::off() << QStringList() << 1
                                     << some(QStringLiteral("Lab's room is nearby \u00B7 Join?")) << 0;
    QTest::newRow("off, three nearby") << BuddyRole::off() << QStringList() << 3
                                       << some(QStringLiteral("3 rooms nearby \u00B7 Join?")) << 0;
    // A remembered room that is not listed is not said to be nearby.
    QTest::newRow("off, one remembered not listed")
        << BuddyRole::off() << QStringList() << 1 << std::optional<QString>() << 1;
    QTest::newRow("off, three nearby, one of them not listed")
        << BuddyRole::off() << QStringList() << 3 << some(QStringLiteral("2 rooms nearby \u00B7 Join?")) << 1;
    // While hosting, the two nearby rooms are not mentioned; an empty room shows its code instead.
    QTest::newRow("hosting, empty") << BuddyRole::hosting() << QStringList() << 2
                                    << some(QStringLiteral("Room open \u00B7 code 0427")) << 0;
    // Once someone is in, the names take the place of the code.
    QTest::newRow("hosting, three") << BuddyRole::hosting() << QStringList { "A", "B", "C" } << 0
                                    << some(QStringLiteral("With A, B and 1 more")) << 0;
    QTest::newRow("joined, empty") << lab << QStringList() << 0 << some(QStringLiteral("In Lab's room")) << 0;
    QTest::newRow("joined, two") << lab << QStringList { "A", "B" } << 0 << some(QStringLiteral("With A and B")) << 0;
    // Until the join is through, the member list is not used, even if it already holds someone.
    QTest::newRow("joining ignores members") << BuddyRole::joining(QStringLiteral("Lab")) << QStringList { "A" } << 0
                                             << some(QStringLiteral("Joining Lab's room\u2026")) << 0;
}

void TestBuddyStrip::line()
{
    QFETCH(BuddyRole, role);
    QFETCH(QStringList, names);
    QFETCH(int, nearbyRooms);
    QFETCH(std::optional<QString>, text);
    QFETCH(int, unlisted);
    QList<NearbyRoom> nearby;
    for (int i = 0; i < nearbyRooms; ++i) {
        nearby << NearbyRoom { QString::number(i), i == 0 ? QStringLiteral("Lab") : QStringLiteral("Other"),
            QString() };
        // Marks the rooms at the end as not listed: with 3 rooms and 1 unlisted, rooms 0 and 1
        // stay listed and room 2 does not, so the line counts 2.
        nearby.last().listed = i < nearbyRooms - unlisted;
    }
    // The code is passed as text, which keeps its leading zero.
    QCOMPARE(BuddyStrip::line(role, members(names), nearby, QStringLiteral("0427")), text);
}

void TestBuddyStrip::absentWhileOffOrSilent()
{
    // Starts with buddies switched off, so the strip has to stay away until the setting changes
    // below.
    Rig rig(false);
    QWidget screen;
    // The strip has a parent, so it can show and hide itself without being a window. It is
    // declared after the screen and thus destroyed first; the other way round the screen would try
    // to delete an object on the stack.
    BuddyStrip strip(rig.app(), 10, 12, &screen);
    screen.show();
    rig.room().setRole(BuddyRole::hosting());
    rig.room().setJoinCode(QStringLiteral("0007"));
    // Off: absent whatever the room does.
    QVERIFY(strip.isHidden());

    rig.settings().setBuddiesEnabled(true);
    QVERIFY(strip.isVisibleTo(&screen));
    QCOMPARE(strip.text(), QStringLiteral("Room open \u00B7 code 0007"));
    QVERIFY(strip.showsSymbol());
    // The two numbers given to the constructor are added to the 32 pixels of content, 54 in all.
    QCOMPARE(strip.sizeHint().height(), 10 + 32 + 12);
    // Open, but on nobody's list yet: the strip does not say it is open.
    rig.room().setUnlisted(true);
    QCOMPARE(strip.text(), QStringLiteral("Room not on the network yet \u00B7 code 0007"));
    rig.room().setUnlisted(false);
    QCOMPARE(strip.text(), QStringLiteral("Room open \u00B7 code 0007"));

    // Outside a room and with no room nearby there is nothing to say, so the strip hides although
    // buddies are still on.
    rig.room().leave();
    QVERIFY(strip.isHidden());
    rig.room().setNearby({ NearbyRoom { QStringLiteral("x"), QStringLiteral("Lab"), QString() } });
    QVERIFY(strip.isVisibleTo(&screen));
    QCOMPARE(strip.text(), QStringLiteral("Lab's room is nearby \u00B7 Join?"));
}

void TestBuddyStrip::eyesOfTheFirstFourMembers()
{
    Rig rig;
    rig.room().setRole(BuddyRole::hosting());
    QList<Buddy> six;
    for (int i = 0; i < 6; ++i)
        six << member(QString::number(i), QStringLiteral("M") + QString::number(i), rig.now(), QStringLiteral("happy"));
    six[1].status.mood = QString();
    rig.room().setBuddies(six);
    BuddyStrip strip(rig.app(), 0, 12);
    strip.resize(320, 44);
    strip.show();

    QCOMPARE(strip.text(), QStringLiteral("With M0, M1 and 4 more"));
    QVERIFY(!strip.showsSymbol());
    // Keeps the pointers, to tell later whether the strip still uses the same widgets.
    const QList<Eyes *> eyes = strip.eyes();
    // Six members, but no more than four pairs of eyes.
    QCOMPARE(eyes.size(), 4);
    QVERIFY(eyes.at(0)->mood() == Mood::happy);
    QVERIFY(eyes.at(1)->mood() == Mood::idle);

    // Member 2 was heard 26 s ago, the others now: only its pair tires.
    rig.advanceMs(26000);
    // Works on a copy and leaves member 2 with its old time, 26 s back and so past the 25 s a
    // member may be silent.
    QList<Buddy> later = six;
    for (int i = 0; i < later.size(); ++i) {
        if (i != 2)
            later[i].lastHeard = rig.now();
    }
    rig.room().setBuddies(later);
    // An update of the same members must neither replace nor reorder the pairs.
    QCOMPARE(strip.eyes(), eyes);
    QVERIFY(strip.eyes().at(2)->mood() == Mood::tired);
    QVERIFY(strip.eyes().at(3)->mood() == Mood::happy);

    // A pair keeps its identity when the list changes around it.
    rig.room().setBuddies({ later.at(3), later.at(0) });
    // The pairs follow the new order of the members, so the old fourth comes first. The extra
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    QCOMPARE(strip.eyes(), (QList<Eyes *> { eyes.at(3), eyes.at(0) }));
}

void TestBuddyStrip::tapAnywhereOpensTheBuddiesPage()
{
    Rig rig;
    rig.room().setRole(BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Lab")));
    BuddyStrip strip(rig.app(), 0, 12);
    strip.resize(320, 44);
    strip.show();
    // The button's size and its children's places are only dependable once the window is on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // Every point of the strip (the symbol, the text, the gap, the chevron) belongs to the button.
    QAbstractButton *button = strip.button();
    // Samples the middle line every 7 pixels. A child found there could take the click away from
    // the button.
    for (int x = 1; x < button->width(); x += 7)
        QCOMPARE(button->childAt(QPoint(x, button->height() / 2)), nullptr);
    // Clicks near the right end first, then near the left.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 30, button->height() / 2));
    QVERIFY(rig.app().route() == Route::buddies);
    // Goes back to the main page, or the second check would pass on the strength of the first
    // click.
    rig.app().setRoute(Route::main);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, button->height() / 2));
    QVERIFY(rig.app().route() == Route::buddies);
}

// The strip is a widget, so the test runs under a full QApplication.
QTEST_MAIN(TestBuddyStrip)
#include "TestBuddyStrip.moc"
