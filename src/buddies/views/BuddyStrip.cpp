/*
 * Sums up the room in one tappable line that leads to the buddies page. The static line function
 * picks the words from the role, the members and the nearby rooms, or returns nothing, and refresh
 * then hides the whole strip. What is shown is read afresh from the room and the settings on each
 * run; only the eye pairs and the member ids they belong to carry over, so that the pairs can be
 * reused.
 */
#include "buddies/views/BuddyStrip.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SpokenText.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The strip's button: a paper-deep rounded rectangle whose whole area takes the tap. Its
// children only draw.
class StripButton : public QAbstractButton
{
public:
    explicit StripButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The width comes from the row laid out inside, which is installed after construction. Until
    // then there is no layout to ask and the width is 0.
    QSize sizeHint() const override { return layout() ? QSize(layout()->sizeHint().width(), 32) : QSize(0, 32); }

protected:
    // QAbstractButton leaves painting to its subclass. Only the background is drawn here; the
    // children paint themselves on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Palette::paperDeep());
    }
};

// Lets mouse events over a child reach the button beneath it, whatever the child would do with
// them itself.
void passClicks(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

// Names at most two and counts the rest: "Ana", "Ana and Bo", then "Ana, Bo and 1 more" for three
// names and "Ana, Bo and 3 more" for five. No names give an empty string, so line checks for that
// before writing "With".
QString BuddyStrip::list(const QStringList &names)
{
    switch (names.size()) {
    case 0:
        return QString();
    case 1:
        return names.at(0);
    case 2:
        return names.at(0) + QStringLiteral(" and ") + names.at(1);
    default:
        return names.at(0) + QStringLiteral(", ") + names.at(1) + QStringLiteral(" and ")
            + QString::number(names.size() - 2) + QStringLiteral(" more");
    }
}

// The role decides first, and nearby rooms count only while it is off. The join code and the
// unlisted flag matter only to a host whose room is still empty; with the first member the line
// changes to "With" and the names.
std::optional<QString> BuddyStrip::line(const BuddyRole &role, const QList<Buddy> &buddies,
    const QList<NearbyRoom> &nearby, const QString &joinCode, bool unlisted)
{
    QStringList names;
    for (const Buddy &buddy : buddies)
        names << buddy.status.name;
    switch (role.kind) {
    case BuddyRole::Kind::joining:
        return QStringLiteral("Joining ") + role.hostName + QStringLiteral("'s room\u2026");
    case BuddyRole::Kind::joined:
        if (names.isEmpty())
            return QStringLiteral("In ") + role.hostName + QStringLiteral("'s room");
        return QStringLiteral("With ") + list(names);
    case BuddyRole::Kind::hosting:
        if (names.isEmpty())
            return (unlisted ? QStringLiteral("Room not on the network yet \u00B7 code ")
                             : QStringLiteral("Room open \u00B7 code "))
                + joinCode;
        return QStringLiteral("With ") + list(names);
    case BuddyRole::Kind::off:
        break;
    }
    // A remembered room no advertisement lists is not said to be nearby.
    QList<NearbyRoom> listed = nearby;
    // Works on a copy, since removal is in place and the caller's list is const. The count is
    // taken afterwards: of two rooms with one unlisted, the line names the remaining host instead
    // of saying "2 rooms nearby".
    listed.removeIf([](const NearbyRoom &room) { return !room.listed; });
    if (listed.isEmpty())
        return std::nullopt;
    if (listed.size() == 1)
        return listed.first().hostName + QStringLiteral("'s room is nearby \u00B7 Join?");
    return QString::number(listed.size()) + QStringLiteral(" rooms nearby \u00B7 Join?");
}

BuddyStrip::BuddyStrip(AppModel &model, int top, int bottom, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_room(model.buddies())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, top, 0, bottom);
    outer->setSpacing(0);
    m_button = new StripButton(this);
    outer->addWidget(m_button);

    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    m_symbol = new SymbolIcon(QStringLiteral("person.2"), 11, Palette::inkSoft(), m_button);
    passClicks(m_symbol);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_eyesBox = new QWidget(m_button);
    passClicks(m_eyesBox);
    m_eyesRow = new QHBoxLayout(m_eyesBox);
    m_eyesRow->setContentsMargins(0, 0, 0, 0);
    m_eyesRow->setSpacing(3);
    row->addWidget(m_eyesBox, 0, Qt::AlignVCenter);
    m_text = new ClampedLabel(1, Fonts::ui(11.5), Palette::inkSoft(), m_button);
    // An ignored width keeps a long line from widening the strip: the text takes what the symbols
    // leave over and its length does not count in the button's size hint.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    passClicks(m_text);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addSpacing(4);
    auto *chevron = new SymbolIcon(QStringLiteral("chevron.right"), 9, Palette::inkFaint(), m_button);
    passClicks(chevron);
    row->addWidget(chevron, 0, Qt::AlignVCenter);

    connect(m_button, &QAbstractButton::clicked, this, [this] { m_model.setRoute(Route::buddies); });

    auto *whileShown = new WhileShown(this, [this] { refresh(); });
    whileShown->follow(&m_model, &AppModel::nowChanged);
    whileShown->follow(&m_room, &BuddyRoom::roleChanged);
    whileShown->follow(&m_room, &BuddyRoom::buddiesChanged);
    whileShown->follow(&m_room, &BuddyRoom::nearbyChanged);
    whileShown->follow(&m_room, &BuddyRoom::joinCodeChanged);
    whileShown->follow(&m_room, &BuddyRoom::unlistedChanged);
    // The strip hides itself, so whether it is shown cannot gate what brings it back.
    connect(&m_model.settings(), &SettingsStore::buddiesEnabledChanged, this, &BuddyStrip::refresh);
    // Role and nearby rooms, like the setting, can turn an empty line into a text. Members, join
    // code, listing and clock only reword a line that is already there, so following them through
    // WhileShown is enough.
    connect(&m_room, &BuddyRoom::roleChanged, this, &BuddyStrip::refresh);
    connect(&m_room, &BuddyRoom::nearbyChanged, this, &BuddyStrip::refresh);
    refresh();
}

