/*
 * Keeps one card widget in step with the nudge the model shows. The shownNudgeChanged signal
 * drives follow(), which compares that nudge with the one the present card was built for and, when
 * they differ, has makeCard() build a replacement for the layout. The card and the nudge it stands
 * for are stored together, so the comparison speaks for the card on screen.
 */
#include "panels/NudgeRoot.h"

#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "panels/AchievementCard.h"
#include "panels/CalendarCard.h"
#include "panels/CardFocus.h"
#include "panels/CheckInCard.h"
#include "panels/DriftCheckCard.h"
#include "panels/EndOfDayCard.h"
#include "panels/GuestCard.h"
#include "panels/JarTimeCard.h"
#include "panels/MorningCard.h"
#include "panels/NudgeFrame.h"
#include "panels/OfferCard.h"
#include "panels/PaperclipCard.h"
#include "panels/StuckCard.h"

#include <QVBoxLayout>

NudgeRoot::NudgeRoot(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The root is exactly the card's size, so the panel is too.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(&model, &AppModel::shownNudgeChanged, this, &NudgeRoot::follow);
    // The signal reports later changes only, so this call draws the nudge the model already holds.
    // It needs the layout to exist.
    follow();
}

QWidget *NudgeRoot::makeCard(AppModel &model, const NudgeKind &kind, QWidget *parent)
{
    switch (kind.kind) {
    case NudgeKind::Kind::offer:
        return new OfferCard(model, kind.guess, parent);
    case NudgeKind::Kind::driftCheck:
        return new DriftCheckCard(model, kind.label, parent);
    case NudgeKind::Kind::checkIn:
        return new CheckInCard(model, kind.task, kind.minutes, parent);
    case NudgeKind::Kind::stuck:
        return new StuckCard(model, kind.minutes, parent);
    case NudgeKind::Kind::jarAtBreak:
        return new JarTimeCard(model, kind.count, parent);
    case NudgeKind::Kind::calendarStarted:
        return new CalendarCard(model, kind.title, kind.until, parent);
    case NudgeKind::Kind::achievement:
        return new AchievementCard(model, kind.id, kind.detail, parent);
    case NudgeKind::Kind::guest:
        return new GuestCard(model, kind.visit, parent);
    case NudgeKind::Kind::paperclip:
        return new PaperclipCard(model, kind.tip, parent);
    case NudgeKind::Kind::morning:
        return new MorningCard(model, parent);
    case NudgeKind::Kind::endOfDay:
        return new EndOfDayCard(model, parent);
    }
    // With no default label above, a compiler can warn about a kind left out of the switch; this
    // return covers a value outside the enumerators.
    return new MorningCard(model, parent);
}

void NudgeRoot::follow()
{
    const NudgeKind shown = m_model.shownNudge();
    if (m_card && m_cardFor == shown)
        return;
    // A card that had the keyboard hands it to the one taking its place.
    const bool hadKeyboard = CardFocus::holds(m_card);
    if (m_card) {
        // The old card may be the one whose button brought the new nudge: it goes once that
        // click is over.
        m_layout->removeWidget(m_card);
        // Deletion is deferred, so the old card stays a child of the root for a while; hidden, it
        // cannot be drawn beside its successor.
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = makeCard(m_model, shown, this);
    m_cardFor = shown;
    m_layout->addWidget(m_card);
    // The keyboard moves last, once the new card is in the layout.
    if (hadKeyboard)
        CardFocus::enter(m_card);
}
