/*
 * Lets the user choose a session length from preset chips or from an editor with a slider and a
 * minutes field. The model's draftMinutes is the one value behind them all: each control writes to
 * it, and its change signal leads back through selectionChanged() to refresh(), which redraws
 * chips, slider and end time. m_customActive is kept apart from the length, because a custom
 * length may equal a preset. When code rather than the user sets a control, m_quiet or a signal
 * blocker keeps that from being taken as a new choice. The slider also gets its own accessible
 * interface, matched by object name.
 */
#include "popover/DurationPicker.h"

#include "companion/views/ChoiceChip.h"
#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SpokenText.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "popover/StartText.h"
#include "storage/SettingsStore.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

namespace {

// The rounded box around the minutes field; its border follows the field's focus.
class MinutesBox : public QWidget
{
public:
    explicit MinutesBox(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(28);
    }
    // Set after construction, since the field is itself created as a child of this box; painting
    // copes with null until then.
    QLineEdit *field = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = field && field->hasFocus();
        const qreal width = focused ? 1.5 : 1.0;
        // A pen draws half its width on each side of the path, so the shape is inset by that half
        // to keep the border within the widget: 0.75 on each side for the focused width of 1.5.
        const QPainterPath shape
            = continuousRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 7);
        painter.fillPath(shape, Palette::card());
        painter.setPen(QPen(focused ? Palette::ink() : Palette::line(), width));
        painter.drawPath(shape);
    }
};

// The slider as a screen reader meets it: where its thumb is, in its own 5 … 180 range (a length
// beyond it shows at the nearer end, and the description says the length itself), set as a drag
// sets it and stepped as its arrow keys step it. Switched off, it takes nothing.
class SessionLengthAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SessionLengthAccessible(QSlider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the value interface must come before the pointer turns into void *, because
        // this second base lies at another address than the first.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString &name) override
    {
        // triggerAction() and setValue() work on a disabled slider too, so the enabled test has to
        // be made here and in setCurrentValue().
        if (!slider()->isEnabled())
            return;
        if (name == increaseAction())
            slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (name == decreaseAction())
            slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else
            QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant &value) override
    {
        // The slider bounds the value to its range, and a changed value then reaches the model
        // through slid(), as a drag does.
        if (slider()->isEnabled())
            slider()->setValue(value.toInt());
    }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    QSlider *slider() const { return static_cast<QSlider *>(widget()); }
};

const char *const sliderName = "sessionLength";

QAccessibleInterface *sessionLengthFactory(const QString &className, QObject *object)
{
    // Returning null lets Qt go on to its other factories, so any slider without this object name
    // keeps the standard interface. The class test is also what makes the static casts to QSlider
    // valid.
    if (className != QLatin1String("QSlider") || object->objectName() != QLatin1String(sliderName))
        return nullptr;
    return new SessionLengthAccessible(static_cast<QSlider *>(object));
}

} // namespace

