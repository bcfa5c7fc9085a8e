/*
 * Checks the onboarding pictures at three levels: that the list of shots reaches each step, that
 * each shot renders to a file of the right size and ground, and that the shots of particular
 * states really show them. The tests build a view from a StagedModel through the shot's own make
 * function. They then read the steps and pages directly, or pass the view through
 * Snapshotter::render and inspect the PNG it wrote.
 */
#include "settings/OnboardingModeStep.h"
#include "settings/OnboardingPermissionStep.h"
#include "settings/OnboardingShortcutStep.h"
#include "settings/OnboardingView.h"
#include "snapshots/Shots.h"
#include "snapshots/Snapshotter.h"
#include "snapshots/StagedModel.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestOnboardingShots : public QObject
{
    Q_OBJECT

private slots:
    void everyStepIsPictured();
    void drawnOnPaperAtTheWindowSize_data();
    void drawnOnPaperAtTheWindowSize();
    void theStatesAreStaged();

private:
    std::unique_ptr<QWidget> make(const QString &name, StagedModel &staged);
};

std::unique_ptr<QWidget> TestOnboardingShots::make(const QString &name, StagedModel &staged)
{
    // The list is kept in a local because the iterator found below points into it. An unknown name
    // gives a null view, which the picture test catches with QVERIFY.
    const QList<Shot> shots = OnboardingShots::shots();
    const auto shot = std::find_if(shots.begin(), shots.end(), [&](const Shot &s) { return s.name == name; });
    return shot == shots.end() ? nullptr : shot->make(staged);
}

void TestOnboardingShots::everyStepIsPictured()
{
    QList<int> steps;
    for (const Shot &shot : OnboardingShots::shots()) {
        // Declared before the view, so the view is destroyed first and the model it was built from
        // outlives it.
        StagedModel staged;
        std::unique_ptr<QWidget> view = shot.make(staged);
        auto *flow = qobject_cast<OnboardingView *>(view.get());
        QVERIFY2(flow, qPrintable(shot.name));
        // Several shots may stand on one step, and only its first appearance counts: steps 0, 1,
        // 1, 2, 3, 4 are recorded as 0, 1, 2, 3, 4. The comparison below therefore also fixes the
        // order in which steps first appear.
        if (!steps.contains(flow->step()))
            steps << flow->step();
    }
    QCOMPARE(steps, (QList<int> { 0, 1, 2, 3, 4 }));
}

void TestOnboardingShots::drawnOnPaperAtTheWindowSize_data()
{
    QTest::addColumn<QString>("name");
    for (const Shot &shot : OnboardingShots::shots())
        QTest::newRow(qPrintable(shot.name)) << shot.name;
}

void TestOnboardingShots::drawnOnPaperAtTheWindowSize()
{
    QFETCH(QString, name);
    QTemporaryDir folder;
    StagedModel staged;
    std::unique_ptr<QWidget> view = make(name, staged);
    QVERIFY(view);
    const QString file = folder.filePath(name + QStringLiteral(".png"));
    QVERIFY(Snapshotter::render(*view, file));
    const QImage image(file);
    // Dividing by the pixel ratio gives the logical size: at a ratio of 2, an image of 1120 by
    // 1320 pixels counts as 560 by 660.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(560, 660));
    const QPoint corner(image.width() - 2, image.height() - 2);
    QCOMPARE(QColor(image.pixel(corner)), QColor(0xF4, 0xF1, 0xEA));
}

// The pictures of states show those states, not the first moment of the page.
void TestOnboardingShots::theStatesAreStaged()
{
    {
        StagedModel staged;
        std::unique_ptr<QWidget> view = make(QStringLiteral("onboarding-2-permission-wayland"), staged);
        // The cast gives null when another step's page is current, so the check below also proves
        // that the shot stands on the permission step.
        auto *page = qobject_cast<OnboardingPermissionStep *>(static_cast<OnboardingView *>(view.get())->currentStep());
        QVERIFY(page);
        // A child widget counts as visible only once its window is shown, so the banner check
        // would fail without this.
        view->show();
        QVERIFY(page->refusedBanner()->isVisible());
    }
    {
        StagedModel staged;
        std::unique_ptr<QWidget> view = make(QStringLiteral("onboarding-4-mode-workday"), staged);
        auto *page = qobject_cast<OnboardingModeStep *>(static_cast<OnboardingView *>(view.get())->currentStep());
        QVERIFY(page);
        QVERIFY(page->choice() == UsagePreset::workday);
    }
    {
        StagedModel staged;
        std::unique_ptr<QWidget> view = make(QStringLiteral("onboarding-5-shortcut-answer"), staged);
        auto *page = qobject_cast<OnboardingShortcutStep *>(static_cast<OnboardingView *>(view.get())->currentStep());
        QVERIFY(page);
        view->show();
        // Runs the event loop for a moment, so that whatever showing the page sets off has had its
        // chance before the answer and the resting demo are checked.
        QTest::qWait(100);
        QVERIFY(page->confirmed());
        QVERIFY(!page->demoRunning());
    }
}

QTEST_MAIN(TestOnboardingShots)
#include "TestOnboardingShots.moc"
