#include "panels/FloatingPanel.h"

#include "companion/views/EnterKey.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QEasingCurve>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

PanelWindows *g_windows = nullptr;
// How many times the user was moved (FloatingPanel::movingUser()).
quint64 g_moves = 0;

// Qt's X11 code waits a tenth of a second for a lost keyboard to come back before it counts it
// as gone; the check below comes well after that, and looks again a few times for two seconds.
constexpr int activationCheckMs = 250;
// A panel shown again this soon after it was put away is dressed again this long after it shows.
constexpr qint64 redressWithinMs = 1000;
constexpr int redressAfterMs = 250;
constexpr int activationTries = 8;

// Hidden with the keyboard and shown again before Qt heard that it had gone, a panel's window is
// still Qt's focus window: the keyboard coming back brings no activation, and no field would ever
// show the caret. The widgets are told once the window manager has handed the keyboard over, and
// only after Qt's own wait, so that no late word of the loss can follow and close the panel.
void tellWidgetsOnceActive(FloatingPanel *panel, int triesLeft)
{
    QTimer::singleShot(activationCheckMs, panel, [panel, triesLeft] {
        if (!panel->isVisible() || panel->isDismissing() || !panel->hasKeyboard()
            || QApplication::activeWindow() == panel)
            return;
        // A menu of its own has the keyboard meanwhile; the panel is told after it.
        if ((FloatingPanel::windows() && !panel->activeForWindowManager()) || QApplication::activePopupWidget()) {
            if (triesLeft > 1)
                tellWidgetsOnceActive(panel, triesLeft - 1);
            return;
        }
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(panel);
        QT_WARNING_POP
    });
}

// Lays a widget out now rather than at the next turns of the loop: its children first, so that
// each layout reads the bounds of the ones inside it. A fixed-size layout changes its widget's
// minimum and maximum only when it activates, and the panel sizes itself from those.
void settle(QWidget *widget)
{
    if (QLayout *layout = widget->layout()) {
        // A widget added to a layout of a shown widget is shown at the next turn of the loop, and
        // counts for nothing until then: it is shown now instead, as it will be.
        QList<QLayout *> layouts { layout };
        while (!layouts.isEmpty()) {
            QLayout *current = layouts.takeLast();
            for (int i = 0; i < current->count(); ++i) {
                QLayoutItem *item = current->itemAt(i);
                if (QWidget *child = item->widget(); child && child->isHidden()
                    && !child->testAttribute(Qt::WA_WState_ExplicitShowHide) && !child->isWindow())
                    child->show();
                else if (QLayout *inner = item->layout())
                    layouts.append(inner);
            }
        }
    }
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && !child->isHidden())
            settle(child);
    }
    if (QLayout *layout = widget->layout())
        layout->activate();
}

// The panel whose native window this is, if it is one.
FloatingPanel *panelOf(quint64 windowId)
{
    if (windowId == 0)
        return nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<FloatingPanel *>(window); panel && quint64(panel->internalWinId()) == windowId)
            return panel;
    }
    return nullptr;
}

} // namespace

QEasingCurve FloatingPanel::slideCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 1.22), QPointF(0.36, 1.0), QPointF(1, 1));
    return curve;
}

QEasingCurve FloatingPanel::fadeCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
    return curve;
}

QEasingCurve FloatingPanel::refitCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
    return curve;
}

void FloatingPanel::setWindows(PanelWindows *windows)
{
    g_windows = windows;
}

PanelWindows *FloatingPanel::windows()
{
    return g_windows;
}

FloatingPanel::FloatingPanel(QWidget *root, Placement placement, bool keyable, QWidget *parent)
    : FloatingPanel(root, placement, keyable, Kind::card, parent)
{ }

FloatingPanel::FloatingPanel(QWidget *root, Placement placement, bool keyable, Kind kind, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_root(root)
    , m_placement(placement)
    , m_keyable(keyable)
    , m_kind(kind)
{
    // See-through until a present finds no compositor (matchWindow()).
    setAttribute(Qt::WA_TranslucentBackground);
    // Built once and reused: closing only hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Showing a panel never takes the keyboard by itself; present(true) asks for it afterwards.
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (!keyable)
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    if (kind == Kind::bubble)
        setWindowFlag(Qt::WindowTransparentForInput);

    // The root sits at the top centre and keeps its own size; the window around it may be
    // taller for a moment while a refit grows it.
    if (root) {
        root->setParent(this);
        root->move(0, 0);
        root->resize(contentSize());
    }

    m_slideFrame = new QPropertyAnimation(this, "geometry", this);
    m_slideFrame->setDuration(slideMs);
    m_slideFrame->setEasingCurve(slideCurve());
    m_slideAlpha = new QPropertyAnimation(this, "windowOpacity", this);
    m_slideAlpha->setDuration(slideMs);
    m_slideAlpha->setEasingCurve(slideCurve());
    m_slideAlpha->setEndValue(1.0);

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(fadeCurve());
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, &FloatingPanel::finishFadeOut);

    m_refit = new QPropertyAnimation(this, "geometry", this);
    m_refit->setDuration(refitMs);
    m_refit->setEasingCurve(refitCurve());
}

