/*
 * Keeps a drawn pose and blink amount, moves them towards their targets and paints them. The
 * setters record the wanted mood or blink and pass its target to the animator; painting only reads
 * the animator's current values. The spring and the blink run independently but share one frame
 * timer. Timer ticks and manual steps both go through Animator::advance(), which stops the timer
 * once both have arrived. With reduce motion on, the jump methods replace the animated ones.
 */
#include "companion/views/Eyes.h"

#include "companion/views/DampedSpring.h"
#include "companion/views/EyeRenderer.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <array>
#include <cmath>

namespace {

// The mood spring: response 0.38 s, damping fraction 0.72, so a change overshoots a little.
constexpr DampedSpring moodSpring { 0.38, 0.72 };
// One direction only: shutting and opening again takes twice this. At 16 ms a frame, one direction
// is about five frames.
constexpr double blinkSeconds = 0.08;
constexpr int frameMilliseconds = 16;
// Below these the spring is at rest (pose fields live around 0 … 1).
constexpr double restDistance = 1e-4;
constexpr double restSpeed = 1e-3;

// stepSpring() moves just the fields listed here. A pose field left out would hold its old value
// during the motion and jump at the end, when the whole target is copied.
constexpr std::array<double EyePose::*, 6> poseFields { &EyePose::lookX, &EyePose::lookY, &EyePose::pupil,
    &EyePose::lidOuter, &EyePose::lidInner, &EyePose::shades };

} // namespace

// Moves the drawn pose towards the mood's pose on a damped spring, and the blink amount
// towards open or shut on an ease-in-out curve, each on its own clock. The frame timer runs
// only while something moves.
class Eyes::Animator : public QObject
{
public:
    explicit Animator(Eyes *eyes)
        : QObject(eyes)
        , m_eyes(eyes)
    {
        m_timer.setInterval(frameMilliseconds);
        m_timer.setTimerType(Qt::PreciseTimer);
        // restart() returns the time since the previous tick, so a late frame takes a longer step
        // and the motion keeps its speed.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { advance(m_frameClock.restart() / 1000.0); });
        m_blinkCurve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    }

    EyePose pose() const { return m_pose; }
    double blink() const { return m_blink; }
    bool isRunning() const { return m_springRunning || m_blinkRunning; }

    void jumpTo(const EyePose &pose)
    {
        // Target and velocity are reset along with the pose; leftover speed would set the spring
        // going again at the next springTo().
        m_pose = m_target = pose;
        m_velocity = EyePose::zero();
        m_springRunning = false;
        settle();
    }
    void springTo(const EyePose &pose)
    {
        // The velocity carries over, so a change in mid-flight bends the motion instead of
        // restarting it.
        m_target = pose;
        // The speed counts too: a pose that is just passing through its new target still has to
        // swing out and come back.
        m_springRunning = !(m_pose == m_target) || m_velocity.magnitudeSquared() > 0;
        run();
    }

    void jumpBlink(double amount)
    {
        m_blink = m_blinkTo = amount;
        m_blinkRunning = false;
        settle();
    }
    void easeBlink(double amount)
    {
        // Asking again for the amount already reached or under way must not restart the curve.
        if (amount == m_blinkTo && (m_blinkRunning || m_blink == amount))
            return;
        // Starts from what is drawn now: reopening at 0.5 runs from 0.5 to 0, over the full blink
        // time.
        m_blinkFrom = m_blink;
        m_blinkTo = amount;
        m_blinkElapsed = 0;
        m_blinkRunning = m_blink != amount;
        run();
    }

    // Switching the timer off leaves a running animation pending. Switching it on again restarts
    // the clock in run(), so the pause is not counted as one long step.
    void setTimerEnabled(bool enabled)
    {
        m_timerEnabled = enabled;
        if (!enabled)
            m_timer.stop();
        else
            run();
    }

