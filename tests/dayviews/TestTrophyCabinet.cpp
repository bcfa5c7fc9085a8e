/*
 * Checks the trophies page by building a model from a test rig, putting a known progress record
 * into it and reading back the labels, badges and colours the view exposes. Records are mostly set
 * before the view is made, so those tests cover the first fill; one test changes the record and
 * the clock under an open view. The clock is set by hand, so the day counts don't depend on when
 * the tests run.
 */
#include "dayviews/TrophiesView.h"

#include "companion/views/Environment.h"
#include "companion/views/Palette.h"
#include "dayviews/SymbolBadge.h"
#include "engine/EngineFakes.h"
#include "engine/Fmt.h"
#include "popover/PopoverRoot.h"
#include "storage/ProgressStore.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <ctime>

namespace {

// Reads the palette role a QLabel draws plain text with, so it checks the colour assigned and not
// the pixels painted.
QColor colourOf(QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// The rig's clock: Monday 2026-03-09, 9:00 UTC.
QDateTime at(int day)
{
    // Counts backwards: at(2) is 7 March at 8:00, and at(0) is an hour before the rig's clock, so
    // no unlock lies in the future.
    return QDateTime(QDate(2026, 3, 9).addDays(-day), QTime(8, 0), Qt::UTC);
}

} // namespace

// Qt Test runs initTestCase once, then the other slots in the order declared, with the _data slot
// feeding rows to its namesake. Each test builds its own rig, so none relies on what another
// recorded.
class TestTrophyCabinet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // tzset makes the C library reread TZ. Under another zone local dates could differ from
        // the UTC ones used here: 00:00:05 UTC on 10 March is still 9 March in New York.
        qputenv("TZ", "UTC");
        tzset();
    }

    void nothingEarnedYet()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        TrophiesView view(model);
        view.show();
        QCOMPARE(view.count()->text(), QStringLiteral("0 of 17"));
        QCOMPARE(view.statValues(), QStringList({ "0", "0", "0" }));
        const QList<TrophyRow *> rows = view.rows();
        QCOMPARE(rows.size(), 17);
        for (int i = 0; i < rows.size(); ++i) {
            TrophyRow *row = rows.at(i);
            QVERIFY(!row->earned());
            QCOMPARE(row->badge()->symbol(), QStringLiteral("lock.fill"));
            QCOMPARE(row->badge()->ink(), Palette::inkFaint());
            QCOMPARE(row->badge()->disc(), Palette::paperDeep());
            // Rows follow the catalogue's order, and a locked row still shows its title and blurb.
            QCOMPARE(row->title()->text(), Achievement::all().at(i).title);
            QCOMPARE(colourOf(row->title()), Palette::inkSoft());
            QCOMPARE(row->detail()->text(), Achievement::all().at(i).blurb);
            // A locked row has no date label at all, so date() is null until the trophy is earned.
            QVERIFY(!row->date());
        }
    }

    void earnedTrophiesKeepTheirPlaces()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setNow(rig.clock.now());
        ProgressFile file;
        // Each entry is an id, the time of unlocking and an optional text of its own; without one
        // the row falls back to the catalogue's blurb, as paidUp shows below.
        file.unlocked = { { QStringLiteral("paidUp"), at(2), std::nullopt },
            { QStringLiteral("boomerang"), at(1), QStringLiteral("Back in 6 seconds from <i>YouTube</i>.") },
            // An id from a newer catalogue only raises the count.
            { QStringLiteral("moonWalk"), at(1), std::nullopt } };
        // The two streaks differ so that showing the wrong one would fail: the second statistic
        // must be 12.
        file.streak = 0;
        file.bestStreak = 12;
        model.progress().setFile(file);
        TrophiesView view(model);
        view.show();

        QCOMPARE(view.count()->text(), QStringLiteral("3 of 17"));
        QCOMPARE(view.statValues(), QStringList({ "0", "12", "0" }));
        const QList<TrophyRow *> rows = view.rows();
        QCOMPARE(rows.size(), 17);
        for (int i = 0; i < rows.size(); ++i) {
            const Achievement &trophy = Achievement::all().at(i);
            const bool earned = trophy.id == QLatin1String("paidUp") || trophy.id == QLatin1String("boomerang");
            QCOMPARE(rows.at(i)->earned(), earned);
            QCOMPARE(rows.at(i)->badge()->symbol(), earned ? trophy.symbol : QStringLiteral("lock.fill"));
        }
        // 7 and 16 are catalogue positions; reordering the catalogue means changing them.
        TrophyRow *boomerang = rows.at(7);
        QCOMPARE(boomerang->detail()->text(), QStringLiteral("Back in 6 seconds from <i>YouTube</i>."));
        // text() returns the same string in either format, so only this check proves that the tags
        // are shown literally and not rendered as italics.
        QCOMPARE(boomerang->detail()->textFormat(), Qt::PlainText);
        QCOMPARE(boomerang->badge()->disc(), Palette::lime());
        QCOMPARE(colourOf(boomerang->title()), Palette::ink());
        QCOMPARE(boomerang->date()->text(), Fmt::day(at(1)));
        TrophyRow *paidUp = rows.at(16);
        QCOMPARE(paidUp->detail()->text(), Achievement::all().at(16).blurb);
    }

    void daysRunning_data()
    {
        QTest::addColumn<QList<int>>("daysBack");
        QTest::addColumn<QString>("running");
        // Today may still be empty without ending the run: 8, 7 and 6 March count as 3.
        QTest::newRow("three days before today") << QList<int> { 1, 2, 3 } << "3";
        QTest::newRow("today and the three before") << QList<int> { 0, 1, 2, 3 } << "4";
        // The newest day is 7 March, which touches neither today nor yesterday, so the run is 0.
        QTest::newRow("none yesterday") << QList<int> { 2, 3, 4 } << "0";
    }

    void daysRunning()
    {
        QFETCH(QList<int>, daysBack);
        QFETCH(QString, running);
        ModelRig rig;
        AppModel &model = rig.build();
        model.setNow(rig.clock.now());
        ProgressFile file;
        for (int back : daysBack)
            file.days << QDate(2026, 3, 9).addDays(-back).toString(Qt::ISODate);
        model.progress().setFile(file);
        TrophiesView view(model);
        view.show();
        QCOMPARE(view.statValues().at(2), running);
    }

    // Tab goes from trophy to trophy, the list scrolling to each, and each reads as one piece
    // of text.
    void theKeyboardReachesEveryTrophy()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.progress().grant(QStringLiteral("first"), std::nullopt, rig.clock.now());
        TrophiesView view(model);
        zyEnvironment(&view, model);
        view.show();
        view.activateWindow();
        // Without an active window QApplication::focusWidget() is null and the key clicks below
        // would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        const QList<TrophyRow *> rows = view.rows();
        rows.first()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QAccessible::queryAccessibleInterface(rows.first())->role(), QAccessible::StaticText);
        QVERIFY(rows.first()->accessibleName().startsWith(rows.first()->title()->text() + QStringLiteral(", ")));
        for (int i = 1; i < rows.size(); ++i) {
            // The key goes to whichever widget holds the focus, so a row that is skipped or keeps
            // Tab to itself fails at its own index.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), rows.at(i));
        }
        // The last one is in view.
        TrophyRow *last = rows.last();
        // The row's parent is the scrolled content and the parent of that is the viewport; another
        // widget nested between them would break this lookup.
        QWidget *viewport = last->parentWidget()->parentWidget();
        const QRect seen(last->mapTo(viewport, QPoint(0, 0)), last->size());
        QVERIFY(viewport->rect().contains(seen));
    }

    void followsTheRecordAndTheClockWhileOpen()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setNow(rig.clock.now());
        ProgressFile file;
        file.days = { QStringLiteral("2026-03-08"), QStringLiteral("2026-03-09") };
        model.progress().setFile(file);
        TrophiesView view(model);
        view.show();
        QCOMPARE(view.statValues().at(2), QStringLiteral("2"));

        // No events are processed between the grant and the checks, so the view has to update
        // within the call itself.
        model.progress().grant(QStringLiteral("first"), std::nullopt, rig.clock.now());
        QVERIFY(view.rows().at(0)->earned());
        QCOMPARE(view.count()->text(), QStringLiteral("1 of 17"));

        // Past midnight with nothing counted yet today, yesterday still carries the run.
        model.setNow(QDateTime(QDate(2026, 3, 10), QTime(0, 0, 5), Qt::UTC));
        QCOMPARE(view.statValues().at(2), QStringLiteral("2"));
        // Yesterday is now 10 March, which has no entry, so the run of 8 and 9 March is over.
        model.setNow(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 5), Qt::UTC));
        QCOMPARE(view.statValues().at(2), QStringLiteral("0"));
    }

    void thePopoverShowsThePageOnItsRoute()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        // The route is set before the root exists, so this covers the screen chosen at the start,
        // not a later change of route.
        model.setRoute(Route::trophies);
        PopoverRoot root;
        zyEnvironment(&root, model);
        root.show();
        QVERIFY(qobject_cast<TrophiesView *>(root.screenWidget()));
    }
};

QTEST_MAIN(TestTrophyCabinet)
#include "TestTrophyCabinet.moc"
