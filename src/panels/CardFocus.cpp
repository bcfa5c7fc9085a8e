/*
 * Finds the first Tab stop inside a widget and moves the keyboard there. holds() reads the focus
 * as it is now, so it has to be asked before an old card is hidden; enter() then serves the new
 * one.
 */
#include "panels/CardFocus.h"

#include <QApplication>
#include <QWidget>

namespace CardFocus {

namespace {

// Visibility is judged relative to the window, so stops are found even while the window itself is
// hidden.
bool isStop(const QWidget *widget, const QWidget *within)
{
    return widget->isVisibleTo(within->window()) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

QWidget *firstStop(QWidget *within)
{
    if (!within)
        return nullptr;
    if (isStop(within, within))
        return within;
    // The focus chain runs through the whole window and comes back round.
    for (QWidget *stop = within->nextInFocusChain(); stop && stop != within; stop = stop->nextInFocusChain()) {
        if (within->isAncestorOf(stop) && isStop(stop, within))
            return stop;
    }
    return nullptr;
}

bool holds(const QWidget *card)
{
    const QWidget *focus = QApplication::focusWidget();
    return card && focus && (focus == card || card->isAncestorOf(focus));
}

void enter(QWidget *card)
{
    if (!card)
        return;
    // A card that was hidden on purpose stays hidden.
    if (card->isHidden() && !card->testAttribute(Qt::WA_WState_ExplicitShowHide))
        card->show();
    if (QWidget *stop = firstStop(card))
        stop->setFocus(Qt::TabFocusReason);
}

} // namespace CardFocus
