#pragma once

#include "settings/OnboardingStep.h"

#include <functional>

class Permissions;
class QLabel;
class QTimer;

// What Zy looks at, as a small diagram and a checklist, and whether it can read windows here.
// On X11 with an EWMH window manager that is so at once; otherwise (Wayland, no window manager)
// the page says why, and nothing the user could press would change it, so there is no request
// button: the page re-checks once a second while it is shown and turns to the "granted" banner
// when windows become readable. It never moves on by itself.
class OnboardingPermissionStep : public OnboardingStep
{
    Q_OBJECT

public:
    static constexpr int pollMs = 1000;

    OnboardingPermissionStep(Permissions &permissions, std::function<void()> next, QWidget *parent = nullptr);

    CTA *callToAction() const override { return m_cta; }
    // The banner under the checklist: granted, or why not.
    QWidget *grantedBanner() const { return m_granted; }
    QWidget *refusedBanner() const { return m_refused; }
    QLabel *refusedReason() const { return m_reason; }
    bool isPolling() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    QWidget *node(const QString &label, QWidget *content);
    QWidget *check(bool does, const QString &text);

    Permissions &m_permissions;
    QTimer *m_poll = nullptr;
    QWidget *m_granted = nullptr;
    QWidget *m_refused = nullptr;
    QLabel *m_reason = nullptr;
    CTA *m_cta = nullptr;
};