FloatingPanel::~FloatingPanel() = default;

bool FloatingPanel::hasKeyboard() const
{
    // Not isActiveWindow(): some styles count every tool window as active with the application.
    return windowHandle() && QGuiApplication::focusWindow() == windowHandle();
}

bool FloatingPanel::activeForWindowManager() const
{
    return g_windows && isVisible() && g_windows->activeWindow() == quint64(winId());
}

bool FloatingPanel::isSliding() const
{
    return m_slideFrame->state() == QAbstractAnimation::Running;
}

bool FloatingPanel::isRefitting() const
{
    return m_refit->state() == QAbstractAnimation::Running;
}

QRect FloatingPanel::landing() const
{
    if (isSliding())
        return m_slideFrame->endValue().toRect();
    if (isRefitting())
        return m_refit->endValue().toRect();
    return geometry();
}

void FloatingPanel::settleRoot()
{
    if (!m_root)
        return;
    m_root->ensurePolished();
    settle(m_root);
}

QSize FloatingPanel::contentSize() const
{
    if (!m_root)
        return QSize(1, 1);
    // A root that cannot say how large it wants to be gets the least it needs.
    QSize size = m_root->sizeHint();
    if (!size.isValid() || size.isEmpty())
        size = m_root->minimumSizeHint();
    return size.expandedTo(m_root->minimumSize()).boundedTo(m_root->maximumSize()).expandedTo(QSize(1, 1));
}

void FloatingPanel::layoutRoot(const QSize &size)
{
    if (!m_root)
        return;
    if (m_root->size() != size)
        m_root->resize(size);
    m_root->move(0, 0);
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

    // Whole pixels: the origin rounds down and the frame keeps the content's own size, so the
    // window is never a pixel larger than what it shows.
    return QRect(QPoint(int(std::floor(x)), int(std::floor(y))), size);
}

QRect FloatingPanel::slideStart(const Placement &placement, const QRect &target)
{
    switch (placement.kind) {
    case Placement::Kind::overWindow:
    case Placement::Kind::statusItem:
    case Placement::Kind::topRight:
        // Hung from the top: it drops into place.
        return target.translated(0, -dropFrom);
    case Placement::Kind::nearCursor:
    case Placement::Kind::center:
    case Placement::Kind::upperThird:
        break;
    }
    return target.translated(0, riseFrom);
}

int FloatingPanel::screenIndexFor(const QList<QRect> &screens, int primary, const Placement &placement,
    const std::optional<QRect> &anchor, const QPoint &pointer)
{
    QPoint reference = pointer;
    switch (placement.kind) {
    case Placement::Kind::overWindow:
        // Just inside the window's top edge: a window hanging over two screens belongs to its top.
        reference = QPoint(placement.window.x() + placement.window.width() / 2, placement.window.top() + 1);
        break;
    case Placement::Kind::nearCursor:
        reference = placement.point;
        break;
    case Placement::Kind::statusItem:
        if (anchor)
            reference = QPoint(anchor->x() + anchor->width() / 2, anchor->y() + anchor->height() / 2);
        break;
    default:
        break;
    }
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).contains(reference))
            return i;
    }
    if (primary >= 0 && primary < screens.size())
        return primary;
    return screens.isEmpty() ? -1 : 0;
}

QRect FloatingPanel::targetFrame() const
{
    const std::optional<QRect> anchor = anchorProvider ? anchorProvider() : std::nullopt;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> areas;
    for (QScreen *screen : screens)
        areas << screen->geometry();
    const int index = screenIndexFor(
        areas, int(screens.indexOf(QGuiApplication::primaryScreen())), m_placement, anchor, QCursor::pos());
    // Without any screen the panel still needs a place: a common laptop's.
    const QRect visible = index >= 0 ? screens.at(index)->availableGeometry() : QRect(0, 0, 1280, 800);
    return frameFor(m_placement, contentSize(), visible, anchor);
}

