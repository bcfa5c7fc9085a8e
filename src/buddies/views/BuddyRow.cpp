/*
 * Turns one member's shared status into a row. The constructor builds the widgets once and leaves
 * what varies to refresh, which derives the whole look again from the stored member, the room and
 * the model's clock. It runs at the end of construction, when setBuddy brings a different value,
 * and on the signals followed through WhileShown. Since quietness depends on the clock, the same
 * stored member can look different later without a call to setBuddy.
 */
#include "buddies/views/BuddyRow.h"

#include "companion/Costume.h"
#include "companion/views/CostumeOverlay.h"
#include "companion/views/CostumeRenderer.h"
#include "companion/views/EyeRenderer.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/SpokenText.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString dot = QStringLiteral(" \u00B7 ");

// A member's eyes, faded while the member is quiet. Drawn with the painter's opacity: a graphics
// effect would also work on screen, but widget renders (the pictures) misplace it.
class MemberEyes : public Eyes
{
public:
    using Eyes::Eyes;

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        // refresh passes the opacity on each run, so an unchanged value must not schedule a
        // repaint.
        if (m_opacity == opacity)
            return;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        EyeRenderer::draw(painter, QRectF(rect()), currentPose(), currentBlink(), false);
    }

private:
    qreal m_opacity = 1;
};

} // namespace

// Quiet hides the status altogether. Otherwise the phase picks the first part and the details
// follow in a fixed order: focus with 12 minutes, 2 catches and the task Essay gives "Focusing ·
// 12 min left · caught 2× · Essay". A phase not named here reads "Not focusing", and a mood not
// named here counts as plain focusing.
QString BuddyRow::summary(const BuddyStatus &status, bool quiet)
{
    if (quiet)
        return QStringLiteral("Gone quiet\u2026");
    QStringList parts;
    if (status.phase == u"focus") {
        if (status.mood == u"annoyed" || status.mood == u"glare")
            parts << QStringLiteral("Caught wandering");
        else if (status.mood == u"suspicious")
            parts << QStringLiteral("Wandering\u2026");
        else
            parts << QStringLiteral("Focusing");
        // Tests whether a value is present, not whether it is above zero: 0 still shows "0 min
        // left", and only a missing value drops the part.
        if (status.minutesLeft)
            parts << QString::number(*status.minutesLeft) + QStringLiteral(" min left");
        if (status.catches > 0)
            parts << QStringLiteral("caught ") + QString::number(status.catches) + QStringLiteral("\u00D7");
        if (status.task)
            parts << *status.task;
    } else if (status.phase == u"rest") {
        parts << QStringLiteral("On a break");
        if (status.minutesLeft)
            parts << QString::number(*status.minutesLeft) + QStringLiteral(" min");
    } else if (status.phase == u"complete") {
        parts << QStringLiteral("Just finished");
    } else {
        parts << QStringLiteral("Not focusing");
    }
    return parts.join(dot);
}

BuddyRow::BuddyRow(AppModel &model, const Buddy &buddy, QWidget *parent)
    : BuddyCard(parent)
    , m_model(model)
    , m_room(model.buddies())
    , m_buddy(buddy)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);

    m_eyes = new MemberEyes(this);
    m_eyes->setFixedSize(36, 24);
    row->addWidget(m_eyes, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new QHBoxLayout;
    title->setSpacing(5);
    m_name = BuddyText::label(QString(), Fonts::ui(13, QFont::DemiBold), Palette::ink(), this);
    title->addWidget(m_name, 0, Qt::AlignVCenter);
    m_host = BuddyText::label(QStringLiteral("host"), Fonts::ui(10, QFont::Medium), Palette::inkFaint(), this);
    title->addWidget(m_host, 0, Qt::AlignVCenter);
    title->addStretch(1);
    texts->addLayout(title);
    m_summary = new ClampedLabel(1, Fonts::ui(11.5), Palette::inkSoft(), this);
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    row->addSpacing(6);

    m_poke = new SoftButton(QStringLiteral("ZU!"), 28, Palette::card(), this);
    m_poke->setFixedWidth(50);
    row->addWidget(m_poke, 0, Qt::AlignVCenter);
    // The id is read at the click, so after setBuddy the poke goes to the member the row shows
    // now.
    connect(m_poke, &QAbstractButton::clicked, this, [this] { m_room.poke(m_buddy.status.id); });

    auto *whileShown = new WhileShown(this, [this] { refresh(); });
    // The eyes' mood, the fading and whether a poke is allowed are all worked out for the current
    // time, so they can change with no news from the member.
    whileShown->follow(&m_model, &AppModel::nowChanged);
    whileShown->follow(&m_room, &BuddyRoom::pokesSentChanged);
    whileShown->follow(&m_room, &BuddyRoom::roleChanged);
    refresh();
}

