/*
 * Builds the popover, panels, cards and settings views for the pictures, each from a staged model
 * and each handed back as a widget the caller owns. The functions share a pattern: put the model
 * into the wanted state, build the view on it, then apply the environment where the view is not
 * given it otherwise. State set on the model stays there after a function returns, so two views
 * from one staged model influence each other. The break cards and the nudge also turn motion down
 * first.
 */
#include "snapshots/ShotViews.h"

#include "companion/views/Environment.h"
#include "panels/BreakOverCard.h"
#include "panels/BreakReminderCard.h"
#include "panels/CaptureModel.h"
#include "panels/HintBubble.h"
#include "panels/InterventionRoot.h"
#include "panels/NudgeRoot.h"
#include "panels/QuickCaptureView.h"
#include "panels/SessionDoneCard.h"
#include "popover/PopoverRoot.h"
#include "settings/OnboardingView.h"
#include "snapshots/PaneShots.h"
#include "snapshots/StagedModel.h"

#include <QVBoxLayout>

namespace ShotViews {

namespace {

// Stills: the eyes show their mood at once rather than on the way there.
AppModel &still(StagedModel &staged)
{
    // Returns the staged model itself, not a copy, so the reduced motion and the time hold for
    // whatever is built on it next.
    AppModel &model = staged.model();
    model.setReduceMotion(true);
    model.setNow(staged.clock().now());
    return model;
}

} // namespace

// Leaves route and time as the caller staged them; popoverAt sets both.
std::unique_ptr<QWidget> popover(StagedModel &staged)
{
    auto root = std::make_unique<PopoverRoot>();
    zyEnvironment(root.get(), staged.model());
    // A screen that is not written yet has no height; its empty card still shows the frame.
    if (root->sizeHint().height() <= 0)
        root->setMinimumHeight(120);
    return root;
}

// Time and route go in before the root exists, so its first page is already the requested one.
std::unique_ptr<QWidget> popoverAt(StagedModel &staged, Route route)
{
    AppModel &model = staged.model();
    model.setNow(staged.clock().now());
    model.setRoute(route);
    auto root = std::make_unique<PopoverRoot>();
    zyEnvironment(root.get(), model);
    return root;
}

std::unique_ptr<QWidget> intervention(StagedModel &staged, InterventionKind kind)
{
    AppModel &model = staged.model();
    // The model keeps the requested and the shown intervention apart; setting both to the same
    // kind leaves no step between them for the still picture.
    model.setIntervention(kind);
    model.setShownIntervention(kind);
    auto view = std::make_unique<InterventionRoot>(model);
    // Without this attribute Qt would fill the window behind the view, and the area around its
    // shape would come out opaque.
    view->setAttribute(Qt::WA_TranslucentBackground);
    return view;
}

std::unique_ptr<QWidget> hintBubble(StagedModel &staged)
{
    auto view = std::make_unique<HintBubble>(staged.model());
    view->setAttribute(Qt::WA_TranslucentBackground);
    return view;
}

// The state is made first because the view's constructor takes it by reference, and is then
// parented to the view, which frees it. The lambda can hold the bare pointer since the state
// itself stores the lambda.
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
        // Submitted only after the handler is set and the view exists, so the view is there when
        // the state changes.
        state->submit();
    }
    return view;
}

// Level and minutes go both into the model's prompt and into the card; passing the same pair keeps
// the two in agreement.
std::unique_ptr<QWidget> breakReminder(StagedModel &staged, int level, int minutes)
{
    AppModel &model = still(staged);
    model.presentBreakPrompt(BreakPrompt::reminder(level, minutes));
    return std::make_unique<BreakReminderCard>(model, level, minutes);
}

std::unique_ptr<QWidget> breakOver(StagedModel &staged)
{
    AppModel &model = still(staged);
    model.presentBreakPrompt(BreakPrompt::breakOver());
    return std::make_unique<BreakOverCard>(model);
}

std::unique_ptr<QWidget> sessionDone(StagedModel &staged)
{
    AppModel &model = still(staged);
    model.presentBreakPrompt(BreakPrompt::sessionDone());
    return std::make_unique<SessionDoneCard>(model);
}

std::unique_ptr<QWidget> nudge(StagedModel &staged)
{
    return std::make_unique<NudgeRoot>(still(staged));
}

// The callback does nothing, so finishing the steps has no effect here; `step` chooses where the
// view starts.
std::unique_ptr<QWidget> onboarding(StagedModel &staged, int step)
{
    auto view = std::make_unique<OnboardingView>(
        staged.model(), [] {}, step);
    zyEnvironment(view.get(), staged.model());
    return view;
}

// The view pointer that window() can hand out is not asked for, so callers get the frame alone.
std::unique_ptr<QWidget> settingsWindow(StagedModel &staged, SettingsPane pane)
{
    return PaneShots::window(staged, pane);
}

// Differs from PaneShots::fitForm in having a least height: the frame's size is a floor here, and
// only its width is exact. The ground takes ownership of the form.
std::unique_ptr<QWidget> paneForm(StagedModel &staged, QWidget *form, const QSize &frame)
{
    auto ground = std::make_unique<QWidget>();
    ground->setAutoFillBackground(true);
    ground->setFixedWidth(frame.width());
    auto *layout = new QVBoxLayout(ground.get());
    layout->setContentsMargins(28, 22, 28, 22);
    form->setParent(ground.get());
    layout->addWidget(form);
    // Takes up the spare height when the form is shorter than the frame, keeping the form at the
    // top at its own height.
    layout->addStretch(1);
    zyEnvironment(ground.get(), staged.model());
    // The frame's height, or more where the form needs it: a form is never cut off.
    ground->ensurePolished();
    layout->activate();
    // With a frame 500 tall, a form needing 640 gives 640 and one needing 300 gives 500. Qt's -1
    // for a layout without height for width also falls back to the frame's height.
    ground->setFixedHeight(std::max(frame.height(), ground->heightForWidth(frame.width())));
    return ground;
}

} // namespace ShotViews
