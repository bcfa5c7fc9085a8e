#include "popover/WrapUpForm.h"

#include "companion/views/AccessibleHidden.h"
#include "companion/views/AccessibleRole.h"
#include "companion/views/Announcement.h"
#include "companion/views/EnterKey.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/ReadingStop.h"
#include "companion/views/SoftButton.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "panels/PaperField.h"
#include "popover/SessionText.h"
#include "popover/StartText.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// --- OutcomeChip

OutcomeChip::OutcomeChip(Outcome outcome, QWidget *parent)
    : ChoiceButton(Pick::one, parent)
    , m_outcome(outcome)
{
    setText(SessionText::outcomeTitle(outcome));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Fonts::ui(12, QFont::Medium));
}

QSize OutcomeChip::sizeHint() const
{
    const QFontMetrics metrics(Fonts::ui(12, QFont::Bold));
    return QSize(metrics.horizontalAdvance(text()) + 16, std::max(28, metrics.height() + 8));
}

QSize OutcomeChip::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void OutcomeChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool chosen = isChecked();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = chosen ? Palette::ink() : Palette::line();
    if (chosen)
        border.setAlphaF(0.7);
    painter.setPen(QPen(border, 1));
    painter.setBrush(chosen ? Palette::lime() : Palette::card());
    painter.drawRoundedRect(box, 8, 8);
    painter.setFont(Fonts::ui(12, chosen ? QFont::Bold : QFont::Medium));
    painter.setPen(Palette::ink());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
        FocusRing::draw(painter, ring);
    }
}

// --- WrapUpForm

WrapUpForm::WrapUpForm(AppModel &model, bool compact, QWidget *parent)
    : RoundedBox(Palette::paperDeep(), 11, parent)
    , m_model(model)
    , m_compact(compact)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    m_nameSection = new QWidget(this);
    setAccessibleRole(m_nameSection, QAccessible::Grouping);
    {
        auto *box = new QVBoxLayout(m_nameSection);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        m_nameLabel = new MicroLabel(QString(), Palette::inkSoft(), m_nameSection);
        hideFromAccessibility(m_nameLabel);
        box->addWidget(m_nameLabel);
        m_name = new PaperField(QString(), 32, 13, m_nameSection);
        // The name becomes the session's task: the same limit as the start screen's field,
        // and the same line when a paste goes beyond it.
        m_name->setMaxLength(StartText::taskLimit);
        box->addWidget(m_name);
        m_nameLimit = SessionParts::label(Fonts::ui(11.5), Palette::inkSoft(), m_nameSection);
        m_nameLimit->setWordWrap(true);
        m_nameLimit->setText(StartText::taskLimitLine());
        m_nameLimit->hide();
        box->addWidget(m_nameLimit);
        connect(m_name, &QLineEdit::inputRejected, m_nameLimit, &QWidget::show);
        connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (text.size() < StartText::taskLimit)
                m_nameLimit->hide();
        });
        connect(m_name, &QLineEdit::textChanged, this, &WrapUpForm::refresh);
        connect(m_name, &PaperField::submitted, this, &WrapUpForm::submit);
    }
    stack->addWidget(m_nameSection);

    m_outcomeSection = new QWidget(this);
    // The question is the group's name: a screen reader says it as the keyboard comes to the
    // choices, so "Done" is heard as an answer.
    setAccessibleRole(m_outcomeSection, QAccessible::Grouping);
    {
        auto *box = new QVBoxLayout(m_outcomeSection);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        m_outcomeLabel = new MicroLabel(QString(), Palette::inkSoft(), m_outcomeSection);
        // The group says the question; the label read as well would say it twice.
        hideFromAccessibility(m_outcomeLabel);
        box->addWidget(m_outcomeLabel);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        for (Outcome outcome : { Outcome::done, Outcome::partly, Outcome::notReally }) {
            auto *chip = new OutcomeChip(outcome, m_outcomeSection);
            chips->addWidget(chip, 1);
            m_chips << chip;
            connect(chip, &QAbstractButton::clicked, this, [this, outcome] { choose(outcome); });
        }
        box->addLayout(chips);
        m_next = new PaperField(QString(), 32, 13, m_outcomeSection);
        box->addWidget(m_next);
        connect(m_next, &PaperField::submitted, this, &WrapUpForm::submit);
    }
    stack->addWidget(m_outcomeSection);

    m_plan = new SoftButton(QString(), 30, Palette::card(), this);
    stack->addWidget(m_plan);
    connect(m_plan, &QAbstractButton::clicked, &m_model, [this] { m_model.markPlanItemDone(); });

    m_save = new InkButton(QStringLiteral("Save"), Palette::ink(), Qt::white, 30, this);
    stack->addWidget(m_save);
    connect(m_save, &QAbstractButton::clicked, this, &WrapUpForm::save);

    // The fields and the keyboard's place go as the line shows: the line is a stop of the keyboard,
    // which takes it from the fields (a reader says the line as it gets it), rather than the next
    // button of the screen, whose name would cut the line short. The stop says the line and its
    // parts are hidden, so it is said once.
    m_savedRow = new ReadingStop(this);
    {
        auto *row = new QHBoxLayout(m_savedRow);
        const int margin = ReadingStop::ringMargin;
        row->setContentsMargins(margin, margin, margin, margin);
        row->setSpacing(8);
        auto *tick = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 12.5, Palette::ink(), m_savedRow);
        hideFromAccessibility(tick);
        row->addWidget(tick);
        m_saved = SessionParts::label(Fonts::ui(12.5, QFont::DemiBold), Palette::ink(), m_savedRow);
        hideFromAccessibility(m_saved);
        row->addWidget(m_saved, 1);
    }
    stack->addWidget(m_savedRow);

    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model, &AppModel::lastCompletedChanged);
    shown->follow(&m_model, &AppModel::wrapUpSavedChanged);
    shown->follow(&m_model.plan(), &PlanStore::fileChanged);
    shown->follow(&m_model.settings(), &SettingsStore::personalityChanged);
    shown->follow(&m_model.settings(), &SettingsStore::storedBreadcrumbsChanged);
    shown->follow(&m_model.settings(), &SettingsStore::storedDailyPlanChanged);
    m_wasSaved = m_model.wrapUpSaved();
    refresh();
}

