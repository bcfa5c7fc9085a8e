/*
 * Turns key presses into a shortcut for one field, by way of an event filter that sits on the
 * whole application while the field records. A click runs start(), which installs the filter;
 * eventFilter() then passes presses to keyPressed() and mousePressed(), which call stop() before
 * they report a result. Changes of state end in refresh(), which brings text, accessible name,
 * size and picture into line with label(). One file-wide pointer keeps two fields from recording
 * at once. The filter can outlive the recording by part of a click, so m_listening and m_recording
 * are separate states.
 */
#include "settings/ShortcutRecorder.h"

#include "companion/views/Announcement.h"
#include "companion/views/Fonts.h"
#include "engine/AppModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The one recorder recording now, so that starting another ends it first.
QPointer<ShortcutRecorder> s_recording;

// The modifiers that count in a combo. Others that Qt reports, such as the keypad flag, are masked
// out, so Delete on the keypad still passes as a bare key.
constexpr Qt::KeyboardModifiers fourModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Whether the key only changes the modifiers, and which modifier it is.
bool isModifierKey(int key, Qt::KeyboardModifiers *modifier)
{
    switch (key) {
    case Qt::Key_Shift:
        *modifier = Qt::ShiftModifier;
        return true;
    case Qt::Key_Control:
        *modifier = Qt::ControlModifier;
        return true;
    case Qt::Key_Alt:
        *modifier = Qt::AltModifier;
        return true;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        *modifier = Qt::MetaModifier;
        return true;
    // These change the keyboard's state but have no bit in the mask. They count as modifier keys,
    // so keyPressed() swallows them instead of trying to make a combo of them.
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        *modifier = Qt::NoModifier;
        return true;
    default:
        return false;
    }
}

QFont labelFont(bool strong)
{
    return Fonts::ui(13, strong ? QFont::Medium : QFont::Normal);
}

} // namespace

ShortcutRecorder::ShortcutRecorder(AppModel &model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("shortcutRecorder"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // While recording, a left press on the field is eaten by mousePressed() before the button sees
    // it, so the stop branch serves clicks made another way, such as a call of click().
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_recording)
            stop();
        else
            start();
    });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Cleared first, because stop() leaves the filter on the application while a click is still
    // being eaten.
    m_eatingClick = false;
    stop();
    listen(false);
}

void ShortcutRecorder::setCombo(const std::optional<KeyCombo> &combo)
{
    if (combo == m_combo)
        return;
    m_combo = combo;
    refresh();
}

QString ShortcutRecorder::label() const
{
    // Recording wins over the bound combo, so a setCombo() during recording does not show until it
    // ends. With no modifier held, the mask is 0 and the prompt shows instead.
    if (m_recording && m_held != 0)
        return KeyCombo::symbols(m_held) + QStringLiteral(" …");
    if (m_recording)
        return QStringLiteral("Type shortcut…");
    if (m_combo)
        return m_combo->display();
    return QStringLiteral("Record shortcut");
}

void ShortcutRecorder::start()
{
    if (m_recording)
        return;
    // The other recorder has to stop before this one tells the model: its stop() sets the model's
    // flag to false, which would undo the true set below.
    if (s_recording && s_recording != this)
        s_recording->stop();
    // The empty text makes the owning row drop the note left from an earlier attempt.
    emit problem(QString());
    m_held = 0;
    m_recording = true;
    s_recording = this;
    if (m_model)
        m_model->setRecordingShortcut(true);
    listen(true);
    refresh();
}

void ShortcutRecorder::stop()
{
    // While a click is being eaten the filter stays, and eventFilter() takes it off at the
    // release. This stands before the check of m_recording so that a stop() outside recording
    // still removes a leftover filter.
    if (!m_eatingClick)
        listen(false);
    if (!m_recording)
        return;
    // The state is reset before the model is told, so a stop() called in answer to that change
    // returns at the check above.
    m_recording = false;
    m_held = 0;
    if (s_recording == this)
        s_recording = nullptr;
    if (m_model)
        m_model->setRecordingShortcut(false);
    refresh();
}

void ShortcutRecorder::listen(bool on)
{
    // Keeps installing and removing in pairs: start() may run while the filter is still on from an
    // eaten click.
    if (on == m_listening)
        return;
    m_listening = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Sees the events of all the application's objects in this thread, so each case must return false
// for what it does not want; true ends the event's delivery.
bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, so no shortcut of any window runs (Ctrl+W, Ctrl+,): the press that follows
        // comes here as an ordinary key press and is handled once, there.
        if (!m_recording)
            return false;
        event->accept();
        return true;
    case QEvent::KeyPress:
        return m_recording && keyPressed(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease: {
        if (!m_recording)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        Qt::KeyboardModifiers modifier;
        // The released key's own bit is taken out, since the event may still report it. With Ctrl
        // and Shift held, releasing Shift may report both; removing Shift leaves Ctrl. Releases of
        // ordinary keys are swallowed without changing the mask.
        if (isModifierKey(key->key(), &modifier)) {
            m_held = KeyCombo::carbon(key->modifiers() & ~modifier);
            refresh();
        }
        return true;
    }
    case QEvent::MouseButtonPress:
        return mousePressed(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_eatingClick || mouse->button() != Qt::LeftButton)
            return false;
        // A double click leaves the flag set, because its release is still to come and that is
        // what ends the eating. The filter then goes too, unless recording has begun again
        // meanwhile.
        if (event->type() == QEvent::MouseButtonRelease) {
            m_eatingClick = false;
            if (!m_recording)
                listen(false);
        }
        return true;
    }
    default:
        return false;
    }
}

