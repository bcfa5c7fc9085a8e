/*
 * Pictures the privacy pane twice over the same staged data, once in the settings window and once
 * as a whole form after an export that could not be written. The data goes into the history, jar,
 * learned rules and plan of the staged model before a pane is built. The failed export is a real
 * call to the pane's export with the save chooser swapped for the moment, so the order of swap,
 * export and reset matters.
 */
#include "snapshots/Shots.h"

#include "app/WindowManager.h"
#include "companion/views/Environment.h"
#include "sensing/LearnedRules.h"
#include "settings/PrivacyPane.h"
#include "settings/SettingsView.h"
#include "snapshots/PaneShots.h"
#include "snapshots/StagedModel.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// A few weeks of use: days of statistics, thoughts in the jar, learned rules and a plan.
void stageData(StagedModel &staged)
{
    // One reading of the staged clock serves every date below, so history, jar and plan cannot
    // fall on different days.
    AppModel &model = staged.model();
    const QDateTime now = staged.clock().now();
    HistoryFile history;
    // Twelve days in a row, counting back from today at 0 to 11. Focus grows with age, from 3600
    // seconds today to 3600 + 11 * 300 = 6900 on the oldest, so no two days look alike.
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
        // Items are put together by hand here, so each needs its own id and date; the same goes
        // for the plan below.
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
        // The key is made by the same function as the history's newest day, which places the plan
        // on today.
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
                return PaneShots::window(staged, SettingsPane::privacy);
            } },
        { QStringLiteral("settings-privacy-export-failed"),
            [](StagedModel &staged) {
                stageData(staged);
                staged.settings().setStoredWorkHours(true);
                staged.settings().setStoredBreakCoach(true);
                // The pane has no parent until wholeForm puts it in a frame, which then owns it.
                auto *pane = new PrivacyPane(staged.model());
                // A place in a folder that is not there: the write fails and nothing is written.
                QTemporaryDir nowhere;
                // The temporary folder exists but its "gone" subfolder is never created, so the
                // path cannot be opened on any machine. The folder itself is removed when this
                // function returns.
                const QString missing = nowhere.filePath(QStringLiteral("gone/zy-data.json"));
                // The chooser is set on the class, not on this pane, and stands in for the save
                // dialog. It must be in place before the export and cleared after it, or later
                // exports in the same process would get this dead path too.
                PrivacyPane::setSaveChooser([missing](QWidget *, const QString &) { return missing; });
                pane->exportData();
                PrivacyPane::setSaveChooser({});
                // Framed after the export, so the height is measured with the pane as the failure
                // left it.
                return PaneShots::wholeForm(staged, pane);
            } },
    };
}
