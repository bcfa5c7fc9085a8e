/*
 * Builds shots of the egg bubble and the paperclip nudge. Two small factories turn their arguments
 * into a named function, which writes the state into the staged model when it is called and then
 * makes the widget over that model.
 */
#include "snapshots/Shots.h"

#include "companion/Occasion.h"
#include "companion/views/Environment.h"
#include "panels/EggBubble.h"
#include "panels/NudgeRoot.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

namespace {

// The nudge root with `kind` up, as the model shows it.
std::unique_ptr<QWidget> nudge(StagedModel &staged, const NudgeKind &kind)
{
    AppModel &model = staged.model();
    // The model's time and the nudge's arrival come from the same staged clock, so the nudge is
    // shown as just arrived.
    model.setNow(staged.clock().now());
    model.setNudge(kind);
    model.setShownNudge(kind);
    model.setNudgeShownAt(staged.clock().now());
    auto root = std::make_unique<NudgeRoot>(model);
    zyEnvironment(root.get(), model);
    return root;
}

Shot paperclip(const QString &name, PaperclipTip tip, bool justFound, std::optional<QString> reply)
{
    // Captured by value because the function is called after paperclip has returned. The flag and
    // the reply go in before nudge builds the root.
    return { name, [=](StagedModel &staged) {
                staged.model().setPaperclipJustFound(justFound);
                staged.model().setPaperclipReply(reply);
                return nudge(staged, NudgeKind::paperclip(tip));
            } };
}

Shot egg(const QString &name, const QString &line, std::optional<Guest> guest)
{
    // The line comes in by reference, so the copy made here keeps the text alive until the shot is
    // drawn.
    return { name, [=](StagedModel &staged) -> std::unique_ptr<QWidget> {
                staged.model().setEggLine(line);
                staged.model().setEggGuest(guest);
                auto bubble = std::make_unique<EggBubble>(staged.model());
                zyEnvironment(bubble.get(), staged.model());
                return bubble;
            } };
}

} // namespace

QList<Shot> SurpriseShots::shots()
{
    return {
        egg(QStringLiteral("125-egg-bubble-long"),
            QStringLiteral("Everyone's been focused for 25 minutes. Look at you lot. Honestly, I'm proud, and a bit "
                           "suspicious, and I'd like to know who put you up to it."),
            Guest::partyPopper),
        paperclip(QStringLiteral("129-paperclip-found-again"), PaperclipTip::found, false, std::nullopt),
    };
}
