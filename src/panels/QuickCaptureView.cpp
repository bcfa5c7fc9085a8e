/*
 * Stacks a typing row and a confirmation row in one card of fixed size and switches between them
 * as the CaptureModel says. Typing, Return and Escape go into that model; its changed signal leads
 * to refresh(), which sets the texts, moods and visible rows again from both models. An
 * EffectTransition moves the confirmation in and out through a ScaleFade and calls refresh() once
 * more when the row has left. m_confirmed remembers which state the rows were last given, so the
 * spring starts on a change and not on each refresh.
 */
#include "panels/QuickCaptureView.h"

#include "companion/Voice.h"
#include "companion/views/DampedSpring.h"
#include "companion/views/EffectTransition.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/KeyCap.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "engine/AppModel.h"
#include "panels/CaptureModel.h"
#include "panels/ScaleFade.h"
#include "storage/SettingsStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QVBoxLayout>

QString QuickCaptureView::prompt(bool startsSession)
{
    return startsSession ? QStringLiteral("What are we doing? (add 45 for minutes)")
                         : QStringLiteral("Throw it in the jar…");
}

QString QuickCaptureView::accessibleName(bool startsSession)
{
    return startsSession ? QStringLiteral("Start a session") : QStringLiteral("Distraction jar");
}

QString QuickCaptureView::confirmation(const AppModel &model, bool startedSession)
{
    if (startedSession)
        return QStringLiteral("ON IT. GO.");
    // The Voice is built anew for each call, so the line follows the personality and the profanity
    // setting of that moment.
    return Voice { model.activePersonality(), model.settings().profanity() }.captureConfirmation();
}