DurationPicker::DurationPicker(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // Accessible factories are registered for the whole application, so one installation serves
    // every picker.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(sessionLengthFactory); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *custom = new ChoiceChip(QStringLiteral("Custom"), 12, 32, this);
    custom->setAccessibleName(QStringLiteral("Custom length"));
    connect(custom, &ChoiceChip::clicked, this, &DurationPicker::openCustom);
    // Custom must stay first and the presets must follow in the order of presets(): refresh()
    // finds preset i at m_chips[i + 1].
    m_chips << custom;
    row->addWidget(custom);
    for (const int preset : StartText::presets()) {
        auto *chip = new ChoiceChip(StartText::chipTitle(preset), preset == 0 ? 15 : 12, 32, this);
        chip->setAccessibleName(StartText::chipAccessibleName(preset));
        connect(chip, &ChoiceChip::clicked, this, [this, preset] { choose(preset); });
        m_chips << chip;
        row->addWidget(chip);
    }
    column->addLayout(row);

    m_editor = new QWidget(this);
    auto *editor = new QVBoxLayout(m_editor);
    editor->setContentsMargins(2, 0, 2, 0);
    editor->setSpacing(5);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(10);
    m_slider = new QSlider(Qt::Horizontal, m_editor);
    // Named straight after creation, before a screen reader can ask for its interface;
    // sessionLengthFactory() knows the slider by this name alone.
    m_slider->setObjectName(QLatin1String(sliderName));
    m_slider->setRange(StartText::sliderMinimum, StartText::sliderMaximum);
    m_slider->setSingleStep(StartText::sliderStep);
    m_slider->setPageStep(StartText::sliderStep);
    m_slider->setAccessibleName(QStringLiteral("Session length"));
    QPalette tint = m_slider->palette();
    tint.setColor(QPalette::Highlight, Palette::ink());
    m_slider->setPalette(tint);
    // Connected only after the range is set. Setting a range that excludes the slider's initial 0
    // moves its value, and slid() would then overwrite the draft and use m_field before it exists.
    connect(m_slider, &QSlider::valueChanged, this, &DurationPicker::slid);
    sliderRow->addWidget(m_slider, 1);

    auto *box = new MinutesBox(m_editor);
    m_box = box;
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(8, 0, 8, 0);
    boxRow->setSpacing(4);
    m_field = new QLineEdit(box);
    box->field = m_field;
    m_field->setFrame(false);
    m_field->setFont(Fonts::ui(14, QFont::Bold));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFixedWidth(32);
    m_field->setAccessibleName(QStringLiteral("Minutes"));
    QPalette fieldColours = m_field->palette();
    fieldColours.setColor(QPalette::Text, Palette::ink());
    fieldColours.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldColours);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &DurationPicker::typed);
    // The field is rewritten before the signal goes out, so listeners find it showing the length
    // the draft holds, even if it was left empty.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        rewriteField();
        emit submitted();
    });
    boxRow->addWidget(m_field);
    auto *unit = new QLabel(QStringLiteral("min"), box);
    unit->setFont(Fonts::ui(12));
    QPalette soft = unit->palette();
    soft.setColor(QPalette::WindowText, Palette::inkSoft());
    unit->setPalette(soft);
    boxRow->addWidget(unit);
    sliderRow->addWidget(box);
    editor->addLayout(sliderRow);

    m_ends = new QLabel(m_editor);
    m_ends->setTextFormat(Qt::PlainText);
    m_ends->setFont(Fonts::ui(11));
    QPalette faint = m_ends->palette();
    faint.setColor(QPalette::WindowText, Palette::inkFaint());
    m_ends->setPalette(faint);
    editor->addWidget(m_ends);
    column->addWidget(m_editor);

    m_fade = new QGraphicsOpacityEffect(m_editor);
    m_fade->setOpacity(1);
    // The effect is on only during a fade; otherwise the editor is painted directly.
    m_fade->setEnabled(false);
    m_editor->setGraphicsEffect(m_fade);

    connect(&m_model, &AppModel::draftMinutesChanged, this, &DurationPicker::selectionChanged);
    // The end time moves with the clock, but only while anyone can see it.
    m_whileShown = new WhileShown(this, [this] { refreshEnds(); });
    m_whileShown->follow(&m_model, &AppModel::nowChanged);

    appear();
}

QString DurationPicker::endsText() const
{
    return m_ends->text();
}

qreal DurationPicker::editorOpacity() const
{
    return m_fade->isEnabled() ? m_fade->opacity() : 1.0;
}

void DurationPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    appear();
}

bool DurationPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Gaining or losing focus changes the box's border, but only leaving rewrites the text, so
    // unfinished typing stays as it is while the field has the keyboard.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_box->update();
        if (event->type() == QEvent::FocusOut)
            rewriteField();
    }
    return QWidget::eventFilter(watched, event);
}

// Each appearance starts from the draft: a length that is no preset shows the editor at once.
void DurationPicker::appear()
{
    const int selection = m_model.draftMinutes();
    m_customActive = !StartText::isPreset(selection);
    // Set quietly, or merely showing the picker would pass through typed() and store the draft as
    // the user's custom length.
    setFieldQuietly(QString::number(selection));
    m_fade->setOpacity(1);
    m_fade->setEnabled(false);
    setEditorOpen(m_customActive);
    refresh();
}

