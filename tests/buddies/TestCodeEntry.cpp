/*
 * Tests the field where a user types the code shown on another room's screen. Typed or pasted text
 * goes through CodeEntry::filter(), which keeps the first four numeric characters, and the fourth
 * one sends the code without a button press. Whether it was sent is read from the room: it stops
 * asking for the code once the join begins.
 */
#include "buddies/views/CodeEntry.h"

#include "BuddyFixtures.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

using namespace BuddyFixtures;

class TestCodeEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::load(); }

    void filter_data();
    void filter();
    void fourthNumberSendsAtOnce();
    void shortCodesAreNeverSent();
    void pasteKeepsTheFirstFour();
    void cancelStopsAskingAndSendsNothing();
};

namespace {

const NearbyRoom lab { QStringLiteral("lab-id"), QStringLiteral("Lab"), QStringLiteral("Lab") };

// The code entry as the page shows it while the room asks for Lab's code.
struct Entry
{
    Entry()
    {
        // Joining without a code is what makes the room ask for one, so it comes before the entry
        // is built.
        rig.room().join(lab);
        entry = std::make_unique<CodeEntry>(rig.app(), lab);
        entry->show();
    }
    QLineEdit *field() const { return entry->field(); }

    // Declared before the entry and therefore destroyed after it, since the entry was built on the
    // rig's app.
    Rig rig;
    std::unique_ptr<CodeEntry> entry;
};

} // namespace

void TestCodeEntry::filter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits") << "0427" << "0427";
    QTest::newRow("letters dropped") << "12a3" << "123";
    QTest::newRow("blanks and punctuation") << "12 3-4." << "1234";
    QTest::newRow("first four only") << "123456" << "1234";
    QTest::newRow("Arabic-Indic digits kept as they are") << QStringLiteral("\u0661\u0662\u0663\u0664")
                                                            << QStringLiteral("\u0661\u0662\u0663\u0664");
    // Numeric in the Unicode sense is wider than the digits: the one-half sign and the Roman
    // numeral four stay, the blank and the x go.
    QTest::newRow("fractions and Roman numerals count") << QStringLiteral("\u00BD x\u2163") << QStringLiteral("\u00BD\u2163");
    // The middle digit takes two UTF-16 units, so this text has four units but three characters.
    // Cutting by units could split such a pair.
    QTest::newRow("a digit beyond the basic plane") << QStringLiteral("1\U0001D7D82") << QStringLiteral("1\U0001D7D82");
    // A 1 with its two combining marks counts once, so six UTF-16 units are four characters and
    // nothing is cut.
    QTest::newRow("keycap 1 is one character") << QStringLiteral("1\uFE0F\u20E3234") << QStringLiteral("1\uFE0F\u20E3234");
    QTest::newRow("nothing numeric") << "abc" << "";
}

void TestCodeEntry::filter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(CodeEntry::filter(typed), kept);
    // characters() is used because size() counts UTF-16 units and would give 6 for the keycap row.
    QVERIFY(CodeEntry::characters(kept) <= CodeEntry::codeLength);
}

void TestCodeEntry::fourthNumberSendsAtOnce()
{
    Entry entry;
    QCOMPARE(entry.entry->prompt(), QStringLiteral("Type the code on Lab's screen"));
    // Four keys but three numbers: the letter is dropped as it is typed and does not count towards
    // sending.
    QTest::keyClicks(entry.field(), QStringLiteral("12a3"));
    QCOMPARE(entry.field()->text(), QStringLiteral("123"));
    QVERIFY(!entry.entry->joinButton()->isEnabled());
    QVERIFY(entry.rig.room().askingCode() == lab);

    QTest::keyClicks(entry.field(), QStringLiteral("4"));
    // Sent: the join began, so the room no longer asks, and the field is empty again.
    QVERIFY(!entry.rig.room().askingCode());
    QCOMPARE(entry.field()->text(), QString());
}

void TestCodeEntry::shortCodesAreNeverSent()
{
    Entry entry;
    QTest::keyClicks(entry.field(), QStringLiteral("123"));
    // Neither Return nor a click on the button, which is disabled at three numbers, gets a short
    // code sent. The text stays, so the user can go on typing.
    QTest::keyClick(entry.field(), Qt::Key_Return);
    QCOMPARE(entry.field()->text(), QStringLiteral("123"));
    QVERIFY(entry.rig.room().askingCode() == lab);
    QTest::mouseClick(entry.entry->joinButton(), Qt::LeftButton);
    QVERIFY(entry.rig.room().askingCode() == lab);
}

void TestCodeEntry::pasteKeepsTheFirstFour()
{
    Entry entry;
    // Five numbers are cut to 1234, and that sends at once, just as typing the fourth number does.
    QApplication::clipboard()->setText(QStringLiteral("12345"));
    entry.field()->setFocus();
    entry.field()->paste();
    QVERIFY(!entry.rig.room().askingCode());
    QCOMPARE(entry.field()->text(), QString());

    // Switched off, the join cannot start: the entry stays, emptied.
    Entry off;
    // Switched off after the entry has made the room ask. The fourth number still triggers the
    // attempt and empties the field, but the room goes on asking for Lab's code.
    off.rig.room().setEnabled(false);
    QTest::keyClicks(off.field(), QStringLiteral("1234"));
    QCOMPARE(off.field()->text(), QString());
    QVERIFY(off.rig.room().askingCode() == lab);
}

void TestCodeEntry::cancelStopsAskingAndSendsNothing()
{
    Entry entry;
    // Set beforehand, to show that cancelling ends the asking without touching the problem text.
    entry.rig.room().setProblem(QStringLiteral("That code didn't work."));
    QTest::keyClicks(entry.field(), QStringLiteral("12"));
    QTest::mouseClick(entry.entry->cancelButton(), Qt::LeftButton);
    QVERIFY(!entry.rig.room().askingCode());
    // The problem line is not the entry's to clear.
    QVERIFY(entry.rig.room().problem());
}

// Widgets and the clipboard need a QApplication, which this macro makes and the guiless one does
// not.
QTEST_MAIN(TestCodeEntry)
#include "TestCodeEntry.moc"
