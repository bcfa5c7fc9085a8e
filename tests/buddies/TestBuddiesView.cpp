/*
 * Drives the buddies page through its sections (intro, lobby, joining, joined, hosting) by
 * changing a fixture room and settings, then reads back what the page shows, where the keyboard is
 * and what a screen reader would get. Control mostly runs from the room to the view; clicks and
 * key presses test the way back, from a button to the room's state. The later tests follow
 * announcements, which can arrive after the call that caused them, so they wait or process events
 * before judging. Those that depend on the keyboard first wait for the window to be active.
 */
#include "buddies/views/BuddiesView.h"

#include "BuddyFixtures.h"
#include "MetaTypes.h"
#include "buddies/views/BuddyRow.h"
#include "buddies/views/CodeEntry.h"
#include "buddies/views/NearbyRow.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/KeyCap.h"
#include "companion/views/LinkButton.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace BuddyFixtures;

class TestBuddiesView : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this slot once before the others, so the fonts are loaded before the first view
    // is built.
    void initTestCase() { Fonts::load(); }

    void sectionFor_data();
    void sectionFor();
    void introTurnsBuddiesOn();
    void lobbyListsRoomsThenTheCodeEntryThenTheProblem();
    void hostingShowsTheCodeAsCaps();
    void heldPairingOffersANewCode();
    void joinedAndJoiningNameTheHostVerbatim();
    void everyEndingButtonLeaves();
    void theKeyboardGoesToTheSectionsNews_data();
    void theKeyboardGoesToTheSectionsNews();
    void theCodeAndTheProblemAreStopsOfTab();
    void aProblemThatComesIsSaid();
    void theRoomsListingIsHeard();
    void aProblemHeardBeforeIsNotSaidOverTheCode();
    void aFailedClicksLineGoesWithItsMoment();
};

namespace {

// Finds a button by its class and its exact text. Hidden buttons are passed over, since
// findChildren also returns those that are not showing. The result is null when nothing matches,
// which includes a button with the right text but another class: "Cancel" is found as a
// LinkButton, "Leave" as a SoftButton.
template <class Button> Button *button(const QWidget &page, const QString &text)
{
    for (Button *candidate : page.findChildren<Button *>()) {
        if (candidate->text() == text && candidate->isVisibleTo(&page))
            return candidate;
    }
    return nullptr;
}

// A shown page over its own rig. The rig is declared before the view, so it is built first and
// destroyed last, and the view never outlives the app it was given. Swapping the two members would
// reverse that.
struct Page
{
    explicit Page(bool enabled = true)
        : rig(enabled)
    {
        view = std::make_unique<BuddiesView>(rig.app());
        view->resize(340, 600);
        view->show();
    }
    Rig rig;
    std::unique_ptr<BuddiesView> view;
};

// The hyphen is U+2011, the non-breaking one. Text with a plain hyphen would look the same but
// fail the comparisons.
const QString wifi = QStringLiteral("Wi\u2011Fi");

// The name a screen reader would get for the widget, or an empty string when there is no
// accessible interface, as for a null widget.
QString nameOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// What the page last said as a notification, if anything.
QString announced(const QWidget &page)
{
    // The search starts at the window, so the announcement is found even if it isn't a child of
    // the page. A hidden one counts as nothing said, which lets a test hide it and then see
    // whether the same text is said again.
    const auto *said = page.window()->findChild<QWidget *>(QStringLiteral("zyAnnouncement"));
    return said && said->isVisible() ? said->accessibleName() : QString();
}

// Also serves as a marker in the keyboard test's table: a row that expects this text makes the
// test set it as the room's problem first.
const QString noDaemon = QStringLiteral("ZU! can't reach the local network: the avahi-daemon service isn't running.");

} // namespace

