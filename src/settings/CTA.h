#pragma once

#include "companion/views/InkButton.h"

#include <functional>

// The big ink button at the foot of every onboarding step. The flow's Return key presses the
// one on screen, so each step has exactly one.
class CTA : public InkButton
{
    Q_OBJECT

public:
    CTA(const QString &title, std::function<void()> action, QWidget *parent = nullptr);
};