bool FloatingPanel::composited() const
{
    return g_windows ? g_windows->compositing() : true;
}

void FloatingPanel::showDressed()
{
    if (isVisible())
        return;
    // The window manager forgets a hidden window's workspace and states: they are given anew
    // before every map.
    if (g_windows)
        g_windows->dress(quint64(winId()), m_kind, false);
    show();
    // Put away a moment ago, the window may still be on its way out in the window manager,
    // which clears its states as it lets it go, after they were given anew above. Once on
    // screen the states are asked for again.
    if (g_windows && m_hiddenAt.isValid() && !m_hiddenAt.hasExpired(redressWithinMs)) {
        QTimer::singleShot(redressAfterMs, this, [this] {
            if (g_windows && isVisible() && !m_dismissing)
                g_windows->dress(quint64(winId()), m_kind, true);
        });
    }
}

void FloatingPanel::matchWindow(bool composited)
{
    // A shown window keeps what it was made with until it is hidden again.
    if (isVisible() || testAttribute(Qt::WA_TranslucentBackground) == composited)
        return;
    // With no compositor a window with an alpha channel shows black wherever its alpha is 0:
    // the window is made anew on the screen's own visual, painted opaque and cut to shape.
    // Qt picks the visual when it makes the native window, so a window already made goes.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    setAttribute(Qt::WA_TranslucentBackground, composited);
    // Turning translucency on also stopped Qt filling the window's ground; an opaque window
    // gets it back, so a pixel the root leaves unpainted is never left undefined.
    setAttribute(Qt::WA_NoSystemBackground, composited);
}