bool WrapUpForm::needed(const CompletedSession &session, const SettingsStore &settings)
{
    return session.task.isEmpty() || settings.breadcrumbs() || (settings.dailyPlan() && session.planItemID.has_value());
}

OutcomeChip *WrapUpForm::chip(Outcome outcome) const
{
    for (OutcomeChip *chip : m_chips) {
        if (chip->outcome() == outcome)
            return chip;
    }
    return nullptr;
}

bool WrapUpForm::canSave() const
{
    return SessionText::canSave(m_model.lastCompleted(), m_name->text(), m_model.settings().breadcrumbs(), m_outcome);
}

QString WrapUpForm::savedLine() const
{
    return SessionText::savedLine(m_model.settings().breadcrumbs(), m_outcome, m_next->text());
}

void WrapUpForm::save()
{
    if (!canSave())
        return;
    const bool breadcrumbs = m_model.settings().breadcrumbs();
    // Named first, so the breadcrumb carries the new name.
    if (const std::optional<CompletedSession> &session = m_model.lastCompleted(); SessionText::unnamed(session))
        m_model.nameSession(SessionText::nameToSave(*session, m_name->text()));
    if (breadcrumbs && m_outcome)
        m_model.leaveBreadcrumb(*m_outcome, m_next->text());
    else
        m_model.setWrapUpSaved(true);
}

void WrapUpForm::submit()
{
    if (canSave()) {
        save();
        return;
    }
    // Only the answer is missing: the keyboard goes to the choices, which say the question, and
    // what was typed stays where it is until the answer lets it be saved (a choice with something
    // left to do brings the caret back to it).
    const bool named = SessionText::canSave(m_model.lastCompleted(), m_name->text(), false, std::nullopt);
    if (named && m_model.settings().breadcrumbs() && !m_outcome && m_outcomeSection->isVisible()) {
        // Once the key is handled: Return is still on its way from the field, and on a choice it
        // would go on to the screen's main button.
        QMetaObject::invokeMethod(
            m_chips.constFirst(),
            [this, chip = m_chips.constFirst()] {
                chip->setFocus(Qt::OtherFocusReason);
                // The keyboard stays inside the question's group, which a reader does not say
                // again: what Save waits for is said.
                Announcement::say(this, SessionText::chooseOutcomeFirst());
            },
            Qt::QueuedConnection);
    }
}

void WrapUpForm::keepEntries()
{
    if (m_model.wrapUpSaved())
        return;
    const bool entered
        = m_outcome || !SessionText::trimSpacesTabs(m_name->text()).isEmpty() || !m_next->text().isEmpty();
    if (entered && canSave())
        save();
}

