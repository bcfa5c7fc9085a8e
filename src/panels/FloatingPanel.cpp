#include "panels/FloatingPanel.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

FloatingPanel::FloatingPanel(QWidget *root, Placement placement, bool keyable, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_root(root)
    , m_placement(placement)
    , m_keyable(keyable)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Built once and reused: closing only hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!keyable) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window is always exactly as large as its root wants to be.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (root)
        layout->addWidget(root);

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(fadeMs);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // A present() during the fade-out cleared the flag and keeps the panel up.
        if (!m_dismissing)
            return;
        hide();
        setWindowOpacity(1);
        m_dismissing = false;
    });
}

QRect FloatingPanel::frameFor(
    const Placement &placement, const QSize &size, const QRect &visibleFrame, const std::optional<QRect> &anchor)
{
    const double w = size.width();
    const double h = size.height();
    const QRectF v(visibleFrame);
    double x = 0;
    double y = 0;
    switch (placement.kind) {
    case Placement::Kind::overWindow: {
        const QRectF r(placement.window);
        x = r.center().x() - w / 2;
        y = std::max(r.top(), v.top()) + 14;
        break;
    }
    case Placement::Kind::nearCursor: {
        const QPointF p(placement.point);
        x = p.x() + 18 + w > v.right() - 8 ? p.x() - 18 - w : p.x() + 18;
        y = p.y() - 14 - h < v.top() + 8 ? p.y() + 14 : p.y() - 14 - h;
        break;
    }
    case Placement::Kind::statusItem:
        if (anchor) {
            const QRectF a(*anchor);
            x = a.center().x() - w / 2;
            // Desktops put their panels at any edge; under an item low on the screen there is no
            // room, so the panel opens above it.
            y = a.center().y() > v.center().y() ? a.top() - 6 - h : a.bottom() + 6;
        } else {
            x = v.right() - w - 12;
            y = v.top() + 8;
        }
        break;
    case Placement::Kind::topRight:
        x = v.right() - w - 14;
        y = v.top() + 12;
        break;
    case Placement::Kind::center:
        x = v.center().x() - w / 2;
        y = v.center().y() - h / 2 - 0.08 * v.height();
        break;
    case Placement::Kind::upperThird:
        x = v.center().x() - w / 2;
        y = v.top() + 0.26 * v.height();
        break;
    }

    // The right and top bounds win when the panel is larger than the room.
    x = std::min(v.right() - w - 8, std::max(x, v.left() + 8));
    y = std::max(v.top(), std::min(y, v.bottom() - h - 8));

    // Whole pixels: the origin rounds down, the far edges up.
    const int left = int(std::floor(x));
    const int top = int(std::floor(y));
    const int right = int(std::ceil(x + w));
    const int bottom = int(std::ceil(y + h));
    return QRect(left, top, right - left, bottom - top);
}

QRect FloatingPanel::targetFrame() const
{
    const std::optional<QRect> anchor = anchorProvider ? anchorProvider() : std::nullopt;

    QPoint reference;
    switch (m_placement.kind) {
    case Placement::Kind::overWindow:
        reference = QPoint(m_placement.window.center().x(), m_placement.window.top() + 1);
        break;
    case Placement::Kind::nearCursor:
        reference = m_placement.point;
        break;
    case Placement::Kind::statusItem:
        reference = anchor ? anchor->center() : QCursor::pos();
        break;
    default:
        reference = QCursor::pos();
        break;
    }
    QScreen *screen = QGuiApplication::screenAt(reference);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);

    QSize size = sizeHint();
    if (!size.isValid() || size.isEmpty())
        size = minimumSizeHint();
    return frameFor(m_placement, size, visible, anchor);
}

void FloatingPanel::present(bool makeKey)
{
    m_dismissing = false;
    m_fade->stop();
    ensurePolished();
    if (layout())
        layout()->activate();
    const QRect target = targetFrame();

    if (isVisible() && windowOpacity() > 0.99) {
        setGeometry(target);
    } else if (m_reduceMotion) {
        setGeometry(target);
        setWindowOpacity(1);
        show();
        raise();
    } else {
        // Caught mid fade-out, it fades back in from where it is.
        const double from = isVisible() ? windowOpacity() : 0.0;
        setGeometry(target);
        setWindowOpacity(from);
        show();
        raise();
        m_fade->setStartValue(from);
        m_fade->setEndValue(1.0);
        m_fade->start();
    }

    if (makeKey && m_keyable) {
        raise();
        activateWindow();
    }
}

void FloatingPanel::dismiss()
{
    if (!isVisible() || m_dismissing)
        return;
    m_dismissing = true;
    m_fade->stop();
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}

bool FloatingPanel::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        emit resignedKey();
    return QWidget::event(event);
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scheduleFit();
}

void FloatingPanel::scheduleFit()
{
    // However many size changes come in one turn of the loop, the panel moves once.
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_fitScheduled = false;
        if (!isVisible() || m_dismissing)
            return;
        const QRect target = targetFrame();
        if (target != geometry())
            setGeometry(target);
    });
}
