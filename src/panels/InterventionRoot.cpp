#include "panels/InterventionRoot.h"

#include "engine/AppModel.h"
#include "panels/CardFocus.h"
#include "panels/CaughtCard.h"
#include "panels/ChaosCard.h"
#include "panels/RestoreCard.h"
#include "panels/StrongCard.h"

#include <QVBoxLayout>

InterventionRoot::InterventionRoot(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_stack->setSizeConstraint(QLayout::SetFixedSize);
    connect(&model, &AppModel::shownInterventionChanged, this, &InterventionRoot::follow);
    follow();
}

void InterventionRoot::follow()
{
    const InterventionKind kind = m_model.shownIntervention();
    if (m_card && kind == m_kind)
        return;
    // A card that had the keyboard hands it to the one taking its place.
    const bool hadKeyboard = CardFocus::holds(m_card);
    if (m_card) {
        m_stack->removeWidget(m_card);
        // Deleted later: a card may be swapped from inside its own button's click.
        m_card->hide();
        m_card->deleteLater();
    }
    m_kind = kind;
    switch (kind) {
    case InterventionKind::caught:
        m_card = new CaughtCard(m_model, this);
        break;
    case InterventionKind::strong:
        m_card = new StrongCard(m_model, this);
        break;
    case InterventionKind::restore:
        m_card = new RestoreCard(m_model, this);
        break;
    case InterventionKind::chaos:
        m_card = new ChaosCard(m_model, this);
        break;
    }
    m_stack->addWidget(m_card);
    // Shown now rather than on the layout's queued show, so the panel refits to it at once.
    m_card->show();
    updateGeometry();
    if (hadKeyboard)
        CardFocus::enter(m_card);
}
