#include "TestSupport.h"

#include "buddies/BuddyRoom.h"
#include "snapshots/StagedRun.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// The rewards, buddies and surprise steps of the staged run, on a run of their own.
class TestStagedRewards : public QObject
{
    Q_OBJECT

private slots:
    void theStepsWriteTheirPicturesInOrder();
};

void TestStagedRewards::theStepsWriteTheirPicturesInOrder()
{
    ScopedStorage storage;
    QTemporaryDir folder;
    StagedRun run(folder.path());
    QVERIFY2(run.open(), qPrintable(run.problem()));
    const QDateTime start = run.start();

    StagedSteps::rewards(run);
    const QStringList rewards { "80-idle-smug-hat-debt", "81-focus-crown", "82-caught-memory-stake",
        "83-done-praise-trophies", "84-session-done-card-praise", "85-receipt-view", "86-trophies", "87-receipt",
        "88-achievement-toast", "89-accessories", "90-settings-extras" };
    QCOMPARE(run.written(), rewards);
    // The rewards leave nothing behind for the pictures after them.
    SettingsStore &settings = run.settings();
    QVERIFY(!settings.rememberThings() && !settings.praise() && !settings.livelyEyes() && !settings.achievements()
        && !settings.receipt() && !settings.stakes());
    QVERIFY(run.model().progress().file() == ProgressFile());
    QVERIFY(!run.model().praiseLine());
    QVERIFY(run.model().newUnlocks().isEmpty());
    QCOMPARE(run.model().now(), start);
    QVERIFY(run.model().route() == Route::main);
    // The one catch staged for the memory line stays in today's figures.
    QCOMPARE(run.model().history().today().caught, 2);

    StagedSteps::buddies(run);
    const QStringList buddies { "60-buddies-intro", "61-buddies-lobby", "62-buddies-code", "63-buddies-hosting",
        "64-buddies-joined", "65-focus-with-buddies", "66-idle-room-nearby", "67-poke-bubble", "68-menubar-buddies",
        "69-settings-buddies" };
    QCOMPARE(run.written(), rewards + buddies);
    // Every room pictured lies where nothing answers.
    const BuddyRoom &room = run.model().buddies();
    QCOMPARE(room.nearby().size(), 1);
    QCOMPARE(room.nearby().first().address, StagedRun::demoAddress);
    QCOMPARE(room.nearby().first().port, StagedRun::demoPort);

    StagedSteps::surprises(run);
    const QStringList tail = run.written().mid(rewards.size() + buddies.size());
    QCOMPARE(tail.size(), 14 + 9);
    QCOMPARE(tail.first(), QStringLiteral("100-guests"));
    QCOMPARE(tail.mid(14),
        (QStringList { "105-paperclip-letter", "106-paperclip-letter-yes", "107-paperclip-found", "108-stuck-duck",
            "109-egg-bubble", "110-egg-bubble-paperclip", "111-focus-pumpkin", "112-caught-april-fools",
            "113-settings-extras-surprises" }));
    QVERIFY(run.unwritten().isEmpty());
    // The previews end with the pictures: the day is itself again.
    QVERIFY(!run.model().previewOccasion());
    QVERIFY(!run.model().eggGuest());
    QVERIFY(!run.model().paperclipJustFound());

    // Each picture is a real one of some size.
    const QDir written(folder.path());
    for (const QString &name : run.written()) {
        const QImage image(written.filePath(name + QStringLiteral(".png")));
        QVERIFY2(!image.isNull() && image.width() > 20 && image.height() > 20, qPrintable(name));
    }
}

QTEST_MAIN(TestStagedRewards)
#include "TestStagedRewards.moc"
