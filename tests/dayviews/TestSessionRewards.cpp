/*
 * Checks the block that shows what a finished session earned: a line of praise, a clean streak and
 * newly unlocked trophies. The first slots call the functions that turn stored values into text
 * and rows. The next ones put the widget on a shown parent, change the model and its stores, and
 * expect it to appear, change or hide without being told to. The last slot looks for the block
 * inside the completion screen.
 */
#include "dayviews/SessionRewards.h"

#include "engine/EngineFakes.h"
#include "panels/SpokenCaption.h"
#include "popover/CompleteView.h"
#include "storage/Achievement.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QLabel>
#include <QTest>

namespace {

// The time is fixed and in UTC, so it is the same on each run and machine. An unlock without a
// detail makes its row show the trophy's blurb instead.
Unlock unlocked(const QString &id, std::optional<QString> detail = std::nullopt)
{
    return Unlock { id, QDateTime(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC), detail };
}

} // namespace

class TestSessionRewards : public QObject
{
    Q_OBJECT

private slots:
    void streakText_data()
    {
        QTest::addColumn<bool>("achievements");
        QTest::addColumn<qint64>("streak");
        QTest::addColumn<QString>("text"); // empty: no line
        // The rows stand on both sides of the threshold: 1 gives no line, 2 is the first that
        // does. The last row has a streak of 5, long enough for a line, so only the switch can be
        // what removes it.
        QTest::newRow("1 in a row") << true << qint64(1) << "";
        QTest::newRow("2 in a row") << true << qint64(2) << "Clean streak: 2 in a row.";
        QTest::newRow("3 in a row") << true << qint64(3) << "Clean streak: 3 in a row.";
        QTest::newRow("streaks and trophies off") << false << qint64(5) << "";
    }

    void streakText()
    {
        QFETCH(bool, achievements);
        QFETCH(qint64, streak);
        QFETCH(QString, text);
        // value_or() turns an absent line into an empty string, which is how the table writes "no
        // line".
        QCOMPARE(SessionRewards::streakText(achievements, streak).value_or(QString()), text);
    }

    void unlockRowsKeepTheEnginesOrder()
    {
        // Symbols, titles and blurbs are read from the trophies themselves, so rewording one does
        // not break this slot.
        const Achievement boomerang = *Achievement::find(QStringLiteral("boomerang"));
        const Achievement first = *Achievement::find(QStringLiteral("first"));
        // Three unlocks go in and two rows come out: the unknown id is dropped, and the others
        // keep the order they were given in.
        const QList<SessionRewards::UnlockRow> rows
            = SessionRewards::unlockRows({ unlocked(QStringLiteral("boomerang"), QStringLiteral("Back in 4 seconds.")),
                unlocked(QStringLiteral("noSuchTrophy")), unlocked(QStringLiteral("first")) });
        const QList<SessionRewards::UnlockRow> expected {
            { boomerang.symbol, QStringLiteral("Unlocked: ") + boomerang.title, QStringLiteral("Back in 4 seconds.") },
            { first.symbol, QStringLiteral("Unlocked: ") + first.title, first.blurb },
        };
        QCOMPARE(rows, expected);
    }

    void emptyUntilASessionEarnsSomething()
    {
        ModelRig rig;
        rig.makeSettings().setStoredAchievements(true);
        AppModel &model = rig.build();
        QWidget screen;
        // The screen is the parent and deletes the widget. It has to be shown first, since
        // isVisible() is false for a child of a hidden window and the checks would then say
        // nothing about the block itself.
        auto *rewards = new SessionRewards(model, QMargins(0, 10, 0, 0), &screen);
        screen.show();
        QVERIFY(!rewards->isVisible());

        ProgressFile file;
        // A streak of 1 is one short of earning a line, so the block has nothing to show and stays
        // hidden.
        file.streak = 1;
        model.progress().setFile(file);
        QVERIFY(!rewards->isVisible());

        // The session ends: written praise, a streak of two, two new trophies.
        file.streak = 2;
        model.progress().setFile(file);
        model.setPraiseSpoken(false);
        model.setPraiseLine(QStringLiteral("Not bad."));
        model.setNewUnlocks({ unlocked(QStringLiteral("hatTrick")), unlocked(QStringLiteral("ironFocus")) });
        QVERIFY(rewards->isVisible());
        QVERIFY(rewards->praise());
        QCOMPARE(rewards->praise()->text(), QStringLiteral("Not bad."));
        QCOMPARE(rewards->praise()->symbol(), QStringLiteral("hand.thumbsup.fill"));
        QVERIFY(rewards->streak()->isVisible());
        QCOMPARE(rewards->streak()->text(), QStringLiteral("Clean streak: 2 in a row."));
        QCOMPARE(rewards->shownRows().size(), 2);
        QCOMPARE(rewards->shownRows().at(0).text, QStringLiteral("Unlocked: Hat trick"));

        // The next session starts: the praise and trophies go, the streak line stays.
        model.setPraiseLine(std::nullopt);
        model.setNewUnlocks({});
        QVERIFY(rewards->isVisible());
        QVERIFY(!rewards->praise());
        QVERIFY(rewards->shownRows().isEmpty());
        // By now the streak line alone keeps the block open, so switching achievements off hides
        // the whole block.
        rig.settings->setStoredAchievements(false);
        QVERIFY(!rewards->isVisible());
    }

    void aSpokenLineShowsTheSpeaker()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        QWidget screen;
        auto *rewards = new SessionRewards(model, {}, &screen);
        screen.show();
        // This flag picks the symbol beside the praise: a speaker for a spoken line, a thumbs-up
        // for a written one.
        model.setPraiseSpoken(true);
        model.setPraiseLine(QStringLiteral("Spotless."));
        QCOMPARE(rewards->praise()->symbol(), QStringLiteral("speaker.wave.2.fill"));
    }

    void theCompletionScreenCarriesIt()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        rig.link();
        CompletedSession done;
        done.task = QStringLiteral("Write the report");
        done.minutes = 25;
        done.focusedSeconds = 1500;
        model.setLastCompleted(done);
        model.setPraiseLine(QStringLiteral("Well done."));
        model.setPhase(Phase::complete);
        // The view is made after the session, praise and phase are set, so it has to pick up the
        // state it finds, not just later changes.
        CompleteView view(model);
        view.show();
        auto *rewards = view.findChild<SessionRewards *>();
        QVERIFY(rewards && rewards->isVisible());
    }
};

QTEST_MAIN(TestSessionRewards)
#include "TestSessionRewards.moc"
