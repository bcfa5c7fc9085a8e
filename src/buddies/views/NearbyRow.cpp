#include "buddies/views/NearbyRow.h"

#include "buddies/BuddyTrustStore.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SoftButton.h"
#include "companion/views/SpokenText.h"
#include "engine/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

NearbyRow::NearbyRow(AppModel &model, const NearbyRoom &nearby, QWidget *parent)
    : BuddyCard(parent)
    , m_room(model.buddies())
    , m_nearby(nearby)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);

    auto *eyes = new Eyes(this);
    eyes->setMood(Mood::focused);
    eyes->setFixedSize(30, 20);
    row->addWidget(eyes, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = BuddyText::label(
        m_nearby.hostName + QStringLiteral("'s room"), Fonts::ui(13, QFont::DemiBold), Palette::ink(), this);
    texts->addWidget(m_title);
    m_subtitle = BuddyText::label(QString(), Fonts::ui(11.5), Palette::inkSoft(), this);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addSpacing(6);

    m_join = new SoftButton(QString(), 28, Palette::card(), this);
    m_join->setFixedWidth(60);
    row->addWidget(m_join, 0, Qt::AlignVCenter);
    // Without a code: the room joins with the remembered key, or asks for the code itself.
    connect(m_join, &QAbstractButton::clicked, this, [this] { m_room.join(m_nearby); });

    // The trust store changes rarely and the row lives in the open lobby only: followed always.
    connect(&m_room.trust(), &BuddyTrustStore::buddiesChanged, this, &NearbyRow::refresh);
    refresh();
}

QString NearbyRow::title() const
{
    return m_title->text();
}

QString NearbyRow::subtitle() const
{
    return m_subtitle->text();
}

void NearbyRow::refresh()
{
    const bool remembered = m_room.trust().key(m_nearby.hostID).has_value();
    if (!m_nearby.listed) {
        // No advertisement carries the room now: the click tries where it let us in last.
        m_subtitle->setText(
            QStringLiteral("Not on the network's list now \u00B7 one click tries where you last joined"));
    } else if (!m_nearby.lookAlikes.isEmpty()) {
        // Two advertisements carry this room's id: one of them is not the room it says.
        m_subtitle->setText(remembered
                ? QStringLiteral("A look-alike room is nearby \u00B7 one click joins only the real one")
                : QStringLiteral("A look-alike room is nearby \u00B7 check with them first"));
    } else {
        m_subtitle->setText(
            remembered ? QStringLiteral("Remembered \u00B7 one click") : QStringLiteral("Needs their code"));
    }
    m_join->setText(remembered ? QStringLiteral("Join") : QStringLiteral("Join\u2026"));
    speakAs(m_subtitle, m_subtitle->text());
}
