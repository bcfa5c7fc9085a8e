#pragma once

// A launch of the program on fakes, for the tests of the shell: the model comes from a rig and
// every piece the delegate makes is kept where the test sees it.

#include "app/AppDelegate.h"

#include "engine/EngineFakes.h"
#include "platform/SessionEnd.h"
#include "platform/fake/FakeAppInstance.h"
#include "platform/fake/FakeMotionPreference.h"
#include "platform/fake/FakeStatusIcon.h"

// SessionEnd adds no signals of its own to the interface, so a test emits the interface's.
class FakeSessionEnd : public SessionEnd
{
};

struct Launcher
{
    explicit Launcher(QStringList arguments = { QStringLiteral("zy") })
    {
        launch.arguments = std::move(arguments);
        launch.makeModel = [this] {
            ++modelsMade;
            rig.build();
            rig.settings->setHasOnboarded(true);
            return std::move(rig.model);
        };
        launch.makeStatusIcon = [this] {
            auto made = std::make_unique<FakeStatusIcon>();
            icon = made.get();
            return made;
        };
        launch.makeInstance = [this] {
            auto made = std::make_unique<FakeAppInstance>();
            made->setAnswer(answer, answerProblem);
            made->setLinksLeftOut(linksLeftOut);
            instance = made.get();
            return made;
        };
        launch.makeSessionEnd = [this] {
            auto made = std::make_unique<FakeSessionEnd>();
            sessionEnd = made.get();
            return made;
        };
        launch.makeMotionPreference = [this] {
            auto made = std::make_unique<FakeMotionPreference>();
            made->setReduceMotion(reduceMotion);
            motion = made.get();
            return made;
        };
        launch.snapshot = [this](const QString &directory) {
            snapshots << directory;
            return snapshotProblem;
        };
        launch.quit = [this] {
            ++quits;
            if (onQuit)
                onQuit();
        };
    }

    AppDelegate &delegate()
    {
        if (!made)
            made = std::make_unique<AppDelegate>(launch);
        return *made;
    }

    ModelRig rig;
    AppDelegate::Launch launch;
    AppInstance::Claim answer = AppInstance::Claim::primary;
    QString answerProblem; // the line a lockFailed answer comes with
    qsizetype linksLeftOut = 0; // what a forwarded answer did not hand over
    bool reduceMotion = false;
    int modelsMade = 0;
    int quits = 0;
    std::function<void()> onQuit;
    QStringList snapshots;
    QString snapshotProblem;
    FakeStatusIcon *icon = nullptr;
    FakeAppInstance *instance = nullptr;
    FakeSessionEnd *sessionEnd = nullptr;
    FakeMotionPreference *motion = nullptr;
    std::unique_ptr<AppDelegate> made;
};

