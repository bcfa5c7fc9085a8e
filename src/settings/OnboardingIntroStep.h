#pragma once

#include "settings/OnboardingStep.h"

#include <functional>

class AppModel;
class Eyes;

// The greeting: the wordmark beside the companion's eyes (blinking with the tray's), what
// Zy does in a sentence, three promises and a small disclaimer. It changes no setting.
class OnboardingIntroStep : public OnboardingStep
{
    Q_OBJECT

public:
    OnboardingIntroStep(AppModel &model, std::function<void()> next, QWidget *parent = nullptr);

    CTA *callToAction() const override { return m_cta; }
    Eyes *eyes() const { return m_eyes; }

private:
    QWidget *bullet(const QString &number, const QString &text);

    Eyes *m_eyes = nullptr;
    CTA *m_cta = nullptr;
};
