#include "popover/CompleteView.h"

#include "companion/views/AccessibleRole.h"
#include "companion/views/CompanionEyes.h"
#include "companion/views/EnterKey.h"
#include "companion/views/Fonts.h"
#include "companion/views/HandNote.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/SpokenText.h"
#include "companion/views/StatusPill.h"
#include "companion/views/WhileShown.h"
#include "dayviews/SessionRewards.h"
#include "engine/AppModel.h"
#include "engine/StatusItemView.h"
#include "popover/GearMenu.h"
#include "popover/SessionText.h"
#include "popover/TodayLine.h"
#include "popover/WrapUpForm.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CompleteView::CompleteView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using namespace SessionParts;
    QVBoxLayout *stack = column(this);

    m_pill = new StatusPill(QString(), Palette::lime(), false, this);
    QHBoxLayout *top = header(this, m_pill);
    top->addWidget(new GearMenu(model, this), 0, Qt::AlignVCenter);
    add(stack, top, 0);

    m_headline = new StackedHeadline({ QStringLiteral("DONE.") }, 110, 0, this);
    add(stack, m_headline, 2);

    auto *companion = new QHBoxLayout;
    companion->setSpacing(8);
    auto *eyes = new CompanionEyes(model, this);
    m_eyes = eyes;
    eyes->setFixedSize(104, 72);
    // A costume keeps within the page: room beside the eyes for what reaches past them, room
    // below for what hangs under them; a hat may rise into the headline's empty room.
    const auto fit = [companion, eyes] {
        constexpr int headlineRoom = 10;
        const QMargins reach = eyes->costumeReach();
        companion->setContentsMargins(reach.left(), std::max(0, reach.top() - headlineRoom), 0, reach.bottom());
        companion->setSpacing(8 + reach.right());
    };
    connect(eyes, &CompanionEyes::costumeChanged, this, fit);
    fit();
    companion->addWidget(eyes, 0, Qt::AlignVCenter);
    m_note = new HandNote(QString(), 16, -7, this);
    companion->addWidget(m_note, 0, Qt::AlignVCenter);
    companion->addStretch(1);
    add(stack, companion, 0);

    m_group = new QWidget(this);
    // Named by the session's summary: a screen reader says it as the keyboard comes into the
    // wrap-up, so the form's answers are heard as about this session.
    setAccessibleRole(m_group, QAccessible::Grouping);
    {
        auto *group = new QVBoxLayout(m_group);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(0);
        // A task may be as long as the user made it: three lines at most, the last one cut.
        m_minutes = new ClampedLabel(minutesLines, Fonts::ui(14, QFont::DemiBold), Palette::ink(), m_group);
        add(group, m_minutes, 14);
        m_numbers = label(Fonts::ui(12), Palette::inkSoft(), m_group);
        add(group, m_numbers, 3);
        // The session's praise, clean streak and new trophies, 10 above; hidden when there are none.
        group->addWidget(new SessionRewards(m_model, QMargins(0, 10, 0, 0), m_group));
        m_formHolder = new QWidget(m_group);
        auto *holder = new QVBoxLayout(m_formHolder);
        holder->setContentsMargins(0, 14, 0, 0);
        holder->setSpacing(0);
        group->addWidget(m_formHolder);
    }
    stack->addWidget(m_group);

    m_break = new InkButton(QStringLiteral("TAKE A BREAK"), Palette::ink(), Qt::white, 38, this);
    add(stack, m_break, 16);
    connect(m_break, &QAbstractButton::clicked, &m_model, [this] {
        keepEntries();
        m_model.startBreak();
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_next = new SoftButton(QString(), 34, Palette::card(), this);
    // A long plan item is cut to one line rather than widening the popover.
    m_next->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_next->installEventFilter(this);
    m_finish = new SoftButton(QStringLiteral("Finish"), 34, Palette::card(), this);
    buttons->addWidget(m_next, 1);
    buttons->addWidget(m_finish, 1);
    add(stack, buttons, 8);
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        keepEntries();
        if (m_nextItem) {
            const PlanItem item = *m_nextItem;
            m_model.usePlanItem(item);
            finish();
        } else {
            m_model.anotherRound();
        }
    });
    connect(m_finish, &QAbstractButton::clicked, this, &CompleteView::finish);

    add(stack, new TodayLine(model, this), 12);

    // The plan books focus time every second of a session: follow it only while on screen.
    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model, &AppModel::lastCompletedChanged);
    shown->follow(&m_model.plan(), &PlanStore::fileChanged);
    shown->follow(&m_model.settings(), &SettingsStore::personalityChanged);
    shown->follow(&m_model.settings(), &SettingsStore::storedBreadcrumbsChanged);
    shown->follow(&m_model.settings(), &SettingsStore::storedDailyPlanChanged);
    refresh();
}