void WrapUpForm::keyPressEvent(QKeyEvent *event)
{
    // On a push button, Return presses it; from a field it has saved already and goes no
    // further. On a choice it chooses in the session-done card, which has no main button, and
    // is left to the completion screen's main button otherwise.
    if (EnterKey::pressFocusedPushButton(this, event) || (m_compact && EnterKey::pressFocusedButton(this, event)))
        return;
    const auto *focus = qobject_cast<QAbstractButton *>(window()->focusWidget());
    const bool onChoice = focus && focus->isCheckable() && isAncestorOf(focus);
    if (EnterKey::is(event) && !onChoice) {
        event->accept();
        return;
    }
    RoundedBox::keyPressEvent(event);
}

void WrapUpForm::choose(Outcome outcome)
{
    m_outcome = outcome;
    refresh();
    // Something is left to do: the caret waits in the next-step line, so it is typed at once.
    if (outcome != Outcome::done && m_next->isVisible())
        m_next->setFocus(Qt::OtherFocusReason);
}

void WrapUpForm::clearEntries()
{
    m_name->clear();
    m_next->clear();
    m_outcome.reset();
}

void WrapUpForm::refresh()
{
    using namespace SessionParts;
    const bool saved = m_model.wrapUpSaved();
    // The next session's summary arrived unsaved: its form starts empty.
    if (m_wasSaved && !saved)
        clearEntries();
    const bool justSaved = saved && !m_wasSaved;
    m_wasSaved = saved;

    const std::optional<CompletedSession> &session = m_model.lastCompleted();
    const SettingsStore &settings = m_model.settings();
    const Personality personality = m_model.activePersonality();
    const bool breadcrumbs = settings.breadcrumbs();
    const bool unnamed = SessionText::unnamed(session);

    if (saved) {
        setText(m_saved, savedLine());
        m_savedRow->setWords(m_saved->text());
    }
    setShown(m_savedRow, saved);
    if (justSaved && isVisible()) {
        // Before the fields go: the keyboard in them goes to the line. Elsewhere, it stays where
        // it is, and the line is said as it comes.
        const QWidget *focus = window()->focusWidget();
        if (focus && isAncestorOf(focus) && window()->isActiveWindow())
            m_savedRow->setFocus(Qt::OtherFocusReason);
        else
            Announcement::say(this, m_saved->text());
    }

    setShown(m_nameSection, !saved && unnamed);
    if (!saved && unnamed) {
        m_nameLabel->setCaption(SessionText::nameLabel(personality));
        if (m_nameSection->accessibleName() != SessionText::nameLabel(personality))
            m_nameSection->setAccessibleName(SessionText::nameLabel(personality));
        const QString placeholder = SessionText::namePlaceholder(*session);
        if (m_name->placeholderText() != placeholder) {
            m_name->setPlaceholderText(placeholder);
            m_name->setAccessibleName(placeholder);
        }
    }

    setShown(m_outcomeSection, !saved && breadcrumbs);
    if (!saved && breadcrumbs) {
        m_outcomeLabel->setCaption(SessionText::outcomeLabel(personality));
        if (m_outcomeSection->accessibleName() != SessionText::outcomeLabel(personality))
            m_outcomeSection->setAccessibleName(SessionText::outcomeLabel(personality));
        for (OutcomeChip *chip : m_chips)
            chip->setChecked(m_outcome == chip->outcome());
        const QString placeholder = SessionText::nextPlaceholder(personality);
        if (m_next->placeholderText() != placeholder) {
            m_next->setPlaceholderText(placeholder);
            m_next->setAccessibleName(placeholder);
        }
        // Compact, the next step is asked for only when something is left to do; what was typed
        // stays in the hidden field.
        setShown(m_next, !(m_compact && (!m_outcome || *m_outcome == Outcome::done)));
    }

    std::optional<PlanItem> item;
    if (!saved && !breadcrumbs && settings.dailyPlan() && session && session->planItemID) {
        item = m_model.plan().item(session->planItemID);
        if (item && item->done)
            item.reset();
    }
    setShown(m_plan, item.has_value());
    if (item) {
        const QString title = SessionText::markDoneTitle(item->text);
        if (m_plan->text() != title)
            m_plan->setText(title);
    }

    setShown(m_save, !saved && (unnamed || breadcrumbs));
    m_save->setEnabled(canSave());
    // Off, it says what it waits for.
    const QString waitsFor = !saved && breadcrumbs && !m_outcome ? SessionText::chooseOutcomeFirst() : QString();
    if (m_save->accessibleDescription() != waitsFor)
        m_save->setAccessibleDescription(waitsFor);
}

QWidget *WrapUpForm::savedStop() const
{
    return m_savedRow;
}