QString BuddyStrip::text() const
{
    return m_text->fullText();
}

QList<Eyes *> BuddyStrip::eyes() const
{
    // Asks for the flag that refresh sets, not for being on screen, so the answer also holds in a
    // window that is not shown yet.
    return m_eyesBox->isHidden() ? QList<Eyes *>() : m_eyes;
}

bool BuddyStrip::showsSymbol() const
{
    return !m_symbol->isHidden();
}

void BuddyStrip::refresh()
{
    const std::optional<QString> text = m_model.settings().buddiesEnabled()
        ? line(m_room.role(), m_room.buddies(), m_room.nearby(), m_room.joinCode(), m_room.unlisted())
        : std::nullopt;
    setVisible(text.has_value());
    // The labels and eyes keep their old content while the strip is hidden; the next run that has
    // a text brings them up to date.
    if (!text)
        return;
    m_text->setFullText(*text);
    m_button->setAccessibleName(spokenText(*text));

    const QList<Buddy> &buddies = m_room.buddies();
    m_symbol->setVisible(buddies.isEmpty());
    m_eyesBox->setVisible(!buddies.isEmpty());

    // One pair per member of the first four, kept by member id so a pair keeps its animation
    // when the list changes around it.
    QStringList ids;
    for (qsizetype i = 0; i < buddies.size() && i < maxEyes; ++i)
        ids << buddies.at(i).status.id;
    // Differs when a member among those shown comes, goes or moves. From a, b, c to b, c, d the
    // pairs of b and c are reused, a's is deleted and d gets a new one.
    if (ids != m_eyeIds) {
        QList<Eyes *> eyes;
        for (const QString &id : ids) {
            const qsizetype old = m_eyeIds.indexOf(id);
            Eyes *pair = old >= 0 ? m_eyes.at(old) : nullptr;
            if (!pair) {
                pair = new Eyes(m_eyesBox);
                pair->setFixedSize(22, 15);
                passClicks(pair);
            }
            eyes << pair;
        }
        // Must run before m_eyes is overwritten, as it still holds the old pairs here. Deleting a
        // pair also takes it out of the layout.
        for (Eyes *pair : std::as_const(m_eyes)) {
            if (!eyes.contains(pair))
                delete pair;
        }
        for (Eyes *pair : std::as_const(eyes)) {
            // Taking each pair out and appending it again puts the layout in the order of the ids;
            // for a new pair the removal does nothing.
            m_eyesRow->removeWidget(pair);
            m_eyesRow->addWidget(pair);
            pair->show();
        }
        m_eyes = eyes;
        m_eyeIds = ids;
    }
    const QDateTime now = m_model.now();
    // The pairs follow the first members in the same order, so one index fits both lists. Moods
    // depend on the clock and are set on each run, even when no pair changed.
    for (qsizetype i = 0; i < m_eyes.size(); ++i)
        m_eyes.at(i)->setMood(buddies.at(i).shownMood(now));
}