    void advance(double seconds)
    {
        if (seconds <= 0 || !isRunning())
            return;
        if (m_springRunning)
            stepSpring(seconds);
        if (m_blinkRunning) {
            m_blinkElapsed += seconds;
            // A late frame lands exactly on the target rather than running past the end of the
            // curve.
            if (m_blinkElapsed >= blinkSeconds) {
                m_blink = m_blinkTo;
                m_blinkRunning = false;
            } else {
                const double progress = m_blinkCurve.valueForProgress(m_blinkElapsed / blinkSeconds);
                m_blink = m_blinkFrom + (m_blinkTo - m_blinkFrom) * progress;
            }
        }
        settle();
    }

private:
    void run()
    {
        // The clock starts only together with the timer. Left running from an earlier animation,
        // it would report the whole idle time as the first step.
        if (isRunning() && m_timerEnabled && !m_timer.isActive()) {
            m_frameClock.start();
            m_timer.start();
        }
        m_eyes->update();
    }

    void settle()
    {
        // One motion may end before the other, so the timer stops only when neither runs.
        if (!isRunning())
            m_timer.stop();
        m_eyes->update();
    }

    // Field by field, on the closed-form spring.
    void stepSpring(double t)
    {
        bool atRest = true;
        for (double EyePose::*field : poseFields) {
            const auto [d, v] = moodSpring.after(t, m_pose.*field - m_target.*field, m_velocity.*field);
            m_pose.*field = m_target.*field + d;
            m_velocity.*field = v;
            // Both limits are needed: a field that crosses its target at speed has almost no
            // distance left but is not at rest.
            if (std::abs(d) > restDistance || std::abs(v) > restSpeed)
                atRest = false;
        }
        if (atRest) {
            m_pose = m_target;
            m_velocity = EyePose::zero();
            m_springRunning = false;
        }
    }

    Eyes *m_eyes;
    QTimer m_timer;
    QElapsedTimer m_frameClock;
    bool m_timerEnabled = true;

    EyePose m_pose;
    EyePose m_target;
    // Speeds per second, one for each pose field.
    EyePose m_velocity;
    bool m_springRunning = false;

    QEasingCurve m_blinkCurve { QEasingCurve::BezierSpline };
    double m_blink = 0;
    double m_blinkFrom = 0;
    double m_blinkTo = 0;
    double m_blinkElapsed = 0;
    bool m_blinkRunning = false;
};

Eyes::Eyes(QWidget *parent)
    : QWidget(parent)
    , m_animator(new Animator(this))
{
    m_animator->jumpTo(poseFor(m_mood));
    setAccessibleName(accessibilityLabel(m_mood));
    // Only the eyes are drawn; whatever lies behind shows around them.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

Eyes::~Eyes() = default;

Mood Eyes::mood() const
{
    return m_mood;
}

void Eyes::setMood(Mood mood)
{
    if (mood == m_mood)
        return;
    m_mood = mood;
    setAccessibleName(accessibilityLabel(mood));
    if (m_reduceMotion)
        m_animator->jumpTo(poseFor(mood));
    else
        m_animator->springTo(poseFor(mood));
}

bool Eyes::blink() const
{
    return m_blink;
}

void Eyes::setBlink(bool blink)
{
    if (blink == m_blink)
        return;
    m_blink = blink;
    if (m_reduceMotion)
        m_animator->jumpBlink(blink ? 1 : 0);
    else
        m_animator->easeBlink(blink ? 1 : 0);
}

bool Eyes::reduceMotion() const
{
    return m_reduceMotion;
}

void Eyes::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    if (reduce) {
        // Ends motions under way at once. Turning the setting off needs no such step, since the
        // values already stand at their targets.
        m_animator->jumpTo(poseFor(m_mood));
        m_animator->jumpBlink(m_blink ? 1 : 0);
    }
}

EyePose Eyes::currentPose() const
{
    return m_animator->pose();
}

double Eyes::currentBlink() const
{
    return m_animator->blink();
}

bool Eyes::isAnimating() const
{
    return m_animator->isRunning();
}

void Eyes::setFrameTimerEnabled(bool enabled)
{
    m_animator->setTimerEnabled(enabled);
}

void Eyes::advance(int milliseconds)
{
    m_animator->advance(milliseconds / 1000.0);
}

void Eyes::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    EyeRenderer::draw(painter, QRectF(rect()), m_animator->pose(), m_animator->blink(), false);
}