void TestBuddiesView::sectionFor_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<BuddyRole>("role");
    // The section travels as an int and is cast back in sectionFor(), so the table doesn't depend
    // on the enum being known to the meta-type system.
    QTest::addColumn<int>("section");
    using S = BuddiesView::Section;
    const BuddyRole joined = BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Lab"));
    // The switch outranks the role: with buddies off, even a joined or hosting room gives the
    // intro. With it on, the role alone decides.
    QTest::newRow("off while joined") << false << joined << int(S::intro);
    QTest::newRow("off while hosting") << false << BuddyRole::hosting() << int(S::intro);
    QTest::newRow("lobby") << true << BuddyRole::off() << int(S::lobby);
    QTest::newRow("joining") << true << BuddyRole::joining(QStringLiteral("Lab")) << int(S::joining);
    QTest::newRow("joined") << true << joined << int(S::joined);
    QTest::newRow("hosting") << true << BuddyRole::hosting() << int(S::hosting);
}

void TestBuddiesView::sectionFor()
{
    QFETCH(bool, enabled);
    QFETCH(BuddyRole, role);
    QFETCH(int, section);
    QVERIFY(BuddiesView::sectionFor(enabled, role) == BuddiesView::Section(section));
}

void TestBuddiesView::introTurnsBuddiesOn()
{
    Page page(false);
    QVERIFY(page.view->section() == BuddiesView::Section::intro);
    QCOMPARE(page.view->texts(),
        (QStringList { "Work next to\nsomeone.",
            QStringLiteral("Friends on the same ") + wifi
                + " see your eye and you see theirs. When one of you wanders, the other can poke. Only your mood and "
                  "timer are shared, never apps or sites.",
            "Turn on buddies" }));
    QTest::mouseClick(button<InkButton>(*page.view, QStringLiteral("Turn on buddies")), Qt::LeftButton);
    QVERIFY(page.rig.settings().buddiesEnabled());
    QVERIFY(page.view->section() == BuddiesView::Section::lobby);
}

void TestBuddiesView::lobbyListsRoomsThenTheCodeEntryThenTheProblem()
{
    Page page;
    BuddiesView &view = *page.view;
    QVERIFY(view.texts().contains(
        QStringLiteral("Nobody yet. A room shows up here when a friend on this network opens one.")));
    QVERIFY(!view.problemLine()->isVisibleTo(&view));
    QVERIFY(!view.codeEntry());

    const NearbyRoom lab { QStringLiteral("lab"), QStringLiteral("Lab"), QString() };
    const NearbyRoom kim { QStringLiteral("kim"), QStringLiteral("Kim"), QString() };
    page.rig.room().setNearby({ kim, lab });
    QList<NearbyRow *> rows = view.findChildren<NearbyRow *>();
    QCOMPARE(rows.size(), 2);
    // Rows keep the order of the list given, Kim at 0 and Lab at 1, so the click on row 1 below
    // has to ask for Lab's code.
    QCOMPARE(rows.at(0)->nearby(), kim);
    QCOMPARE(rows.at(1)->nearby(), lab);
    QVERIFY(!view.texts().contains(
        QStringLiteral("Nobody yet. A room shows up here when a friend on this network opens one.")));

    QTest::mouseClick(rows.at(1)->joinButton(), Qt::LeftButton);
    QVERIFY(view.codeEntry());
    QCOMPARE(view.codeEntry()->nearby(), lab);
    // Two digits of a four-digit code leave the entry half typed, which is the state that a
    // rebuild of the list would lose.
    QTest::keyClicks(view.codeEntry()->field(), QStringLiteral("12"));
    // A new nearby list keeps what is typed.
    page.rig.room().setNearby({ lab });
    QCOMPARE(view.codeEntry()->field()->text(), QStringLiteral("12"));

    page.rig.room().setProblem(QStringLiteral("That code didn't work."));
    QVERIFY(view.problemLine()->isVisibleTo(&view));
    QCOMPARE(view.problemLine()->text(), QStringLiteral("That code didn't work."));
    // Both positions are mapped into the view's coordinates, where y grows downwards, so the
    // larger y is the lower widget. Their own y values would be relative to whichever parent each
    // one has.
    QVERIFY(view.problemLine()->mapTo(&view, QPoint()).y() > view.codeEntry()->mapTo(&view, QPoint()).y());

    // Asked again after a wrong code: a fresh entry.
    CodeEntry *first = view.codeEntry();
    // The question is withdrawn and then put again for the same room. The old pointer is only
    // compared and never followed, as the entry it names may be gone by then.
    page.rig.room().setAskingCode(std::nullopt);
    QVERIFY(!view.codeEntry());
    page.rig.room().setAskingCode(lab);
    QVERIFY(view.codeEntry());
    QVERIFY(view.codeEntry() != first);
    QCOMPARE(view.codeEntry()->field()->text(), QString());
}

