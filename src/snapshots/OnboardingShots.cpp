/*
 * Pictures the onboarding flow by opening it directly on a step instead of clicking through the
 * earlier ones. The helper at() takes up to two hooks: the first changes the staged model before
 * the view is built, the second works on the finished view, for states that exist only inside a
 * step. Keeping a change in the right hook matters, since the step widget can only be reached once
 * the flow stands.
 */
#include "snapshots/Shots.h"

#include "companion/views/Environment.h"
#include "platform/linux/LinuxSession.h"
#include "sensing/Permissions.h"
#include "settings/OnboardingModeStep.h"
#include "settings/OnboardingShortcutStep.h"
#include "settings/OnboardingView.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

namespace {

// The whole window's content on one step, as the flow shows it.
std::unique_ptr<OnboardingView> flowAt(StagedModel &staged, int step)
{
    // The callback is empty, so when the flow calls it nothing happens to the run.
    auto view = std::make_unique<OnboardingView>(staged.model(), [] {}, step);
    zyEnvironment(view.get(), staged.model());
    return view;
}

Shot at(const QString &name, int step, std::function<void(StagedModel &)> stage = {},
    std::function<void(OnboardingView &)> after = {})
{
    // Either hook may be left out. An empty std::function is false when tested and throws when
    // called, hence the checks around both calls. The captures are copies, as the shot outlives
    // this call.
    return { name, [step, stage, after](StagedModel &staged) -> std::unique_ptr<QWidget> {
                if (stage)
                    stage(staged);
                auto view = flowAt(staged, step);
                if (after)
                    after(*view);
                return view;
            } };
}

} // namespace

// Pictures of the onboarding steps, each in the window's frame with its dots, plus the states
// a step can be in.
QList<Shot> OnboardingShots::shots()
{
    return {
        at(QStringLiteral("onboarding-1-intro"), OnboardingView::intro),
        at(QStringLiteral("onboarding-2-permission"), OnboardingView::permission),
        at(QStringLiteral("onboarding-2-permission-wayland"), OnboardingView::permission,
            [](StagedModel &staged) {
                // Both fields have to be set before the refresh, which makes the model's
                // permissions take up the new state; the view is built only after that.
                staged.trust().trusted = false;
                staged.trust().untrustedReason = QString::fromUtf8(LinuxSession::waylandReason);
                staged.model().permissions().refreshAccessibility();
            }),
        at(QStringLiteral("onboarding-3-personality"), OnboardingView::personality),
        at(QStringLiteral("onboarding-3-personality-grandpa"), OnboardingView::personality,
            [](StagedModel &staged) {
                // Staged before the view is built, so the personality step opens with grandpa as
                // the current choice.
                staged.settings().setPaperclipFound(true);
                staged.settings().setPersonality(Personality::grandpa);
                staged.settings().setNagIntensity(0.95);
            }),
        at(QStringLiteral("onboarding-4-mode"), OnboardingView::mode),
        at(QStringLiteral("onboarding-4-mode-workday"), OnboardingView::mode,
            [](StagedModel &staged) { staged.settings().apply(UsagePreset::workday); }),
        at(QStringLiteral("onboarding-5-shortcut"), OnboardingView::shortcut,
            [](StagedModel &staged) { staged.settings().setStoredCaptureStarts(true); },
            [](OnboardingView &view) {
                // The cast gives null if the flow stands on another step, and the picture is then
                // taken without held text. The text stops in the middle of a word and the flag is
                // false: the user is still typing.
                if (auto *step = qobject_cast<OnboardingShortcutStep *>(view.currentStep()))
                    step->hold(QStringLiteral("check new Rasp"), false);
            }),
        at(QStringLiteral("onboarding-5-shortcut-answer"), OnboardingView::shortcut, {},
            [](OnboardingView &view) {
                // The counterpart of the shot above: the step's own full phrase with the flag
                // true, so the answer is shown. Using the constant keeps the picture in step with
                // the phrase.
                if (auto *step = qobject_cast<OnboardingShortcutStep *>(view.currentStep()))
                    step->hold(QString::fromUtf8(OnboardingShortcutStep::phrase), true);
            }),
    };
}