void FloatingPanel::cutToShape(bool composited)
{
    const bool opaque = !testAttribute(Qt::WA_TranslucentBackground);
    if ((composited && !opaque) || !m_root) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    // The window keeps only what the root paints: the shape is the painted alpha, cut at one
    // half, so the corners are whole pixels of the root's own curve.
    QImage image(m_root->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    m_root->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (opaque) {
        // The pixels along the curve blend with the window's ground: the root's own paper,
        // read just inside its left edge, keeps them from showing a rim of another colour.
        const QPoint inside(std::min(3, image.width() / 2), image.height() / 2);
        if (const QColor ground = image.pixelColor(inside); ground.alpha() == 255)
            m_ground = ground;
    }
    setMask(QRegion(QBitmap::fromImage(image.createAlphaMask())));
}

void FloatingPanel::present(bool makeKey)
{
    m_dismissing = false;
    m_fade->stop();
    const bool withCompositor = composited();
    matchWindow(withCompositor);
    ensurePolished();
    // The root is laid out for what it shows now before the panel takes its size: a card
    // brought in while the panel was away must not open in its predecessor's frame.
    settleRoot();
    const QSize size = contentSize();
    layoutRoot(size);
    const QRect target = targetFrame();
    const bool animate = !m_reduceMotion && withCompositor;
    cutToShape(withCompositor);

    if (isVisible() && windowOpacity() > 0.99) {
        // Fully shown: it only moves.
        m_slideFrame->stop();
        m_slideAlpha->stop();
        m_refit->stop();
        setWindowOpacity(1);
        setGeometry(target);
    } else if (!animate) {
        m_slideFrame->stop();
        m_slideAlpha->stop();
        m_refit->stop();
        setGeometry(target);
        setWindowOpacity(1);
        showDressed();
        raise();
    } else {
        m_slideFrame->stop();
        m_slideAlpha->stop();
        m_refit->stop();
        const QRect start = slideStart(m_placement, target);
        setWindowOpacity(0);
        setGeometry(start);
        showDressed();
        raise();
        m_slideFrame->setStartValue(start);
        m_slideFrame->setEndValue(target);
        m_slideAlpha->setStartValue(0.0);
        m_slideFrame->start();
        m_slideAlpha->start();
    }

    if (makeKey && m_keyable)
        takeKeyboard();
}

void FloatingPanel::movingUser()
{
    ++g_moves;
}

void FloatingPanel::takeKeyboard(bool fromElsewhere)
{
    if (!hasKeyboard() && g_windows) {
        quint64 before = g_windows->activeWindow();
        // Taken from a panel on its way out (a card whose answer opened this one), the keyboard
        // goes back later to where that panel had it from.
        if (const FloatingPanel *from = panelOf(before);
            from && from != this && (!from->isVisible() || from->isDismissing()))
            before = from->m_keyboardBefore;
        if (before != quint64(winId()))
            m_keyboardBefore = before;
    }
    // Taking the keyboard moves the user: a panel that had it leaves it here as it closes.
    movingUser();
    m_movesWhenTaken = g_moves;
    raise();
    if (fromElsewhere && g_windows)
        g_windows->activate(quint64(winId()));
    activateWindow();
    if (hasKeyboard() && QApplication::activeWindow() != this)
        tellWidgetsOnceActive(this, activationTries);
}

void FloatingPanel::dismiss()
{
    if (!isVisible() || m_dismissing)
        return;
    m_dismissing = true;
    m_slideFrame->stop();
    m_slideAlpha->stop();
    m_refit->stop();
    if (!composited()) {
        // Nothing can fade: it goes at once.
        finishFadeOut();
        return;
    }
    m_fade->stop();
    m_fade->setStartValue(windowOpacity());
    m_fade->start();
}

void FloatingPanel::finishFadeOut()
{
    // A present() during the fade-out cleared the flag and keeps the panel up.
    if (!m_dismissing)
        return;
    const bool hadKeyboard = hasKeyboard();
    if (!hadKeyboard)
        m_keyboardBefore = 0;
    hide();
    m_hiddenAt.start();
    setWindowOpacity(1);
    m_dismissing = false;
    // Taken from a window, the keyboard goes back to it; a panel that lost it to a click
    // elsewhere leaves it where the user put it.
    if (hadKeyboard)
        handBack();
}

void FloatingPanel::handBack()
{
    // Decided once the answer that closed the panel has run to its end: an answer that moves
    // the user (back to their work, into the popover) may do so after the panel is gone, and
    // the window it brings up keeps the keyboard. Only an answer that moved nobody hands it back.
    const quint64 moves = m_movesWhenTaken;
    QTimer::singleShot(0, this, [this, moves] {
        // Shown again meanwhile: the panel still has the keyboard.
        if (isVisible())
            return;
        const quint64 before = m_keyboardBefore;
        m_keyboardBefore = 0;
        if (before != 0 && g_moves == moves && g_windows)
            g_windows->activate(before);
    });
}

void FloatingPanel::paintEvent(QPaintEvent *)
{
    if (testAttribute(Qt::WA_TranslucentBackground) || !m_ground.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_ground);
}

bool FloatingPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        emit resignedKey();
        break;
    case QEvent::Show:
        // Every press on the panel passes its window first, whichever widget it lands on. The
        // window is made anew when the panel is dressed again, so it is watched at each show.
        if (m_keyable && windowHandle())
            windowHandle()->installEventFilter(this);
        break;
    case QEvent::LayoutRequest:
        // The root asks for another size.
        scheduleFit();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// A keyable panel shown beside the window that has the keyboard takes it when it is clicked:
// the field clicked into is where the typing goes, whatever the window manager makes of a
// click on a window that asked not to be activated on show.
bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == windowHandle() && m_keyable && isVisible()
        && !m_dismissing && !hasKeyboard())
        takeKeyboard();
    return QWidget::eventFilter(watched, event);
}

// Return and the keypad's Enter answer a card by its focused button or choice, as Space does,
// and press the popover's focused push button. A control that takes them itself (a text field, a
// trophy's card, a popover screen's main button) has used them before they get here; cards have
// no keys of their own.
void FloatingPanel::keyPressEvent(QKeyEvent *event)
{
    if (m_kind == Kind::card && EnterKey::pressFocusedButton(this, event))
        return;
    if (m_kind == Kind::popover && EnterKey::pressFocusedPushButton(this, event))
        return;
    QWidget::keyPressEvent(event);
}

void FloatingPanel::scheduleFit()
{
    // However many size changes come in one turn of the loop, the panel moves once.
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_fitScheduled = false;
        fitNow();
    });
}

void FloatingPanel::fitNow()
{
    if (!isVisible() || m_dismissing)
        return;
    settleRoot();
    layoutRoot(contentSize());
    const QRect target = targetFrame();
    const bool withCompositor = composited();
    const bool animate = !m_reduceMotion && withCompositor;
    cutToShape(withCompositor);
    if (isSliding()) {
        // Still sliding in: it lands on the new frame.
        m_slideFrame->setEndValue(target);
        return;
    }
    const QRect current = isRefitting() ? m_refit->endValue().toRect() : geometry();
    if (target == current)
        return;
    m_refit->stop();
    if (animate && target.height() > geometry().height() + 1) {
        m_refit->setStartValue(geometry());
        m_refit->setEndValue(target);
        m_refit->start();
    } else {
        setGeometry(target);
    }
}