void TestBuddiesView::hostingShowsTheCodeAsCaps()
{
    Page page;
    page.rig.room().setRole(BuddyRole::hosting());
    // The leading zeros matter: the code is text, and treated as a number it would shrink to a
    // single 7 instead of four caps.
    page.rig.room().setJoinCode(QStringLiteral("0007"));
    BuddiesView &view = *page.view;
    QVERIFY(view.section() == BuddiesView::Section::hosting);
    QStringList caps;
    for (const KeyCap *cap : view.codeCaps()->findChildren<KeyCap *>())
        caps << cap->text();
    QCOMPARE(caps, (QStringList { "0", "0", "0", "7" }));
    // The digits are set apart by spaces, so the name spells the code out digit by digit instead
    // of giving one number.
    QCOMPARE(view.codeCaps()->accessibleName(), QStringLiteral("Join code 0 0 0 7"));
    QCOMPARE(BuddiesView::codeAccessibleName(QStringLiteral("0427")), QStringLiteral("Join code 0 4 2 7"));
    QVERIFY(view.texts().contains(QStringLiteral("Waiting for someone to join\u2026")));
    QVERIFY(view.texts().contains(QStringLiteral("Friends on this ") + wifi + " open Buddies in ZU! and type this."));
    QVERIFY(view.texts().contains(QStringLiteral("Your room is open")));
    // Open, but not on anybody's list yet: the pill does not say it is open.
    page.rig.room().setUnlisted(true);
    QVERIFY(!view.texts().contains(QStringLiteral("Your room is open")));
    QVERIFY(view.texts().contains(QStringLiteral("Your room isn't on the network yet")));
    page.rig.room().setUnlisted(false);
    QVERIFY(view.texts().contains(QStringLiteral("Your room is open")));

    page.rig.room().setBuddies({ member(QStringLiteral("a"), QStringLiteral("Ana"), page.rig.now()) });
    QVERIFY(!view.texts().contains(QStringLiteral("Waiting for someone to join\u2026")));
    QCOMPARE(view.memberRows().size(), 1);
    BuddyRow *row = view.memberRows().first();
    // A new status of the same member updates its row in place.
    page.rig.room().setBuddies(
        { member(QStringLiteral("a"), QStringLiteral("Ana"), page.rig.now(), QStringLiteral("glare")) });
    // Comparing pointers shows that the row was kept for member "a" and not rebuilt. The new
    // status still has to arrive in it: "glare" reads as "Caught wandering".
    QCOMPARE(view.memberRows().first(), row);
    QCOMPARE(row->summaryText(), QStringLiteral("Caught wandering"));

    // With no problem the close button sits right under the members; a problem comes between.
    QVERIFY(!view.problemLine()->isVisibleTo(&view));
    page.rig.room().setProblem(QStringLiteral("Couldn't open a room."));
    QVERIFY(view.problemLine()->isVisibleTo(&view));
    // A problem alone does not bring the new code button. That takes held pairing, which the next
    // test sets.
    QVERIFY(!view.newCodeButton()->isVisibleTo(&view));
}

