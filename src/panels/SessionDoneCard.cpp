#include "panels/SessionDoneCard.h"

#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "dayviews/SessionRewards.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "engine/StatusItemView.h"
#include "panels/CardFocus.h"
#include "panels/LinkRow.h"
#include "popover/WrapUpForm.h"
#include "storage/SettingsStore.h"

#include <QLabel>
#include <QVBoxLayout>

QString SessionDoneCard::summary(int minutes, const QString &task, int caught)
{
    // Concatenated: the task is the user's own text.
    const QString name = task.isEmpty() ? QStringLiteral("something") : task;
    return Fmt::minutes(minutes) + QStringLiteral(" on \u201C") + name + QStringLiteral("\u201D. Caught ")
        + QString::number(caught) + QStringLiteral("\u00D7.");
}

SessionDoneCard::SessionDoneCard(AppModel &model, QWidget *parent)
    : CardFrame(Palette::paper(), Mood::happy, QSize(58, 40), parent)
    , m_model(model)
{
    eyes()->setReduceMotion(model.reduceMotion());
    // The width is fixed; a layout constraint would measure wrapped text at other widths.
    rows()->setSizeConstraint(QLayout::SetNoConstraint);

    m_done = new QLabel(QStringLiteral("DONE."), this);
    m_done->setTextFormat(Qt::PlainText);
    m_done->setWordWrap(true);
    m_done->setFont(Fonts::headline(70));
    QPalette ink = m_done->palette();
    ink.setColor(QPalette::WindowText, Palette::ink());
    m_done->setPalette(ink);
    addRow(m_done, 6, Qt::Alignment());

    // The group hides as a whole, its gaps with it, so they live inside it.
    m_group = new QWidget(this);
    auto *group = new QVBoxLayout(m_group);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    // The task is the user's own text, of any length: the card keeps to a few lines of it.
    m_summary = new ClampedLabel(summaryLines, Fonts::ui(13), Palette::inkSoft(), m_group);
    group->addWidget(m_summary);
    // The session's praise, clean streak and new trophies, 8 below the summary; it hides itself,
    // gap and all, when the session earned none of them.
    m_rewards = new SessionRewards(m_model, QMargins(0, 8, 0, 0), m_group);
    group->addWidget(m_rewards);
    m_wrapUpSlot = new QWidget(m_group);
    auto *wrapUp = new QVBoxLayout(m_wrapUpSlot);
    wrapUp->setContentsMargins(0, 12, 0, 0);
    wrapUp->setSpacing(0);
    m_wrapUpSlot->hide();
    group->addWidget(m_wrapUpSlot);
    addRow(m_group, 0, Qt::Alignment());

    m_takeBreak = new InkButton(QStringLiteral("TAKE A BREAK"), Palette::ink(), Qt::white, 38, this);
    connect(m_takeBreak, &InkButton::clicked, this, [this] {
        keepEntries();
        m_model.startBreak();
    });
    addRow(m_takeBreak, 16, Qt::Alignment());

    m_links = new LinkRow({ { QStringLiteral("Another round"),
                                [this] {
                                    keepEntries();
                                    m_model.anotherRound();
                                } },
                              { QStringLiteral("Finish"),
                                  [this] {
                                      keepEntries();
                                      finish();
                                  } } },
        this);
    addRow(m_links, 0, Qt::Alignment());

    connect(&model, &AppModel::lastCompletedChanged, this, &SessionDoneCard::refresh);
    // Breadcrumbs and the daily plan decide whether the form is wanted.
    connect(&model.settings(), &SettingsStore::settingChanged, this, &SessionDoneCard::refresh);
    refresh();
}

void SessionDoneCard::keepEntries()
{
    if (m_wrapUp)
        m_wrapUp->keepEntries();
}

WrapUpForm *SessionDoneCard::wrapUpForm() const
{
    return m_wrapUp;
}

void SessionDoneCard::refresh()
{
    const std::optional<CompletedSession> &last = m_model.lastCompleted();
    m_group->setVisible(last.has_value());
    if (!last) {
        dropWrapUp();
        return;
    }
    m_summary->setFullText(summary(last->minutes, last->task, last->caught));

    // The form is made when it is first wanted, so it starts empty, and kept while it is, so
    // what is typed in it survives the redraws.
    const bool wanted = WrapUpForm::needed(*last, m_model.settings());
    if (wanted && !m_wrapUp) {
        m_wrapUp = new WrapUpForm(m_model, true, m_wrapUpSlot);
        m_wrapUpSlot->layout()->addWidget(m_wrapUp);
        m_wrapUpSlot->show();
        // Made after the buttons under it: its fields and Save come before them, so the card
        // key lands on its first field and Tab goes down the card.
        SessionParts::tabInLayoutOrder(this);
    } else if (!wanted) {
        dropWrapUp();
    }
}

void SessionDoneCard::dropWrapUp()
{
    if (!m_wrapUp)
        return;
    // The form saved by key leaves the keyboard on the card's first button.
    const bool hadKeyboard = CardFocus::holds(m_wrapUp);
    // Later, not now: the form's own save may be what made it unwanted.
    m_wrapUpSlot->hide();
    m_wrapUp->hide();
    m_wrapUp->deleteLater();
    m_wrapUp = nullptr;
    if (hadKeyboard)
        CardFocus::enter(this);
}

void SessionDoneCard::finish()
{
    // Idle before the panel starts to fade, so whatever redraws meanwhile sees the session over.
    m_model.setPhase(Phase::idle);
    m_model.closeBreakPrompt();
    if (StatusItemView *item = m_model.statusItem())
        item->refresh();
}

QSize SessionDoneCard::sizeHint() const
{
    return QSize(cardWidth, layout()->totalHeightForWidth(cardWidth));
}

QSize SessionDoneCard::minimumSizeHint() const
{
    return sizeHint();
}
