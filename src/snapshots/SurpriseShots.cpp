#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "companion/Occasion.h"
#include "panels/EggBubble.h"
#include "panels/NudgeRoot.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

namespace {

// The nudge root with `kind` up, as the model shows it.
std::unique_ptr<QWidget> nudge(StagedModel &staged, const NudgeKind &kind)
{
    AppModel &model = staged.model();
    model.setNow(staged.clock().now());
    model.setNudge(kind);
    model.setShownNudge(kind);
    model.setNudgeShownAt(staged.clock().now());
    auto root = std::make_unique<NudgeRoot>(model);
    zyEnvironment(root.get(), model);
    return root;
}

Shot guestCard(const QString &name, Occasion occasion)
{
    return { name, [occasion](StagedModel &staged) { return nudge(staged, NudgeKind::guest(*visit(occasion, 3))); } };
}

Shot paperclip(const QString &name, PaperclipTip tip, bool justFound, std::optional<QString> reply)
{
    return { name, [=](StagedModel &staged) {
                staged.model().setPaperclipJustFound(justFound);
                staged.model().setPaperclipReply(reply);
                return nudge(staged, NudgeKind::paperclip(tip));
            } };
}

Shot egg(const QString &name, const QString &line, std::optional<Guest> guest)
{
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
        guestCard(QStringLiteral("120-guest-card"), Occasion::anniversary),
        guestCard(QStringLiteral("121-guest-card-halloween"), Occasion::halloween),
        { QStringLiteral("122-guest-card-mug"),
            [](StagedModel &staged) {
                return nudge(staged,
                    NudgeKind::guest({ Guest::mug, QStringLiteral("MONDAY."), QStringLiteral("Coffee first. Then the work.") }));
            } },
        egg(QStringLiteral("123-egg-bubble"), QStringLiteral("Flattered. Still a distraction."), std::nullopt),
        egg(QStringLiteral("124-egg-bubble-guest"), QStringLiteral("Who's that? Never heard of him."), Guest::paperclip),
        egg(QStringLiteral("125-egg-bubble-long"),
            QStringLiteral("Everyone's been focused for 25 minutes. Look at you lot. Honestly, I'm proud, and a bit "
                           "suspicious, and I'd like to know who put you up to it."),
            Guest::partyPopper),
        paperclip(QStringLiteral("126-paperclip-letter"), PaperclipTip::letter, false, std::nullopt),
        paperclip(QStringLiteral("127-paperclip-letter-reply"), PaperclipTip::letter, false,
            QStringLiteral("Tip: letters go in envelopes.")),
        paperclip(QStringLiteral("128-paperclip-found"), PaperclipTip::found, true, std::nullopt),
        paperclip(QStringLiteral("129-paperclip-found-again"), PaperclipTip::found, false, std::nullopt),
    };
}
