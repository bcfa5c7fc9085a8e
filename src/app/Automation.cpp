#include "app/Automation.h"

#include "app/DataSafety.h"
#include "engine/AppModel.h"
#include "platform/AppInstance.h"
#include "storage/SettingRanges.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"

namespace Automation {

QString refusal()
{
    return QStringLiteral("Turn on “Shortcuts and zy:// links” in ZU! Settings → Starting first.");
}

void runCommand(const ExternalCommand &command, const AppInstance::Answer &answer)
{
    AppModel *model = AppModel::shared();
    if (!model || !model->settings().allowAutomation()) {
        answer(refusal());
        return;
    }
    // A change that could not be saved is no success: the caller hears why, once the saves the
    // action asked for are finished.
    const quint64 writes = Storage::writeCount();
    model->perform(command);
    Storage::whenSaved([writes, answer] {
        if (const auto failure = Storage::failureSince(writes))
            answer(DataSafety::saveFailure(failure->fileName, failure->systemError, failure->error));
        else
            answer({});
    });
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
