#include "app/Automation.h"

#include "app/DataSafety.h"
#include "engine/AppModel.h"
#include "platform/AppInstance.h"
#include "storage/SettingRanges.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"

#include <QTimer>

#include <memory>

namespace Automation {

QString refusal()
{
    return QStringLiteral("Turn on “Shortcuts and zy:// links” in ZU! Settings → Starting first.");
}

QString stillSaving()
{
    return QStringLiteral("ZU! made the change, but the disk is slow: the save is still under way.");
}

void runCommand(const ExternalCommand &command, const AppInstance::Answer &answer)
{
    runCommandWithin(command, answer, stillSavingAfterMs);
}

void runCommandWithin(const ExternalCommand &command, const AppInstance::Answer &answer, int savingBoundMs)
{
    AppModel *model = AppModel::shared();
    if (!model || !model->settings().allowAutomation()) {
        answer(refusal());
        return;
    }
    // A change that could not be saved is no success: the caller hears why, once the saves the
    // action asked for are finished; while a slow disk still has them, it hears that in time.
    const quint64 writes = Storage::writeCount();
    model->perform(command);
    auto answered = std::make_shared<bool>(false);
    const auto once = [answered, answer](const QString &line) {
        if (*answered)
            return;
        *answered = true;
        answer(line);
    };
    Storage::whenSaved([writes, once] {
        if (const auto failure = Storage::failureSince(writes))
            once(DataSafety::saveFailure(failure->fileName, failure->systemError, failure->error));
        else
            once({});
    });
    if (!*answered)
        QTimer::singleShot(savingBoundMs, [once] { once(stillSaving()); });
}

const QList<Action> &actions()
{
    static const QList<Action> list {
        { ExternalCommand::Kind::start, QStringLiteral("Start a focus session"), QStringLiteral("start"), QString(),
            { { QStringLiteral("Task") },
                { QStringLiteral("Minutes"), AppInstance::defaultMinutes, SettingRanges::sessionMinutes.low,
                    SettingRanges::sessionMinutes.high } } },
        { ExternalCommand::Kind::go, QStringLiteral("Just go"), QStringLiteral("go"), QStringLiteral("Just go"), {} },
        { ExternalCommand::Kind::takeBreak, QStringLiteral("Take a break"), QStringLiteral("break"),
            QStringLiteral("Take a break"), {} },
        { ExternalCommand::Kind::stop, QStringLiteral("End the focus session"), QStringLiteral("stop"),
            QStringLiteral("End session"), {} },
        { ExternalCommand::Kind::jar, QStringLiteral("Throw it in the jar"), QStringLiteral("jar"), QString(),
            { { QStringLiteral("Thought") } } },
    };
    return list;
}

} // namespace Automation
