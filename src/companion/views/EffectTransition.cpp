/*
 * Animates one property of a graphics effect between 0 and 1, with the effect switched on for the
 * run and off at its end, and emits left() when a run has finished at 0.
 */
#include "companion/views/EffectTransition.h"

#include <QGraphicsEffect>
#include <QPropertyAnimation>
#include <QWidget>

EffectTransition::EffectTransition(QWidget *onScreen, QGraphicsEffect *effect, const QByteArray &property,
    int milliseconds, const QEasingCurve &curve, QObject *parent)
    : QObject(parent)
    , m_onScreen(onScreen)
    , m_effect(effect)
    , m_property(property)
    , m_animation(new QPropertyAnimation(effect, property, this))
{
    m_effect->setEnabled(false);
    m_animation->setDuration(milliseconds);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        // A curve need not land exactly on its end (a spring settles towards it).
        const qreal end = m_animation->endValue().toReal();
        m_effect->setProperty(m_property.constData(), end);
        m_effect->setEnabled(false);
        if (end == 0)
            emit left();
    });
}

void EffectTransition::run(bool in, bool animate)
{
    // Stopped midway, the animation does not emit finished(), so a departure that is turned round
    // emits no left().
    m_animation->stop();
    if (!animate || !m_onScreen->isVisible()) {
        // Also taken on the way out, without left(): the caller then hides the widget itself.
        m_effect->setProperty(m_property.constData(), 1.0);
        m_effect->setEnabled(false);
        return;
    }
    // An enabled effect means a run was interrupted: a departure turned round at 0.4 comes back
    // from 0.4.
    const qreal from = m_effect->isEnabled() ? m_effect->property(m_property.constData()).toReal() : (in ? 0.0 : 1.0);
    m_effect->setProperty(m_property.constData(), from);
    m_effect->setEnabled(true);
    m_animation->setStartValue(from);
    m_animation->setEndValue(in ? 1.0 : 0.0);
    m_animation->start();
}

bool EffectTransition::leaving() const
{
    return m_animation->state() != QAbstractAnimation::Stopped && m_animation->endValue().toReal() == 0;
}
