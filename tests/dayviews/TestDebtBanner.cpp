/*
 * Checks the banner that reminds the user of an unpaid debt, from its wording up to the screens
 * that hold it. The wording is tested as a plain function of the stakes setting and the unpaid
 * list, with no widget involved. The widget tests put a model on fakes, load debts into its
 * progress store, and then click or change a setting to see the banner follow. The store is the
 * shared state: a click on the paid button must reach it, and the banner's next text must come
 * from it.
 */
#include "dayviews/DebtBanner.h"

#include "companion/views/LinkButton.h"
#include "engine/EngineFakes.h"
#include "popover/BreakView.h"
#include "popover/StartScreen.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

// QTest stores table values by meta-type, so the list must be declared before a column or QFETCH
// can carry it.
Q_DECLARE_METATYPE(QList<Debt>)

namespace {

// Each call draws a fresh id, so two debts with the same forfeit are still different debts.
Debt owed(const QString &forfeit, bool paid = false)
{
    return Debt { QUuid::createUuid(), forfeit, QStringLiteral("2026-03-09"), 6, paid };
}

// The banner as a screen holds it: between two neighbours in a column.
struct Holder
{
    explicit Holder(AppModel &model)
    {
        auto *column = new QVBoxLayout(&screen);
        // With no margins and no spacing, the column's height is just the label plus whatever the
        // banner claims, which lets the height test compare exact numbers.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        above = new QLabel(QStringLiteral("above"), &screen);
        column->addWidget(above);
        banner = new DebtBanner(model, QMargins(0, 10, 0, 0), &screen);
        column->addWidget(banner);
        column->addStretch(1);
        screen.setFixedWidth(340);
        screen.show();
    }
    // Asks the layout for the height it wants. The window's actual height would not do, as a shown
    // window need not shrink when a child hides.
    int height() { return screen.sizeHint().height(); }

    // Owns the label and the banner as its children, so the two pointers below must not be
    // deleted.
    QWidget screen;
    QLabel *above = nullptr;
    DebtBanner *banner = nullptr;
};

} // namespace

class TestDebtBanner : public QObject
{
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<bool>("stakes");
        QTest::addColumn<QList<Debt>>("unpaid");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<QString>("owe");
        QTest::addColumn<QString>("more");

        // Shared by two rows, so the same debts are seen hidden with stakes off and shown with
        // stakes on.
        const QList<Debt> three { owed("20 push-ups"), owed("No coffee"), owed("Tidy the desk") };
        QTest::newRow("stakes off") << false << three << false << ""
                                    << "";
        QTest::newRow("nothing owed") << true << QList<Debt>() << false << ""
                                      << "";
        QTest::newRow("one") << true << QList<Debt> { owed("20 push-ups") } << true << "You owe: 20 push-ups"
                             << "";
        QTest::newRow("three: the oldest and 2 more") << true << three << true << "You owe: 20 push-ups"
                                                      << "and 2 more";
        // An empty forfeit is still a debt: the banner shows, with nothing after the colon.
        QTest::newRow("an empty forfeit") << true << QList<Debt> { owed("") } << true << "You owe: "
                                          << "";
        // A further arg() call on text that already holds the forfeit would replace its "%1", so
        // the typed text has to come through untouched.
        QTest::newRow("a forfeit with a placeholder stays as typed")
            << true << QList<Debt> { owed("%1 laps"), owed("x") } << true << "You owe: %1 laps"
            << "and 1 more";
    }

    void shown()
    {
        QFETCH(bool, stakes);
        QFETCH(QList<Debt>, unpaid);
        QFETCH(bool, shows);
        QFETCH(QString, owe);
        QFETCH(QString, more);
        const std::optional<DebtBanner::Shown> shown = DebtBanner::shown(stakes, unpaid);
        QCOMPARE(shown.has_value(), shows);
        // A hidden banner has no texts, so the last two columns are not compared for those rows.
        if (shown) {
            QCOMPARE(shown->debt, unpaid.first());
            QCOMPARE(shown->owe, owe);
            QCOMPARE(shown->more, more);
        }
    }

    void paidSettlesTheDebtShownAndMovesOn()
    {
        ModelRig rig;
        rig.makeSettings().setStoredStakes(true);
        AppModel &model = rig.build();
        ProgressFile file;
        // The paid debt sits first on purpose: the banner has to skip index 0 and start with index
        // 1.
        file.debts = { owed("Paid long ago", true), owed("20 push-ups"), owed("No coffee"), owed("Tidy the desk") };
        model.progress().setFile(file);
        Holder holder(model);
        QVERIFY(holder.banner->isVisible());
        QCOMPARE(holder.banner->oweLabel()->text(), QStringLiteral("You owe: 20 push-ups"));
        // The forfeit is free text, and a label left to detect the format could render it as
        // markup.
        QCOMPARE(holder.banner->oweLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(holder.banner->moreLabel()->text(), QStringLiteral("and 2 more"));

        holder.banner->paidButton()->click();
        QCOMPARE(model.progress().unpaid().size(), 2);
        // Settling marks the debt and leaves it in the file, so the indexes of the others do not
        // shift.
        QVERIFY(model.progress().file().debts.at(1).paid);
        QCOMPARE(holder.banner->oweLabel()->text(), QStringLiteral("You owe: No coffee"));
        QCOMPARE(holder.banner->moreLabel()->text(), QStringLiteral("and 1 more"));

        // This leaves one debt, so there is no "more" to count and that label hides. The next
        // click settles the last one.
        holder.banner->paidButton()->click();
        QVERIFY(holder.banner->moreLabel()->isHidden());
        holder.banner->paidButton()->click();
        QVERIFY(model.progress().unpaid().isEmpty());
        QVERIFY(!holder.banner->isVisible());
    }

    void takesNoSpaceWhileEmpty()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        ProgressFile file;
        file.debts = { owed("20 push-ups") };
        model.progress().setFile(file);
        Holder holder(model);
        // Stakes off: the banner and its 10 above take nothing.
        QVERIFY(!holder.banner->isVisible());
        // A hidden widget drops out of the layout, so only the label above still counts.
        const int empty = holder.height();
        QCOMPARE(empty, holder.above->sizeHint().height());

        // The setting changes under a banner that already exists, which has to react without being
        // built again.
        rig.settings->setStoredStakes(true);
        QVERIFY(holder.banner->isVisible());
        // 10 is the top margin given in Holder, and 32 the least height expected of the banner
        // itself. The exact height is left open.
        QVERIFY(holder.height() >= empty + 10 + 32);

        rig.settings->setStoredStakes(false);
        QVERIFY(!holder.banner->isVisible());
        QCOMPARE(holder.height(), empty);
    }

    void theStartAndBreakScreensCarryIt()
    {
        ModelRig rig;
        rig.makeSettings().setStoredStakes(true);
        AppModel &model = rig.build();
        rig.link();
        ProgressFile file;
        file.debts = { owed("20 push-ups") };
        model.progress().setFile(file);
        StartScreen start(model);
        start.show();
        DebtBanner *banner = start.findChild<DebtBanner *>();
        // isVisible() is true only when the parents are shown too, hence the show() before each
        // search.
        QVERIFY(banner && banner->isVisible());
        BreakView rest(model);
        rest.show();
        banner = rest.findChild<DebtBanner *>();
        QVERIFY(banner && banner->isVisible());
    }
};

QTEST_MAIN(TestDebtBanner)
#include "TestDebtBanner.moc"