void DurationPicker::openCustom()
{
    if (m_customActive)
        return;
    const int minutes = StartText::customStart(m_model.settings().customMinutes());
    // Raised before the draft changes: with it still false, selectionChanged() could take a length
    // that is no preset for an outside change and open the editor itself, ahead of the fade.
    m_customActive = true;
    m_model.setDraftMinutes(minutes);
    setFieldQuietly(QString::number(m_model.draftMinutes()));
    const bool fade = !m_model.reduceMotion();
    if (fade) {
        m_fade->setOpacity(0);
        m_fade->setEnabled(true);
    }
    setEditorOpen(true);
    m_field->setFocus();
    refresh();
    if (!fade)
        return;
    // After this update has drawn the editor transparent, it fades in.
    QPointer<QGraphicsOpacityEffect> effect = m_fade;
    QTimer::singleShot(0, this, [effect] {
        if (!effect)
            return;
        // With no start value given, the animation begins at the effect's current opacity, the 0
        // set above. The effect is its parent, so it cannot outlive what it animates.
        auto *animation = new QPropertyAnimation(effect, "opacity", effect);
        animation->setDuration(220);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(1.0);
        QObject::connect(animation, &QPropertyAnimation::finished, effect, [effect] { effect->setEnabled(false); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void DurationPicker::choose(int minutes)
{
    // With this false, rewriteField() does nothing when closing the editor takes the focus from
    // the field. The stored custom minutes are not touched either, so pressing Custom later still
    // starts from them.
    m_customActive = false;
    // Closed first, so the focus leaving the field writes nothing back.
    setEditorOpen(false);
    m_model.setDraftMinutes(minutes);
    // Needed even if the draft already had this length: the model may then have nothing to
    // announce, yet the chosen chip has moved from Custom to the preset.
    refresh();
}

void DurationPicker::selectionChanged()
{
    const int selection = m_model.draftMinutes();
    // This only ever opens the editor. A slider passing over a preset length must not close it
    // under the user's hand, and while custom is active the field is left alone so that digits
    // being typed are not replaced.
    if (!m_customActive && !StartText::isPreset(selection)) {
        m_customActive = true;
        setFieldQuietly(QString::number(selection));
        setEditorOpen(true);
    }
    refresh();
}

void DurationPicker::typed(const QString &text)
{
    if (m_quiet || !m_customActive)
        return;
    const StartText::TypedMinutes read = StartText::typed(text);
    // setText() re-enters this method through textChanged, and that inner call stores the minutes;
    // hence the return straight after it. The recursion ends once the text equals its cleaned
    // form.
    if (read.field != text) {
        // Rewritten to what it keeps, which reads the cleaned text in turn.
        m_field->setText(read.field);
        return;
    }
    // Text that gives no length leaves the draft as it was; rewriteField() puts the draft's number
    // back when the focus leaves or Return is pressed.
    if (!read.minutes)
        return;
    m_model.setDraftMinutes(*read.minutes);
    // Stores what the model holds now rather than what was typed: after 999 the draft is 600, and
    // so is the remembered custom length.
    m_model.settings().setCustomMinutes(m_model.draftMinutes());
}

void DurationPicker::slid(int position)
{
    const int minutes = StartText::fromSlider(position);
    m_model.setDraftMinutes(minutes);
    m_model.settings().setCustomMinutes(m_model.draftMinutes());
    m_field->setText(QString::number(m_model.draftMinutes()));
}

void DurationPicker::rewriteField()
{
    // Outside custom mode the field is hidden and may hold an old number; appear(), openCustom()
    // or selectionChanged() fills it before it shows again.
    if (m_customActive)
        m_field->setText(QString::number(m_model.draftMinutes()));
}

void DurationPicker::setFieldQuietly(const QString &text)
{
    // Mutes typed() alone; other listeners to textChanged still hear the change. It works because
    // typed() runs within the setText() call.
    m_quiet = true;
    m_field->setText(text);
    m_quiet = false;
}

void DurationPicker::setEditorOpen(bool open)
{
    // Read before hiding, since hiding a focused widget makes Qt pass the keyboard to the next
    // one. The focus is dropped first instead, and keyboardLeft goes out once the editor is
    // hidden, so a listener can decide where the keyboard goes.
    const bool hadKeyboard = !open && m_field->hasFocus();
    if (hadKeyboard)
        m_field->clearFocus();
    m_editor->setVisible(open);
    if (hadKeyboard)
        emit keyboardLeft();
}

void DurationPicker::refresh()
{
    const int selection = m_model.draftMinutes();
    // Custom follows the flag, not the length, so a custom length equal to a preset lights Custom
    // and not that preset's chip.
    m_chips.first()->setChosen(m_customActive);
    for (int i = 0; i < StartText::presets().size(); ++i)
        m_chips[i + 1]->setChosen(!m_customActive && StartText::presets()[i] == selection);
    // Without the blocker, placing the thumb would count as a drag: a draft of 600 puts it at 180,
    // and slid() would then cut the draft to 180.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(StartText::sliderPosition(selection));
    // What a start would take, however the field reads (999 typed starts 600, 0 leaves the
    // length as it was) and wherever the slider's thumb stops.
    const QString starts = Fmt::minutes(selection);
    m_slider->setAccessibleDescription(starts);
    m_field->setAccessibleDescription(starts);
    refreshEnds();
}

void DurationPicker::refreshEnds()
{
    m_ends->setText(StartText::endsLabel(m_model.clock().now(), m_model.draftMinutes()));
    // The spoken form is renewed together with the text, as the clock alone can change it without
    // a refresh().
    speakAs(m_ends, m_ends->text());
}