void TestBuddiesView::heldPairingOffersANewCode()
{
    Page page;
    BuddyRoom &room = page.rig.room();
    room.setRole(BuddyRole::hosting());
    room.setJoinCode(QStringLiteral("0007"));
    BuddiesView &view = *page.view;
    QVERIFY(!view.newCodeButton()->isVisibleTo(&view));

    const QString held
        = QStringLiteral("Someone is guessing your code. Pairing is paused: draw a new code when your buddy is ready.");
    // The line and the button have separate sources: the text comes from the problem, the button
    // from the held flag. The test sets both, as neither call is assumed to imply the other.
    room.setProblem(held);
    room.setPairingHeld(true);
    QVERIFY(view.texts().contains(held));
    QVERIFY(view.newCodeButton()->isVisibleTo(&view));
    QCOMPARE(view.newCodeButton()->text(), QStringLiteral("New code"));
    // The button sits under the line, above the close button.
    QVERIFY(view.newCodeButton()->mapTo(&view, QPoint()).y() > view.problemLine()->mapTo(&view, QPoint()).y());

    QTest::mouseClick(view.newCodeButton(), Qt::LeftButton);
    // Only the length is checked, because the drawn code can't be known here. The same click must
    // also end the hold and clear the problem, which takes both the button and the line off the
    // page.
    QCOMPARE(room.joinCode().size(), 4);
    QVERIFY(!room.pairingHeld());
    QCOMPARE(room.problem(), std::optional<QString>());
    QVERIFY(!view.newCodeButton()->isVisibleTo(&view));
    QVERIFY(!view.problemLine()->isVisibleTo(&view));
}

void TestBuddiesView::joinedAndJoiningNameTheHostVerbatim()
{
    Page page;
    // The spaces at both ends and the markup must come through untouched. A page that trimmed the
    // name, or dropped the tags as rich text, would fail the comparisons below.
    const QString host = QStringLiteral(" <b>Lab</b> ");
    page.rig.room().setRole(BuddyRole::joining(host));
    QVERIFY(page.view->texts().contains(QStringLiteral("Joining ") + host + QStringLiteral("'s room\u2026")));
    page.rig.room().setProblem(QStringLiteral("x"));
    // The joining section shows no problem, and neither does the joined one further down. The list
    // is searched for a whole entry equal to "x", so an x inside some other text would not count.
    QVERIFY(!page.view->texts().contains(QStringLiteral("x")));

    page.rig.room().setRole(BuddyRole::joined(QStringLiteral("h"), host));
    QVERIFY(page.view->texts().contains(QStringLiteral("In ") + host + QStringLiteral("'s room")));
    QVERIFY(page.view->texts().contains(QStringLiteral("Just you and ") + host + QStringLiteral(". Say hi.")));
    QVERIFY(!page.view->texts().contains(QStringLiteral("x")));
}