bool ShortcutRecorder::keyPressed(QKeyEvent *event)
{
    // The order of the tests matters: modifiers first, then the bare editing keys, then combos.
    // Ctrl+Backspace is not bare, so it goes on to be tried as a combo.
    const int key = event->key();
    Qt::KeyboardModifiers modifier;
    if (isModifierKey(key, &modifier)) {
        // Qt may report the state before or after this key; the key itself decides.
        m_held = KeyCombo::carbon(event->modifiers() | modifier);
        refresh();
        return true;
    }
    const bool bare = !(event->modifiers() & fourModifiers);
    if (bare && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        // Recording ends before the signal, so the model's flag is already down when the receiver
        // stores the change.
        stop();
        emit recorded(std::nullopt);
        return true;
    }
    if (bare && key == Qt::Key_Escape) {
        stop();
        return true;
    }
    // Built from the scan code, so a combo stands for a place on the keyboard and not for the
    // character that the layout puts there.
    const std::optional<KeyCombo> combo = KeyCombo::fromKeyEvent(event->nativeScanCode(), event->modifiers());
    if (!combo) {
        // A key with no stored place (a media key, a synthetic press): nothing to bind.
        QApplication::beep();
        return true;
    }
    // A refusal leaves recording on, so the user can try other keys at once.
    const QString refused = combo->problem();
    if (!refused.isEmpty()) {
        emit problem(refused);
        QApplication::beep();
        return true;
    }
    stop();
    emit recorded(combo);
    return true;
}

bool ShortcutRecorder::mousePressed(QMouseEvent *event)
{
    if (!m_recording || event->button() != Qt::LeftButton)
        return false;
    // The press on this field only ends recording; anywhere else it goes on to its target.
    const bool here = over(event);
    // Must be set before stop(), which reads it to decide whether the filter stays for the rest of
    // this click.
    if (here)
        m_eatingClick = true;
    stop();
    return here;
}

bool ShortcutRecorder::over(const QMouseEvent *event) const
{
    if (!isVisible())
        return false;
    // The event may belong to another widget or window, whose local coordinates mean nothing here,
    // so the test goes through the global position.
    return rect().contains(mapFromGlobal(event->globalPosition()).toPoint());
}

void ShortcutRecorder::hideEvent(QHideEvent *event)
{
    stop();
    QAbstractButton::hideEvent(event);
}

void ShortcutRecorder::setSubject(const QString &subject)
{
    m_subject = subject;
    refresh();
}

void ShortcutRecorder::refresh()
{
    setText(label());
    // With the subject "Take a break" and no combo, the name becomes "Take a break. Shortcut none.
    // Click to change."
    const QString lead = m_subject.isEmpty() ? QString() : m_subject + QStringLiteral(". ");
    const QString name = lead
        + (m_recording ? QStringLiteral("Recording. Press the new shortcut.")
                       : QStringLiteral("Shortcut ") + (m_combo ? m_combo->display() : QStringLiteral("none"))
                    + QStringLiteral(". Click to change."));
    // The name does not depend on the held modifiers, so pressing Ctrl or Shift while recording
    // changes the text but announces nothing.
    if (name != accessibleName()) {
        setAccessibleName(name);
        // Where the user is: said, since a screen reader does not speak the focused control's
        // new name.
        if (hasFocus())
            Announcement::say(this, name);
    }
    // The size policy is fixed and the hint follows the label's width, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

QSize ShortcutRecorder::sizeHint() const
{
    // Measured in the heavier font whatever the state. The 16 is the 8 pixels that paintEvent()
    // leaves on each side: a label 130 wide gives 146, one 90 wide gives 106 and is raised to 120.
    const QFontMetrics metrics(labelFont(true));
    return { std::max(120, metrics.horizontalAdvance(label()) + 16), metrics.height() + 6 };
}

void ShortcutRecorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = palette();
    const QColor ink = colours.color(QPalette::WindowText);
    const QColor accent = colours.color(QPalette::Highlight);
    auto faded = [](QColor colour, qreal opacity) {
        colour.setAlphaF(opacity);
        return colour;
    };

    // Half a pixel inward, so the one-pixel pen, centred on the path, is not cut off at the
    // widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor edge = m_recording ? accent : faded(ink, 0.15);
    if (hasFocus() && !m_recording)
        edge = faded(accent, 0.7);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(m_recording ? faded(accent, 0.15) : faded(ink, 0.06));
    painter.drawRoundedRect(frame, 6, 6);

    const bool strong = m_recording || m_combo;
    painter.setFont(labelFont(strong));
    // The placeholder is drawn in the secondary style: the text halfway toward the ground.
    const QColor ground = colours.color(QPalette::Window);
    // The mean of each channel: ink 0 on ground 240 gives 120.
    const QColor quiet(
        (ink.red() + ground.red()) / 2, (ink.green() + ground.green()) / 2, (ink.blue() + ground.blue()) / 2);
    painter.setPen(strong ? ink : quiet);
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter, label());
}
