#pragma once

#include "engine/AppModel.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>

class OnboardingView;
class QWidget;
class SettingsView;

// The program's two ordinary windows: settings and the first-run onboarding. Each show builds
// its window when there is none and brings it to the front with the keyboard, also from the
// tray with no window of Zy active. The settings window is built once and kept (closing only
// hides it, so it comes back where the user left it); the onboarding window is kept while it is
// merely closed and dropped when onboarding finishes, so the next show starts afresh. Both
// carry the main menus' key equivalents. Without a model nothing is built.
class WindowManager : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize settingsSize { 780, 580 };
    static constexpr QSize onboardingSize { 560, 660 };
    static constexpr int onboardingSteps = 5;
    // From finishing onboarding to the popover opening under the tray item.
    static constexpr int popoverDelayMs = 350;

    static WindowManager &shared();
    ~WindowManager() override;

    AppModel *model() const { return m_model; }
    // Weak: the delegate owns the model. The windows are built on one model: they go when it
    // goes or another one takes its place.
    void setModel(AppModel *model);

    void showSettings();
    void showOnboarding();

    // The windows as they are now; null before their first show (and onboarding after it ends).
    QWidget *settingsWindow() const { return m_settings.get(); }
    QWidget *onboardingWindow() const { return m_onboarding.get(); }
    SettingsView *settingsView() const;
    OnboardingView *onboardingView() const;

private:
    using QObject::QObject;

    // What the onboarding's last step calls: records completion, drops the window and opens the
    // popover a moment later.
    void finishOnboarding();
    void releaseWindows();
    // Shows, raises and activates; asks the window manager again when it keeps the keyboard
    // elsewhere (a tray program has no window of its own in front to lend it focus).
    static void bringForward(QWidget *window);

    QPointer<AppModel> m_model;
    QMetaObject::Connection m_modelGone;
    std::unique_ptr<QWidget> m_settings;
    std::unique_ptr<QWidget> m_onboarding;
    QPointer<SettingsView> m_settingsView;
    QPointer<OnboardingView> m_onboardingView;
};
