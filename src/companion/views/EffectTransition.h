#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QObject>

class QGraphicsEffect;
class QPropertyAnimation;
class QWidget;

// Lets a widget come and go with a transition drawn by its graphics effect: one property of the
// effect runs to 1 (here) or 0 (gone), from wherever a transition still running left it. The
// effect is switched off whenever it rests, so a widget at rest is drawn as it is. While
// `onScreen` is not shown, or when asked not to animate, the change is at once.
class EffectTransition : public QObject
{
    Q_OBJECT

public:
    EffectTransition(QWidget *onScreen, QGraphicsEffect *effect, const QByteArray &property, int milliseconds,
        const QEasingCurve &curve, QObject *parent = nullptr);

    void run(bool in, bool animate);
    // On its way out: the widget stays shown until left() is told.
    bool leaving() const;
    QPropertyAnimation *animation() const { return m_animation; }

signals:
    void left();

private:
    QWidget *m_onScreen;
    QGraphicsEffect *m_effect;
    QByteArray m_property;
    QPropertyAnimation *m_animation;
};
