#include "app/Automation.h"

#include "app/DataSafety.h"
#include "engine/AppModel.h"
#include "platform/AppInstance.h"
#include "storage/JarStore.h"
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

QString settingsNotRead()
{
    return QStringLiteral("ZU! could not read its settings, so it takes no commands until it can read them and "
                          "starts again.");
}

void runCommand(const ExternalCommand &command, const AppInstance::Answer &answer)
{
    runCommandWithin(command, answer, stillSavingAfterMs);
}

void runCommandWithin(const ExternalCommand &command, const AppInstance::Answer &answer, int savingBoundMs)
{
    AppModel *model = AppModel::shared();
    if (!model || !model->settings().allowAutomation()) {
        // Turning the switch on would not help: it may well be on in the file, and nothing can
        // be saved into that file in this run.
        answer(model && model->settings().fileNotRead() ? settingsNotRead() : refusal());
        return;
    }
    // A change that could not be saved is no success: the caller hears why, once the saves the
    // action asked for are finished. A disk slower than the caller's patience has not failed:
    // past the bound the change is answered as made (the caller would otherwise try again and
    // make it twice), and a failure after that is the user's to hear, as for any save.
    const quint64 writes = Storage::writeCount();
    const QList<JarItem> &jar = model->jar().items();
    const std::optional<QUuid> newest = jar.isEmpty() ? std::nullopt : std::optional(jar.first().id);
    model->perform(command);
    std::optional<JarItem> thrown;
    if (command.kind == ExternalCommand::Kind::jar && !jar.isEmpty() && jar.first().id != newest)
        thrown = jar.first();
    auto answered = std::make_shared<bool>(false);
    const auto once = [answered, answer](const AppInstance::Reply &reply) {
        if (*answered)
            return;
        *answered = true;
        answer(reply);
    };
    Storage::whenSaved([writes, once, answered, thrown] {
        const auto failure = Storage::failureSince(writes);
        if (!failure) {
            once({});
            return;
        }
        // The caller hears that the thought was not saved and tries again: kept in memory it
        // would be in the jar twice then. Whether it was saved is the jar's own save's to say,
        // whatever other file failed after it: a thought the jar saved is a command carried out
        // (the other file's failure is the user's to hear, as for any save), one it did not is
        // taken out again and the caller hears of the jar. Once the caller was told the change
        // is made, it stays.
        AppModel *model = AppModel::shared();
        const auto jarFailure = thrown ? Storage::failureSince(writes, JarStore::fileName) : std::nullopt;
        if (thrown && !jarFailure) {
            once({});
            return;
        }
        if (jarFailure && !*answered && model)
            model->jar().deleteItem(*thrown);
        const Storage::WriteFailure &told = jarFailure ? *jarFailure : *failure;
        once(DataSafety::saveFailure(told.fileName, told.systemError, told.error));
    });
    if (!*answered)
        QTimer::singleShot(savingBoundMs, [once] { once(AppInstance::Reply::doneStillSaving()); });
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
