#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "app/WindowManager.h"
#include "sensing/LearnedRules.h"
#include "settings/PrivacyPane.h"
#include "settings/SettingsView.h"
#include "snapshots/StagedModel.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The settings window's content on a pane, at the size the window opens at.
std::unique_ptr<QWidget> window(StagedModel &staged, SettingsPane pane)
{
    AppModel &model = staged.model();
    model.setSettingsPane(pane);
    auto frame = std::make_unique<QWidget>();
    frame->setAutoFillBackground(true);
    frame->setFixedSize(WindowManager::settingsSize);
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new SettingsView(model, frame.get());
    layout->addWidget(view);
    zyEnvironment(view, model);
    return frame;
}

// A whole pane form at the width the window gives it.
std::unique_ptr<QWidget> wholeForm(StagedModel &staged, QWidget *form)
{
    auto frame = std::make_unique<QWidget>();
    frame->setAutoFillBackground(true);
    frame->setFixedWidth(WindowManager::settingsSize.width() - 200);
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(28, 22, 28, 22);
    form->setParent(frame.get());
    layout->addWidget(form);
    zyEnvironment(frame.get(), staged.model());
    frame->ensurePolished();
    layout->activate();
    const int height = frame->heightForWidth(frame->width());
    if (height > 0)
        frame->setFixedHeight(height);
    return frame;
}

// A few weeks of use: days of statistics, thoughts in the jar, learned rules and a plan.
void stageData(StagedModel &staged)
{
    AppModel &model = staged.model();
    const QDateTime now = staged.clock().now();
    HistoryFile history;
    for (int back = 0; back < 12; ++back) {
        DayStats day;
        day.focusSeconds = 3600 + back * 300;
        day.sessionsStarted = 2;
        history.days.insert(HistoryStore::dayKey(now.addDays(-back)), day);
    }
    history.recentTasks = { QStringLiteral("Write the quarterly report") };
    model.history().setFile(history);

    QList<JarItem> jar;
    for (const QString &text : { QStringLiteral("Call the dentist"), QStringLiteral("Look up that sci-fi book"),
             QStringLiteral("Reply to Sam about Friday") }) {
        JarItem item;
        item.id = QUuid::createUuid();
        item.text = text;
        item.createdAt = now;
        jar << item;
    }
    model.jar().setItems(jar);

    model.learned().setRules({ { QStringLiteral("domain:stackoverflow.com"), { QStringLiteral("parser") } },
        { QStringLiteral("app:org.gnome.Terminal"), { QStringLiteral("build") } } });

    PlanFile plan;
    for (const QString &text : { QStringLiteral("Write the quarterly report"), QStringLiteral("Answer mail") }) {
        PlanItem item;
        item.id = QUuid::createUuid();
        item.text = text;
        item.estimate = 25;
        item.day = HistoryStore::dayKey(now);
        plan.items << item;
    }
    model.plan().setFile(plan);
}

} // namespace

// Pictures of the privacy pane.
QList<Shot> PrivacyPaneShots::shots()
{
    return {
        { QStringLiteral("settings-privacy"),
            [](StagedModel &staged) {
                stageData(staged);
                return window(staged, SettingsPane::privacy);
            } },
        { QStringLiteral("settings-privacy-export-failed"),
            [](StagedModel &staged) {
                stageData(staged);
                staged.settings().setStoredWorkHours(true);
                staged.settings().setStoredBreakCoach(true);
                auto *pane = new PrivacyPane(staged.model());
                // A place in a folder that is not there: the write fails and nothing is written.
                QTemporaryDir nowhere;
                const QString missing = nowhere.filePath(QStringLiteral("gone/zy-data.json"));
                PrivacyPane::setSaveChooser([missing](QWidget *, const QString &) { return missing; });
                pane->exportData();
                PrivacyPane::setSaveChooser({});
                return wholeForm(staged, pane);
            } },
    };
}