// Keeps the widgets and refills them, so a new status does not cost the row its eyes. An equal
// value changes nothing.
void BuddyRow::setBuddy(const Buddy &buddy)
{
    if (m_buddy == buddy)
        return;
    m_buddy = buddy;
    refresh();
}

QString BuddyRow::summaryText() const
{
    return m_summary->fullText();
}

qreal BuddyRow::eyesOpacity() const
{
    // The cast holds because the constructor makes m_eyes a MemberEyes and nothing replaces it.
    return static_cast<const MemberEyes *>(m_eyes)->opacity();
}

void BuddyRow::refresh()
{
    // Read once, so that quietness, mood and the poke button are judged for the same moment.
    const QDateTime now = m_model.now();
    const QString &name = m_buddy.status.name;
    const bool quiet = m_buddy.isQuiet(now);
    m_eyes->setMood(m_buddy.shownMood(now));
    static_cast<MemberEyes *>(m_eyes)->setOpacity(quiet ? 0.45 : 1.0);

    // A costume name no costume has draws none; quiet members keep theirs.
    const std::optional<Costume> costume
        = m_buddy.status.costume ? fromString<Costume>(*m_buddy.status.costume) : std::nullopt;
    // The overlay is made at the first costume, reused for later ones and deleted when there is
    // none, so m_costume is null exactly while no costume is drawn.
    if (costume && !m_costume)
        m_costume = new CostumeOverlay(*costume, m_eyes);
    else if (costume)
        m_costume->setCostume(*costume);
    else if (m_costume) {
        delete m_costume;
        m_costume = nullptr;
    }
    // A costume keeps to its row: room beside the eyes for what reaches towards the name, and a
    // taller row, the room on top, for a hat.
    const QMargins reach = costume ? CostumeRenderer::reach(*costume, m_eyes->size()) : QMargins();
    // The 24-point eyes centred in 48 points leave 12 free above them. A costume reaching 15 up,
    // plus 2 to spare, needs 17, so the row grows by 5. A reach of 10 or less, or no costume,
    // comes out at zero or below and adds nothing.
    const int above = std::max(0, reach.top() + 2 - (BuddyCard::height - m_eyes->height()) / 2);
    auto *row = static_cast<QHBoxLayout *>(layout());
    // The top margin and the height grow by the same amount, so the widgets stay centred in the
    // lower 48 points. Both are set on each run, which brings the row back to its normal size once
    // a costume is gone.
    row->setContentsMargins(10, above, 10, 0);
    row->setSpacing(10 + reach.right());
    setFixedHeight(BuddyCard::height + above);

    m_name->setText(name);
    m_host->setVisible(m_buddy.isHost);
    const QString line = summary(m_buddy.status, quiet);
    m_summary->setFullText(line);

    m_poke->setEnabled(m_room.canPoke(m_buddy.status.id, now));
    m_poke->setToolTip(
        BuddyText::toolTip(QStringLiteral("Poke ") + name + QStringLiteral(". They get a little \u201CZU!\u201D bubble.")));
    m_poke->setAccessibleName(QStringLiteral("Poke ") + name);
    // Built from the same line as the visible summary, so the two cannot disagree. A host named
    // Ana is announced as "Ana, host, " and then the spoken form of the summary.
    setAccessibleName(
        name + (m_buddy.isHost ? QStringLiteral(", host") : QString()) + QStringLiteral(", ") + spokenText(line));
}
