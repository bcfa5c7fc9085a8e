#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "panels/CaptureModel.h"
#include "panels/QuickCaptureView.h"
#include "snapshots/StagedModel.h"

namespace {

// Quick capture as it looks with `text` typed, after Return when `confirmed`. The capture state
// belongs to the picture's view.
std::unique_ptr<QWidget> capture(StagedModel &staged, const QString &text, bool confirmed, bool startsSession)
{
    auto *state = new CaptureModel;
    state->reset();
    state->setStartsSession(startsSession);
    state->setText(text);
    auto view = std::make_unique<QuickCaptureView>(staged.model(), *state);
    state->setParent(view.get());
    zyEnvironment(view.get(), staged.model());
    if (confirmed) {
        // Handed over without the jar: the picture files nothing.
        state->onSubmit = [state](const QString &) { state->setStartedSession(false); };
        state->submit();
    }
    return view;
}

} // namespace

QList<Shot> PanelShots::shots()
{
    return {
        { QStringLiteral("17-quick-capture"),
            [](StagedModel &staged) {
                return capture(staged, QStringLiteral("check new Raspberry Pi board"), false, false);
            } },
        { QStringLiteral("18-quick-capture-done"),
            [](StagedModel &staged) {
                return capture(staged, QStringLiteral("check new Raspberry Pi board"), true, false);
            } },
        { QStringLiteral("48-quick-capture-start"),
            [](StagedModel &staged) { return capture(staged, QString(), false, true); } },
    };
}
