#include "TestSupport.h"

#include "sensing/WorkSchedule.h"
#include "snapshots/StagedRun.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// The workday routine, the nudges and the capture-and-panes steps of the screenshot run, taken
// once in order on one staged run, as the run takes them.
class TestStagedStepsRoutine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shotsAreWrittenInTheirOrder();
    void onlyTheMorningNudgeCarriesText();
    void stateLeftForTheNextSteps();

private:
    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<StagedRun> m_run;
    // Each change of the nudge text, with the kind on show when it changed.
    QList<std::pair<NudgeKind::Kind, QString>> m_nudgeTexts;
};

void TestStagedStepsRoutine::initTestCase()
{
    m_storage = std::make_unique<ScopedStorage>();
    m_folder = std::make_unique<QTemporaryDir>();
    m_run = std::make_unique<StagedRun>(m_folder->path());
    QVERIFY2(m_run->open(), qPrintable(m_run->problem()));
    AppModel &model = m_run->model();
    connect(&model, &AppModel::nudgeTextChanged, this, [this, &model] {
        m_nudgeTexts.append({ model.shownNudge().kind, model.nudgeText() });
    });
    StagedSteps::workdayRoutine(*m_run);
    StagedSteps::nudges(*m_run);
    StagedSteps::captureAndPanes(*m_run);
}

void TestStagedStepsRoutine::cleanupTestCase()
{
    m_run.reset();
    m_folder.reset();
    m_storage.reset();
}

void TestStagedStepsRoutine::shotsAreWrittenInTheirOrder()
{
    const QStringList expected { "30-idle-everything", "31-focus-step-allowed", "32-done-wrapup-unnamed",
        "33-done-wrapup-breadcrumb", "34-session-done-card-wrapup", "35-break-coach", "36-break-over-verdict",
        "37-plan", "38-patterns", "39-today-extras", "40-nudge-morning", "41-nudge-offer", "42-nudge-drift",
        "43-nudge-end-of-day", "44-nudge-check-in", "45-nudge-stuck", "46-nudge-jar", "47-nudge-calendar",
        "48-quick-capture-start", "49-caught-allowed-later", "50-settings-starting", "51-settings-workday",
        "52-settings-coaching", "53-onboarding-mode" };
    QCOMPARE(m_run->written(), expected);
    QCOMPARE(m_run->unwritten(), QString());
    const QDir folder(m_folder->path());
    for (const QString &name : expected) {
        const QImage image(folder.filePath(name + QStringLiteral(".png")));
        QVERIFY2(!image.isNull(), qPrintable(name));
    }
    // The three panes fill at least the frames they are drawn in.
    QCOMPARE(QImage(folder.filePath("50-settings-starting.png")).width(), 620);
    QVERIFY(QImage(folder.filePath("51-settings-workday.png")).height() >= 1300);
    QVERIFY(QImage(folder.filePath("52-settings-coaching.png")).height() >= 1000);
}

void TestStagedStepsRoutine::onlyTheMorningNudgeCarriesText()
{
    // The text is set for the morning card and emptied for the offer after it; the six after
    // that find it empty already.
    QCOMPARE(m_nudgeTexts.size(), 2);
    QVERIFY(m_nudgeTexts[0].first == NudgeKind::Kind::morning);
    QCOMPARE(m_nudgeTexts[0].second, QStringLiteral("Finish the pricing table"));
    QVERIFY(m_nudgeTexts[1].first == NudgeKind::Kind::offer);
    QCOMPARE(m_nudgeTexts[1].second, QString());
    AppModel &model = m_run->model();
    QVERIFY(model.shownNudge().kind == NudgeKind::Kind::calendarStarted);
    QCOMPARE(model.nudgeShownAt(), std::optional<QDateTime>(m_run->start()));
    QCOMPARE(m_run->settings().tomorrowFirst(), QStringLiteral("Finish the pricing table"));
}

void TestStagedStepsRoutine::stateLeftForTheNextSteps()
{
    AppModel &model = m_run->model();
    SettingsStore &settings = m_run->settings();
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(model.route() == Route::main);
    QVERIFY(!model.session());
    QVERIFY(!model.allowedNow());
    QVERIFY(settings.preset() == UsagePreset::workday);
    // The Reddit slot stands half an hour after T, whatever the hour of the run, so the Caught
    // card had a later slot to offer; every day is a work day and the day never ends.
    QCOMPARE(settings.allowedWindows().size(), 1);
    const AllowedWindow slot = settings.allowedWindows().first();
    QCOMPARE(slot.target, StagedRun::siteKey);
    QCOMPARE(slot.label, QStringLiteral("Reddit"));
    const int minute = WorkSchedule::minuteOfDay(m_run->start());
    QCOMPARE(slot.start, std::min(minute + 30, 1438));
    QCOMPARE(slot.end, std::min(slot.start + 30, 1439));
    if (minute < 1438)
        QCOMPARE(model.nextAllowed(model.relevance()), std::optional<AllowedWindow>(slot));
    QCOMPARE(settings.workDays(), (QList<int> { 1, 2, 3, 4, 5, 6, 7 }));
    QCOMPARE(settings.workStart(), 0);
    QCOMPARE(settings.workEnd(), 1439);
    // The routine's demo days are in: today with its routine counters and nine before it.
    QCOMPARE(model.history().file().days.size(), 10);
    QCOMPARE(model.history().today().screenBreaks, 1);
    QCOMPARE(model.plan().todayOpen().size(), 2);
    QVERIFY(model.relevance() == Relevance::distracting(QStringLiteral("Reddit"), StagedRun::siteKey));
}

QTEST_MAIN(TestStagedStepsRoutine)
#include "TestStagedStepsRoutine.moc"