QuickCaptureView::QuickCaptureView(AppModel &model, CaptureModel &capture, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_capture(capture)
{
    setFixedSize(520, 76);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *chrome = new PanelChrome(Palette::paper(), 18, this);
    outer->addWidget(chrome);
    m_stack = new QStackedLayout(chrome);
    // Both rows lie in the same place; which are shown is decided here, so the confirmation can
    // spring out over the field's row.
    m_stack->setStackingMode(QStackedLayout::StackAll);

    auto *input = new QWidget(chrome);
    m_inputRow = input;
    auto *inputRow = new QHBoxLayout(input);
    inputRow->setContentsMargins(20, 0, 20, 0);
    inputRow->setSpacing(14);
    m_inputEyes = new Eyes(input);
    m_inputEyes->setFixedSize(40, 27);
    inputRow->addWidget(m_inputEyes, 0, Qt::AlignVCenter);
    m_field = new QLineEdit(input);
    m_field->setFrame(false);
    m_field->setFont(Fonts::ui(21, QFont::Medium));
    QPalette palette = m_field->palette();
    // A transparent base lets the paper of the chrome show through the field. The other roles are
    // set by hand so that text, selection and placeholder keep their contrast on it whatever the
    // desktop's palette.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::Highlight, Palette::ink());
    palette.setColor(QPalette::HighlightedText, Palette::paper());
    palette.setColor(QPalette::PlaceholderText, Palette::inkFaint());
    m_field->setPalette(palette);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The field has the focus and gets the key presses first, so Escape is caught there, in
    // eventFilter().
    m_field->installEventFilter(this);
    inputRow->addWidget(m_field, 1, Qt::AlignVCenter);
    inputRow->addWidget(new KeyCap(QStringLiteral("⏎"), 11, input), 0, Qt::AlignVCenter);
    m_stack->addWidget(input);

    auto *done = new QWidget(chrome);
    m_doneRow = done;
    m_doneLook = new ScaleFade(done);
    done->setGraphicsEffect(m_doneLook);
    QEasingCurve springCurve;
    // The animation hands the curve a progress from 0 to 1, while the spring wants seconds: half
    // way, 0.5 * 550 / 1000 gives 0.275 s. With a damping below 1 the value runs past 1 before it
    // settles, which makes the row overshoot its size a little.
    springCurve.setCustomType([](qreal progress) { return spring(progress * springMs / 1000.0); });
    m_spring = new EffectTransition(this, m_doneLook, "progress", springMs, springCurve, this);
    // On the way out the row must stay visible until the spring is done; this call then hides it.
    connect(m_spring, &EffectTransition::left, this, &QuickCaptureView::refresh);
    auto *doneRow = new QHBoxLayout(done);
    doneRow->setContentsMargins(0, 0, 0, 0);
    doneRow->setSpacing(14);
    doneRow->addStretch(1);
    m_doneEyes = new Eyes(done);
    m_doneEyes->setFixedSize(46, 31);
    m_doneEyes->setMood(Mood::happy);
    doneRow->addWidget(m_doneEyes, 0, Qt::AlignVCenter);
    m_done = new QLabel(done);
    m_done->setTextFormat(Qt::PlainText);
    m_done->setFont(Fonts::headline(40));
    QPalette inkOnly = m_done->palette();
    inkOnly.setColor(QPalette::WindowText, Palette::ink());
    m_done->setPalette(inkOnly);
    doneRow->addWidget(m_done, 0, Qt::AlignVCenter);
    doneRow->addStretch(1);
    m_stack->addWidget(done);

    // Typing writes the model; the model's text shows in the field.
    connect(m_field, &QLineEdit::textChanged, &m_capture, &CaptureModel::setText);
    connect(m_field, &QLineEdit::returnPressed, &m_capture, &CaptureModel::submit);
    connect(&m_capture, &CaptureModel::changed, this, &QuickCaptureView::refresh);
    connect(&m_capture, &CaptureModel::focusRequested, this, &QuickCaptureView::takeFocus);
    refresh();
}

QString QuickCaptureView::confirmationText() const
{
    return m_done->text();
}

// Asks for visibility relative to this view, so the answer also holds while the panel itself is
// not shown. While the confirmation springs out both rows are visible, and the result is already
// false.
bool QuickCaptureView::showsConfirmation() const
{
    return m_doneRow->isVisibleTo(this) && !m_inputRow->isVisibleTo(this);
}

qreal QuickCaptureView::spring(qreal seconds)
{
    return DampedSpring { 0.3, 0.7 }.fromRest(seconds);
}

QVariantAnimation *QuickCaptureView::confirmationSpring() const
{
    return m_spring->animation();
}

void QuickCaptureView::refresh()
{
    const bool starts = m_capture.startsSession();
    m_inputEyes->setReduceMotion(m_model.reduceMotion());
    m_doneEyes->setReduceMotion(m_model.reduceMotion());
    m_inputEyes->setMood(starts ? Mood::focused : Mood::suspicious);
    m_field->setPlaceholderText(prompt(starts));
    m_field->setAccessibleName(accessibleName(starts));
    // Text that came from typing already equals the model's and is left alone: setText() would
    // throw the cursor to the end when someone types in the middle of a line. The call is for
    // changes that start in the model, such as a cleared text.
    if (m_field->text() != m_capture.text())
        m_field->setText(m_capture.text());
    m_done->setText(confirmation(m_model, m_capture.startedSession()));
    if (m_capture.confirmed() != m_confirmed) {
        // Stored before run(), so that a refresh() reached from the transition finds no difference
        // and does not start it again.
        m_confirmed = m_capture.confirmed();
        m_spring->run(m_confirmed, !m_model.reduceMotion());
    }
    m_inputRow->setVisible(!m_confirmed);
    // Must follow run(), since leaving() tells about the transition just started. When the
    // confirmation ends, the field's row is back at once while this one stays, raised above it,
    // until it has sprung out.
    m_doneRow->setVisible(m_confirmed || m_spring->leaving());
    if (m_doneRow->isVisible())
        m_doneRow->raise();
}

void QuickCaptureView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    takeFocus();
}

void QuickCaptureView::takeFocus()
{
    // Other than a Tab or shortcut reason, this one does not make the line edit select its whole
    // text, so typing goes on where it was.
    m_field->setFocus(Qt::OtherFocusReason);
}

bool QuickCaptureView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_capture.finish();
        // Swallows the key, so neither the field nor a parent widget handles Escape a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
