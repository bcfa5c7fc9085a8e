/*
 * Builds the widgets behind the pictures of settings panes, either a whole settings window or one
 * bare form in a frame. Both routes end in a plain QWidget whose layout holds the content and
 * whose environment is set from the staged model. The window keeps a fixed size, while the form's
 * frame takes a fixed width and then grows to the height its text needs at that width.
 */
#include "snapshots/PaneShots.h"

#include "app/WindowManager.h"
#include "companion/views/Environment.h"
#include "engine/AppModel.h"
#include "settings/SettingsView.h"
#include "snapshots/StagedModel.h"

#include <QVBoxLayout>
#include <QWidget>

namespace PaneShots {

// The pane is selected on the model before the view is built. The frame owns the view, so the
// pointer handed out through `shown` is only good while the returned frame lives.
std::unique_ptr<QWidget> window(StagedModel &staged, SettingsPane pane, SettingsView **shown)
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
    if (shown)
        *shown = view;
    return frame;
}

// Reparenting makes the frame own the form, whatever the caller held before. With 28 on each side,
// the form is laid out 56 narrower than the frame.
void fitForm(QWidget *frame, AppModel &model, QWidget *form)
{
    frame->setAutoFillBackground(true);
    frame->setFixedWidth(WindowManager::settingsSize.width() - 200);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(28, 22, 28, 22);
    form->setParent(frame);
    layout->addWidget(form);
    zyEnvironment(frame, model);
    // Wrapped lines need the height for this width, which the plain size hint falls short of.
    frame->ensurePolished();
    // The layout has to be current before it is measured, and the environment is applied earlier
    // because it may change what is measured.
    layout->activate();
    const int height = frame->heightForWidth(frame->width());
    // Qt answers -1 when nothing in the layout trades width for height; the frame then keeps its
    // natural height.
    if (height > 0)
        frame->setFixedHeight(height);
}

std::unique_ptr<QWidget> wholeForm(StagedModel &staged, QWidget *form)
{
    auto frame = std::make_unique<QWidget>();
    fitForm(frame.get(), staged.model(), form);
    return frame;
}

} // namespace PaneShots
