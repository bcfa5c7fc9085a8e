/*
 * Checks the settings pane for buddies against a fixture app, in both directions: clicks and
 * typing must reach the settings or the trust store, and changes made there must show in the pane.
 * The three widget tests each build their own Rig before the pane, so no setting, route or
 * remembered buddy carries over. The date test needs no pane, as it calls the static formatter
 * with a locale from its table.
 */
#include "buddies/views/BuddiesPane.h"

#include "BuddyFixtures.h"
#include "buddies/BuddyTrustStore.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace BuddyFixtures;

class TestBuddiesPane : public QObject
{
    Q_OBJECT

private slots:
    void controlsWriteTheSettings();
    void openBuddiesSwitchesOrOpensThePopover();
    void rememberedBuddiesAndForget();
    void addedDay_data();
    void addedDay();
};

void TestBuddiesPane::controlsWriteTheSettings()
{
    Rig rig(false);
    BuddiesPane pane(rig.app());
    pane.show();
    QVERIFY(!pane.enabledSwitch()->isChecked());
    QVERIFY(!pane.openButton()->isEnabled());
    QCOMPARE(pane.nameField()->placeholderText(), rig.settings().defaultBuddyName());
    // Whatever the account says: the screenshot run gives its store a demo name.
    rig.settings().setAccountName(QStringLiteral("Sam Taylor"));
    // The name is read by a pane built after the change; the placeholder keeps only the first
    // word, so "Sam Taylor" gives "Sam".
    BuddiesPane demo(rig.app());
    QCOMPARE(demo.nameField()->placeholderText(), QStringLiteral("Sam"));

    pane.enabledSwitch()->click();
    QVERIFY(rig.settings().buddiesEnabled());
    QVERIFY(pane.openButton()->isEnabled());

    QTest::keyClicks(pane.nameField(), QStringLiteral("Ro"));
    // No Return and no loss of focus comes before this check, so the typed text has to reach the
    // settings as it is typed.
    QCOMPARE(rig.settings().buddyName(), QStringLiteral("Ro"));
    rig.settings().setBuddyName(QStringLiteral("Robin"));
    QCOMPARE(pane.nameField()->text(), QStringLiteral("Robin"));

    pane.shareSwitch()->click();
    QVERIFY(rig.settings().buddyShareTask());

    rig.settings().setBuddiesEnabled(false);
    QVERIFY(!pane.enabledSwitch()->isChecked());
    QVERIFY(!pane.openButton()->isEnabled());
    // Off greys out only the way into the popover.
    QVERIFY(pane.nameField()->isEnabled());
    QVERIFY(pane.shareSwitch()->isEnabled());
}

void TestBuddiesPane::openBuddiesSwitchesOrOpensThePopover()
{
    Rig rig;
    BuddiesPane pane(rig.app());
    RecordingStatusItem &item = rig.model.statusItem;

    // A closed popover opens on the buddies page.
    pane.openButton()->click();
    QCOMPARE(item.opened.size(), 1);
    QVERIFY(item.opened.first() == Route::buddies);

    // An open one switches its page without opening again.
    rig.app().setRoute(Route::today);
    pane.openButton()->click();
    QCOMPARE(item.opened.size(), 1);
    QVERIFY(rig.app().route() == Route::buddies);

    // Without a status item nothing happens.
    rig.app().setStatusItem(nullptr);
    // The step before left the route on buddies. Moving it away first is what lets the last check
    // notice a click that still switched the page.
    rig.app().setRoute(Route::main);
    pane.openButton()->click();
    QVERIFY(rig.app().route() == Route::main);
}

void TestBuddiesPane::rememberedBuddiesAndForget()
{
    Rig rig;
    BuddyTrustStore &trust = rig.room().trust();
    BuddiesPane pane(rig.app());
    pane.show();
    QCOMPARE(pane.rememberedTexts(), QStringList { "Nobody yet." });
    QVERIFY(pane.forgetButtons().isEmpty());

    trust.remember(QStringLiteral("a"), QStringLiteral("<b>Ana</b>"), QByteArray(32, 'a'));
    trust.remember(QStringLiteral("b"), QStringLiteral("Bo"), QByteArray(32, 'b'));
    // The expected day is made from the stored time with the pane's own formatter, so the test
    // depends on neither today's date nor the machine's locale.
    const QString day = BuddiesPane::addedDay(trust.buddies().first().added.toLocalTime().date());
    QCOMPARE(pane.rememberedTexts(), (QStringList { "<b>Ana</b>", day, "Bo", day }));
    QCOMPARE(pane.forgetButtons().size(), 2);

    pane.forgetButtons().first()->click();
    QVERIFY(!trust.key(QStringLiteral("a")));
    QCOMPARE(pane.rememberedTexts(), (QStringList { "Bo", day }));
    // The buttons are asked for again after each forget: the first one now belongs to Bo, whose
    // row has moved up.
    pane.forgetButtons().first()->click();
    QCOMPARE(pane.rememberedTexts(), QStringList { "Nobody yet." });
}

void TestBuddiesPane::addedDay_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("C") << "C" << "15 Dec 2026";
    QTest::newRow("en_US") << "en_US" << "Dec 15, 2026";
    QTest::newRow("en_GB") << "en_GB" << "15 Dec 2026";
}

void TestBuddiesPane::addedDay()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(BuddiesPane::addedDay(QDate(2026, 12, 15), QLocale(locale)), text);
}

QTEST_MAIN(TestBuddiesPane)
#include "TestBuddiesPane.moc"
