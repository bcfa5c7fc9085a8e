/*
 * Gives InkButton its fixed colours, size and object name and runs the caller's action per click,
 * skipping an empty one.
 */
#include "settings/CTA.h"

#include "companion/views/Palette.h"

CTA::CTA(const QString &title, std::function<void()> action, QWidget *parent)
    : InkButton(title, Palette::ink(), QColor(Qt::white), 46, parent)
{
    setObjectName(QStringLiteral("onboardingCTA"));
    connect(this, &InkButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}
