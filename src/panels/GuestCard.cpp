#include "panels/GuestCard.h"

#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"

#include <QMouseEvent>
#include <QVBoxLayout>

GuestCard::GuestCard(AppModel &model, const GuestVisit &visit, QWidget *parent)
    : GuestFrame(visit.guest, visit.headline, visit.line, parent)
    , m_model(model)
{
    m_button = new InkButton(buttonTitle(visit.guest), Palette::ink(), Qt::white, 34, this);
    connect(m_button, &InkButton::clicked, &m_model, &AppModel::dismissNudge);
    content()->addSpacing(12);
    content()->addWidget(m_button);
}

QString GuestCard::buttonTitle(Guest guest)
{
    return guest == Guest::mug ? QStringLiteral("SAME") : QStringLiteral("HA.");
}

void GuestCard::mousePressEvent(QMouseEvent *event)
{
    // Taken, so the release comes back here.
    event->accept();
}

void GuestCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The drawing and the text take no clicks of their own, so they land here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_model.dismissNudge();
    event->accept();
}
