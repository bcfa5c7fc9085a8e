#include "panels/BreakPromptRoot.h"

#include "engine/AppModel.h"
#include "panels/BreakOverCard.h"
#include "panels/BreakReminderCard.h"
#include "panels/CardFocus.h"
#include "panels/SessionDoneCard.h"

#include <QVBoxLayout>

BreakPromptRoot::BreakPromptRoot(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->setSizeConstraint(QLayout::SetFixedSize);

    // A presentation sets the open prompt first and the shown one after it; the open one
    // tells a new presentation apart from a redraw of the same card.
    connect(&model, &AppModel::breakPromptChanged, this, [this] {
        if (const std::optional<BreakPrompt> &open = m_model.breakPrompt())
            present(*open, true);
    });
    connect(&model, &AppModel::shownBreakPromptChanged, this, [this] { present(m_model.shownBreakPrompt(), false); });
    present(model.shownBreakPrompt(), true);
}

void BreakPromptRoot::present(const BreakPrompt &prompt, bool fresh)
{
    if (m_card && prompt == m_prompt && !fresh)
        return;
    QWidget *card = nullptr;
    switch (prompt.kind) {
    case BreakPrompt::Kind::reminder:
        card = new BreakReminderCard(m_model, prompt.level, prompt.minutes, this);
        break;
    case BreakPrompt::Kind::sessionDone:
        card = new SessionDoneCard(m_model, this);
        break;
    case BreakPrompt::Kind::breakOver:
        card = new BreakOverCard(m_model, this);
        break;
    }
    // A card that had the keyboard hands it to the one taking its place.
    const bool hadKeyboard = CardFocus::holds(m_card);
    if (m_card) {
        // Later, not now: the old card's own button may be what brought the new one.
        layout()->removeWidget(m_card);
        m_card->hide();
        m_card->deleteLater();
    }
    m_prompt = prompt;
    m_card = card;
    layout()->addWidget(card);
    card->show();
    if (hadKeyboard)
        CardFocus::enter(card);
}