void TestBuddiesView::everyEndingButtonLeaves()
{
    Page page;
    BuddyRoom &room = page.rig.room();
    room.setRole(BuddyRole::joining(QStringLiteral("Lab")));
    QTest::mouseClick(button<LinkButton>(*page.view, QStringLiteral("Cancel")), Qt::LeftButton);
    QVERIFY(room.role() == BuddyRole::off());
    QVERIFY(page.view->section() == BuddiesView::Section::lobby);

    room.setRole(BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Lab")));
    QTest::mouseClick(button<SoftButton>(*page.view, QStringLiteral("Leave")), Qt::LeftButton);
    QVERIFY(room.role() == BuddyRole::off());

    room.setRole(BuddyRole::hosting());
    // The code is set so that closing the room has something to clear: afterwards it must be empty
    // as well as the role being off.
    room.setJoinCode(QStringLiteral("1234"));
    QTest::mouseClick(button<SoftButton>(*page.view, QStringLiteral("Close room")), Qt::LeftButton);
    QVERIFY(room.role() == BuddyRole::off());
    QCOMPARE(room.joinCode(), QString());
    QVERIFY(page.view->section() == BuddiesView::Section::lobby);
}

void TestBuddiesView::theKeyboardGoesToTheSectionsNews_data()
{
    QTest::addColumn<QString>("press");
    // "heard" is the start of the focused widget's accessible name and "more" a part of its
    // description. The join code's row gives only "Join code ", since the digits are drawn during
    // the test, and an empty "more" matches any description.
    QTest::addColumn<QString>("heard");
    QTest::addColumn<QString>("more");
    QTest::newRow("Turn on buddies") << QStringLiteral("Turn on buddies") << QStringLiteral("Open a room")
                                     << QStringLiteral("join with a 4-digit code from your screen.");
    QTest::newRow("Turn on buddies, the daemon not running")
        << QStringLiteral("Turn on buddies") << noDaemon << QString();
    QTest::newRow("Open a room") << QStringLiteral("Open a room") << QStringLiteral("Join code ") << QString();
    QTest::newRow("Cancel a join") << QStringLiteral("Cancel") << QStringLiteral("Open a room") << QString();
}

// A button that changes the page's section by key hands the keyboard to what the new section
// has to say (the join code, a problem) or else to its first control, never to "Back".
void TestBuddiesView::theKeyboardGoesToTheSectionsNews()
{
    QFETCH(QString, press);
    QFETCH(QString, heard);
    QFETCH(QString, more);
    // The page starts with buddies off only for the rows that press "Turn on buddies", because
    // that button belongs to the intro. The "Cancel" row needs a join under way for its button to
    // exist.
    Page page(press != u"Turn on buddies");
    if (press == u"Cancel")
        page.rig.room().setRole(BuddyRole::joining(QStringLiteral("Lab")));
    if (heard == noDaemon)
        page.rig.room().setProblem(noDaemon);
    BuddiesView &view = *page.view;
    // QApplication::focusWidget() reports a widget only while its window is active, so without
    // this wait the focus checks below could read null.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QAbstractButton *button = nullptr;
    // The rows press buttons of different classes, so this looks through the common base class
    // instead of using the button() helper, whose name the local variable hides. If several match,
    // the last one found is kept.
    for (QAbstractButton *candidate : view.findChildren<QAbstractButton *>())
        button = candidate->text() == press && candidate->isVisibleTo(&view) ? candidate : button;
    QVERIFY(button);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    // The focus is read straight after the key, with no wait, so the hand-over has to happen
    // within the click itself.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(nameOf(focus).startsWith(heard), qPrintable(nameOf(focus)));
    QVERIFY2(focus->accessibleDescription().contains(more), qPrintable(focus->accessibleDescription()));
    // Being inside the section's own widget is what rules out controls outside it, such as "Back".
    QVERIFY(view.sectionWidget()->isAncestorOf(focus));
    // What the keyboard says is not said again over it, once the click's changes are done.
    QCoreApplication::processEvents();
    QCOMPARE(announced(view), QString());
}

// The code and a problem are no controls, yet Tab reaches each, read by what it says.
void TestBuddiesView::theCodeAndTheProblemAreStopsOfTab()
{
    Page page;
    BuddyRoom &room = page.rig.room();
    room.setRole(BuddyRole::hosting());
    room.setJoinCode(QStringLiteral("1668"));
    room.setProblem(QStringLiteral("Couldn't open a room."));
    BuddiesView &view = *page.view;
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QStringList walk;
    QWidget *start = view.nextInFocusChain();
    // The focus chain is a ring that also holds hidden widgets and ones Tab skips, so those are
    // filtered out before a name is recorded. The walk ends at the view, on coming round to its
    // start, or after 50 recorded stops.
    for (QWidget *stop = start; stop && stop != &view && walk.size() < 50; stop = stop->nextInFocusChain()) {
        if (view.isAncestorOf(stop) && stop->isVisibleTo(&view) && (stop->focusPolicy() & Qt::TabFocus))
            walk << nameOf(stop);
        if (stop->nextInFocusChain() == start)
            break;
    }
    QVERIFY2(walk.contains(QStringLiteral("Join code 1 6 6 8")), qPrintable(walk.join(u'|')));
    QVERIFY2(walk.contains(QStringLiteral("Couldn't open a room.")), qPrintable(walk.join(u'|')));
    // Read as text, not as a button.
    QCOMPARE(QAccessible::queryAccessibleInterface(view.codeCaps())->role(), QAccessible::StaticText);
    QCOMPARE(QAccessible::queryAccessibleInterface(view.problemStop())->role(), QAccessible::StaticText);
}

// A problem that comes while the page is open is said as it shows, wherever the keyboard is; a
// new code while the keyboard is on the old one too.
void TestBuddiesView::aProblemThatComesIsSaid()
{
    Page page;
    BuddiesView &view = *page.view;
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Nothing is said for a lobby that opens without a problem, so what is heard next comes from
    // the change below.
    QCOMPARE(announced(view), QString());
    page.rig.room().setProblem(noDaemon);
    QTRY_COMPARE(announced(view), noDaemon);
    page.rig.room().setProblem(QStringLiteral("That code didn't work."));
    QTRY_COMPARE(announced(view), QStringLiteral("That code didn't work."));
    // The next try failed alike: the line went and came back, and is said again.
    view.window()->findChild<QWidget *>(QStringLiteral("zyAnnouncement"))->hide();
    // The announcement was hidden just above. Otherwise the old one, with the very same text,
    // would satisfy the check whether or not anything was said again.
    page.rig.room().setProblem(std::nullopt);
    page.rig.room().setProblem(QStringLiteral("That code didn't work."));
    QTRY_COMPARE(announced(view), QStringLiteral("That code didn't work."));

    page.rig.room().setProblem(std::nullopt);
    page.rig.room().setRole(BuddyRole::hosting());
    page.rig.room().setJoinCode(QStringLiteral("1668"));
    // The keyboard has to be on the code before it changes, as that is the case in which the new
    // one is spoken. The check below doesn't wait: the announcement must be there as soon as
    // setJoinCode() returns.
    view.codeCaps()->setFocus(Qt::TabFocusReason);
    page.rig.room().setJoinCode(QStringLiteral("2042"));
    QCOMPARE(announced(view), QStringLiteral("Join code 2 0 4 2"));
}

// While the room is on nobody's list yet, the code says so as it is read, the pill is a stop of
// Tab that says it, and the listing's coming (or going) is said as it happens.
void TestBuddiesView::theRoomsListingIsHeard()
{
    Page page;
    BuddyRoom &room = page.rig.room();
    BuddiesView &view = *page.view;
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Set before the role, so the room is already unlisted when the hosting section first shows.
    // The state then belongs to the opening and not to a later change, which would be announced.
    room.setUnlisted(true);
    room.setRole(BuddyRole::hosting());
    room.setJoinCode(QStringLiteral("0007"));
    QCOMPARE(nameOf(view.codeCaps()), QStringLiteral("Join code 0 0 0 7. Your room isn't on the network yet"));
    QStringList walk;
    for (QWidget *stop = view.nextInFocusChain(); stop && stop != &view && walk.size() < 50;
         stop = stop->nextInFocusChain()) {
        if (view.isAncestorOf(stop) && stop->isVisibleTo(&view) && (stop->focusPolicy() & Qt::TabFocus))
            walk << nameOf(stop);
    }
    QVERIFY2(walk.contains(QStringLiteral("Your room isn't on the network yet")), qPrintable(walk.join(u'|')));
    QCOMPARE(QAccessible::queryAccessibleInterface(view.hostingPillStop())->role(), QAccessible::StaticText);
    // What shows as the room opens is read with the code, not said.
    view.codeCaps()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QCOMPARE(announced(view), QString());

    room.setUnlisted(false);
    QTRY_COMPARE(announced(view), QStringLiteral("Your room is open."));
    // One change shows in three places: the announcement, the pill's name and the code's name. The
    // code carries a second sentence only while the room is unlisted, and it goes once the room is
    // listed.
    QCOMPARE(nameOf(view.codeCaps()), QStringLiteral("Join code 0 0 0 7"));
    QCOMPARE(nameOf(view.hostingPillStop()), QStringLiteral("Your room is open"));
    room.setUnlisted(true);
    QTRY_COMPARE(announced(view), QStringLiteral("Your room isn't on the network yet."));
    QCOMPARE(nameOf(view.codeCaps()), QStringLiteral("Join code 0 0 0 7. Your room isn't on the network yet"));

    // The page comes back with nothing said over its opening, not even what it said before it
    // went; changed while it was away, it reads the room as it is.
    view.hide();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    QCOMPARE(announced(view), QString());
    view.hide();
    // Changed while the page is hidden, the listing must not be announced on return, yet the
    // code's name must already be up to date.
    room.setUnlisted(false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    QCOMPARE(announced(view), QString());
    QCOMPARE(nameOf(view.codeCaps()), QStringLiteral("Join code 0 0 0 7"));
    // With the page showing again, a change is announced as before, so being hidden has not
    // silenced it for good.
    room.setUnlisted(true);
    QTRY_COMPARE(announced(view), QStringLiteral("Your room isn't on the network yet."));
}

// The daemon's line, heard on the lobby, comes back with the room that a key opened: the keyboard
// is on the join code, and the line is not said over it.
void TestBuddiesView::aProblemHeardBeforeIsNotSaidOverTheCode()
{
    Page page;
    BuddiesView &view = *page.view;
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Running or not installed, as this machine has it.
    const QString daemon = QStringLiteral("ZU! can't reach the local network: the avahi-daemon service isn't");
    // Here the room makes the problem itself, from the state of the fake discovery, where other
    // tests set the text directly. The ending can differ between machines, so only the start of
    // the line is compared.
    page.rig.room().updateBrowsing();
    page.rig.model.discovery.setDaemonState(DiscoveryState::noDaemon);
    QTRY_VERIFY(page.rig.room().problem() && page.rig.room().problem()->startsWith(daemon));
    QTRY_VERIFY(announced(view).startsWith(daemon));
    QAbstractButton *open = button<InkButton>(view, QStringLiteral("Open a room"));
    QVERIFY(open);
    open->setFocus(Qt::TabFocusReason);
    QTest::keyClick(open, Qt::Key_Space);
    QVERIFY(view.section() == BuddiesView::Section::hosting);
    QCOMPARE(QApplication::focusWidget(), view.codeCaps());
    QVERIFY(page.rig.room().problem() && page.rig.room().problem()->startsWith(daemon));
    QVERIFY(view.problemLine()->isVisibleTo(&view));
    // Said again, it would show anew.
    view.window()->findChild<QWidget *>(QStringLiteral("zyAnnouncement"))->hide();
    // Gives an announcement still waiting in the event queue its chance to appear. Without this,
    // an empty answer could just mean that it had not come yet.
    QCoreApplication::processEvents();
    QCOMPARE(announced(view), QString());
}

// A failed click's line is said as it comes and goes with its moment: a later join takes it
// away, and nothing of it is left for a reader beside the room joined.
void TestBuddiesView::aFailedClicksLineGoesWithItsMoment()
{
    Page page;
    BuddyRoom &room = page.rig.room();
    BuddiesView &view = *page.view;
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QString noAnswer = QStringLiteral("Lab's room didn't answer: it may be busy. Try again in a moment.");
    const QString unreachable = QStringLiteral("Couldn't reach Lab's room.");
    // Every name a reader finds in the window, whatever it goes through.
    const auto readable = [&view] {
        QStringList names;
        QList<QAccessibleInterface *> waiting { QAccessible::queryAccessibleInterface(view.window()) };
        // Walks the accessibility tree from the window down, level by level, and joins the names
        // with a bar. An invisible node is dropped together with its children, so text left under
        // a hidden parent is not counted, while a leftover in any visible node is found.
        while (!waiting.isEmpty()) {
            QAccessibleInterface *face = waiting.takeFirst();
            if (!face || face->state().invisible)
                continue;
            names << face->text(QAccessible::Name);
            for (int i = 0; i < face->childCount(); ++i)
                waiting << face->child(i);
        }
        return names.join(u'|');
    };
    room.setProblem(noAnswer);
    QTRY_COMPARE(announced(view), noAnswer);
    // The next click clears the line as its join starts.
    room.setProblem(std::nullopt);
    room.setRole(BuddyRole::joining(QStringLiteral("Lab")));
    // The announcement has to go along with its problem. Waiting for that first means the search
    // of the whole window below isn't made while it is still on its way out.
    QTRY_COMPARE(announced(view), QString());
    QVERIFY2(!readable().contains(noAnswer), qPrintable(readable()));

    room.setRole(BuddyRole::off());
    room.setProblem(unreachable);
    QTRY_COMPARE(announced(view), unreachable);
    room.setProblem(std::nullopt);
    room.setRole(BuddyRole::joined(QStringLiteral("h"), QStringLiteral("Lab")));
    // Waits until the joined room can be read before looking for the old line, so its absence is
    // judged on the new section and not on a page still changing.
    QTRY_VERIFY(readable().contains(QStringLiteral("In Lab's room")));
    QTRY_VERIFY2(!readable().contains(unreachable), qPrintable(readable()));
    QCOMPARE(announced(view), QString());
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code, needed here because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestBuddiesView)
#include "TestBuddiesView.moc"