void CompleteView::refresh()
{
    using namespace SessionParts;
    const std::optional<CompletedSession> &session = m_model.lastCompleted();
    m_pill->setText(SessionText::completionPill(session));
    m_headline->setLines({ SessionText::completionHeadline(session) });
    const QString note = SessionText::completionNote(m_model.activePersonality());
    if (m_note->text() != note)
        m_note->setText(note);

    setShown(m_group, session.has_value());
    if (session) {
        m_minutes->setFullText(SessionText::minutesLine(*session));
        setText(m_numbers, SessionText::numbersLine(*session));
        const QString summary = spokenText(SessionText::minutesLine(*session) + QLatin1Char(' ')
            + SessionText::numbersLine(*session) + QLatin1Char('.'));
        if (m_group->accessibleName() != summary)
            m_group->setAccessibleName(summary);
    }

    const bool formNeeded = session && WrapUpForm::needed(*session, m_model.settings());
    if (formNeeded && !m_form) {
        // A fresh form each time it comes back: empty name, no outcome, empty next step.
        m_form = new WrapUpForm(m_model, false, m_formHolder);
        m_formHolder->layout()->addWidget(m_form);
        // Its fields and Save come before the buttons under it, and Save gone hands the
        // keyboard on to them.
        tabInLayoutOrder(this);
    } else if (!formNeeded && m_form) {
        // Saving may be what removed it: let the form finish its click first.
        m_form->hide();
        m_form->deleteLater();
        m_form = nullptr;
    }
    setShown(m_formHolder, m_form != nullptr);

    m_nextItem = m_model.nextPlanItem();
    switch (SessionText::nextSlot(m_nextItem, session)) {
    case SessionText::NextSlot::planItem:
        m_nextTitle = QStringLiteral("Next: ") + m_nextItem->text;
        break;
    case SessionText::NextSlot::anotherRound:
        m_nextTitle = QStringLiteral("Another round");
        break;
    case SessionText::NextSlot::none:
        m_nextTitle.clear();
        break;
    }
    setShown(m_next, !m_nextTitle.isEmpty());
    m_next->setAccessibleName(m_nextTitle);
    elideNext();
}

void CompleteView::elideNext()
{
    // The button's own padding is 14 a side; what does not fit ends in "…".
    const int room = m_next->width() > 0 ? m_next->width() - 28 : 130;
    const QString shown
        = QFontMetrics(Fonts::ui(12.5, QFont::Medium)).elidedText(m_nextTitle, Qt::ElideRight, std::max(room, 20));
    if (m_next->text() != shown)
        m_next->setText(shown);
}

void CompleteView::keepEntries()
{
    if (m_form)
        m_form->keepEntries();
}

void CompleteView::finish()
{
    keepEntries();
    m_model.setPhase(Phase::idle);
    m_model.closeBreakPrompt();
    if (StatusItemView *item = m_model.statusItem())
        item->refresh();
}

void CompleteView::keyPressEvent(QKeyEvent *event)
{
    if (EnterKey::pressFocusedPushButton(this, event))
        return;
    const bool typing = qobject_cast<QLineEdit *>(window()->focusWidget()) != nullptr;
    if (EnterKey::is(event) && !typing) {
        m_break->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CompleteView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_next && event->type() == QEvent::Resize)
        elideNext();
    return QWidget::eventFilter(watched, event);
}
