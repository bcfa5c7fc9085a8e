/*
 * Lays out the footer's row of links and its personality switch, and paints both kinds of button
 * by hand. refresh() pulls counts, visibility and the short title from the model and its settings,
 * then calls fitRow(), which narrows the gaps when the row is too wide; a resize calls it too. A
 * link only sets the route. A choice in the menu only writes the setting, and the new title comes
 * back through the setting's signal. Each button measures itself in sizeHint() with the fonts and
 * gaps it paints with, so the two must change together.
 */
#include "popover/FooterNav.h"

#include "buddies/BuddyRoom.h"
#include "companion/views/AccessibleHidden.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "storage/JarStore.h"
#include "storage/SettingsStore.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal linkPoints = 12.5;
constexpr qreal badgeGap = 5;
constexpr qreal badgePadding = 5;
constexpr qreal badgeMinWidth = 16;
constexpr qreal personalityPoints = 11.5;
constexpr qreal chevronPoints = 9;
constexpr qreal chevronGap = 3;

// Shared by badgeSize() and paintFace(); with different fonts the number could outgrow its
// capsule.
QFont badgeFont()
{
    return Fonts::ui(10, QFont::Bold);
}

QLabel *dot(QWidget *parent)
{
    // Drawn only: a screen reader would say "middle dot" between the links. Hidden before it has
    // text, which would make its face for screen readers at once.
    auto *label = new QLabel(parent);
    hideFromAccessibility(label);
    label->setText(QStringLiteral("\u00B7"));
    label->setFont(Fonts::ui(linkPoints));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::inkFaint());
    label->setPalette(palette);
    return label;
}

} // namespace

FooterLink::FooterLink(const QString &text, QWidget *parent)
    : LinkButton(text, linkPoints, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void FooterLink::setCount(std::optional<int> count)
{
    if (count == m_count)
        return;
    // Taken before m_count changes, because badgeText() reads it. Going from no count to 0 is a
    // change of count but not of badge.
    const bool hadBadge = !badgeText().isEmpty();
    m_count = count;
    if (hadBadge != !badgeText().isEmpty())
        updateGeometry();
    update();
}

QString FooterLink::badgeText() const
{
    // No count, 0 and negative counts all give an empty text, and that is the one test for whether
    // a badge exists: measuring and painting both go by it.
    return m_count && *m_count > 0 ? QString::number(*m_count) : QString();
}

QSizeF FooterLink::badgeSize() const
{
    const QString text = badgeText();
    // An invalid size, -1 by -1, for which isEmpty() holds. Callers test that before using the
    // width, which would otherwise take 1 off theirs.
    if (text.isEmpty())
        return QSizeF();
    const QFontMetricsF metrics(badgeFont());
    // The minimum keeps short numbers from making a sliver: a digit 5 wide needs 5 + 10 = 15 and
    // gets 16, while text 12 wide gets 22.
    return QSizeF(std::max(badgeMinWidth, metrics.horizontalAdvance(text) + 2 * badgePadding), metrics.height());
}

QSize FooterLink::sizeHint() const
{
    const QSizeF label = labelSize();
    const QSizeF badge = badgeSize();
    const qreal width = label.width() + (badge.isEmpty() ? 0 : badgeGap + badge.width());
    // Rounded up, since widgets have whole sizes and rounding down would cut the capsule's edge. A
    // label of 31.2 with a badge of 16 makes 31.2 + 5 + 16 = 52.2, so 53.
    return QSize(int(std::ceil(width)), int(std::ceil(std::max(label.height(), badge.height()))));
}

void FooterLink::paintFace(QPainter &painter)
{
    const QSizeF label = labelSize();
    // The label gets its own width, not the widget's, so that the capsule can start one badgeGap
    // after it, just as sizeHint() adds them up.
    paintLabel(painter, QRectF(0, 0, label.width(), height()), foreground(), underlined());
    const QSizeF badge = badgeSize();
    if (badge.isEmpty())
        return;
    const QRectF capsule(label.width() + badgeGap, (height() - badge.height()) / 2, badge.width(), badge.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::lime());
    const qreal radius = capsule.height() / 2;
    painter.drawRoundedRect(capsule, radius, radius);
    QColor rim = Palette::ink();
    rim.setAlphaF(0.25);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(Qt::NoBrush);
    // The rim is a second pass over the fill, drawn half a unit further in so that its 1 wide
    // stroke stays within the capsule. Its radius is worked out again from the smaller height to
    // keep the ends round.
    const QRectF inside = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
    painter.setPen(Palette::ink());
    painter.setFont(badgeFont());
    painter.drawText(capsule, Qt::AlignCenter, badgeText());
}

PersonalityButton::PersonalityButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Set on the widget because sizeHint() and paintEvent() both measure with font().
    setFont(Fonts::ui(personalityPoints, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, as the other buttons of the popover; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

QSize PersonalityButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const QSizeF chevron = Symbol::size(chevronPoints);
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + chevronGap + chevron.width())),
        int(std::ceil(std::max(metrics.height(), chevron.height()))));
}

void PersonalityButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted after it, so text, chevron and focus line dim together while
    // the button is pressed.
    if (isDown())
        painter.setOpacity(0.6);
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    painter.setPen(Palette::inkSoft());
    // One unit wider than measured, to leave room for rounding. The chevron still goes by
    // textWidth, so this does not move it.
    painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QSizeF chevron = Symbol::size(chevronPoints);
    // The point is the chevron's centre, hence half its width: after text 60 wide, a chevron 8
    // wide is centred at 60 + 3 + 4 = 67.
    Symbol::draw(painter, QStringLiteral("chevron.down"),
        QPointF(textWidth + chevronGap + chevron.width() / 2, height() / 2.0), chevronPoints, Palette::inkSoft());
    if (hasFocus()) {
        // As big as its words: the dotted line runs under them, as under a link.
        QPainterPath line;
        line.moveTo(0, height() - 0.5);
        line.lineTo(width(), height() - 0.5);
        FocusRing::draw(painter, line);
    }
}

FooterNav::FooterNav(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *hairline = new QWidget(this);
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette linePalette = hairline->palette();
    linePalette.setColor(QPalette::Window, Palette::line());
    hairline->setPalette(linePalette);
    column->addWidget(hairline);
    column->addSpacing(11);

    auto *row = new QHBoxLayout;
    m_row = row;
    row->setContentsMargins(0, 0, 0, 0);
    // The same as the natural gap in rowSpacing(); fitRow() replaces it whenever the row needs
    // less.
    row->setSpacing(14);
    column->addLayout(row);

    // Items stand in the order they are added, so the calls below fix the row from left to right.
    // The click handler outlives this constructor and therefore holds its own copy of the route.
    const auto link = [this, row](const QString &title, Route route) {
        auto *button = new FooterLink(title, this);
        connect(button, &QAbstractButton::clicked, this, [this, route] { m_model.setRoute(route); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    m_later = link(QStringLiteral("Later"), Route::later);
    row->addWidget(dot(this), 0, Qt::AlignVCenter);
    m_today = link(QStringLiteral("Today"), Route::today);
    // Kept, unlike the dot before "Today", because it must vanish with its link: with plan and
    // buddies both off the row reads "Later · Today", with no dot left over.
    m_planDot = dot(this);
    row->addWidget(m_planDot, 0, Qt::AlignVCenter);
    m_plan = link(QStringLiteral("Plan"), Route::plan);
    m_buddiesDot = dot(this);
    row->addWidget(m_buddiesDot, 0, Qt::AlignVCenter);
    m_buddies = link(QStringLiteral("Buddies"), Route::buddies);
    // Pushes the switch to the right end. It is an item without a widget, which fitRow() has to
    // step over.
    row->addStretch(1);

    m_personality = new PersonalityButton(this);
    connect(m_personality, &QAbstractButton::clicked, this, &FooterNav::popUpPersonalityMenu);
    row->addWidget(m_personality, 0, Qt::AlignVCenter);

    // The room announces its members as they come and go; nobody needs them while the footer is
    // out of sight.
    auto *whileShown = new WhileShown(this, [this] { refresh(); });
    whileShown->follow(&m_model.jar(), &JarStore::itemsChanged);
    whileShown->follow(&m_model.buddies(), &BuddyRoom::roleChanged);
    whileShown->follow(&m_model.buddies(), &BuddyRoom::buddiesChanged);
    SettingsStore *settings = &m_model.settings();
    whileShown->follow(settings, &SettingsStore::storedDailyPlanChanged);
    whileShown->follow(settings, &SettingsStore::buddiesEnabledChanged);
    whileShown->follow(settings, &SettingsStore::personalityChanged);
    refresh();
}

QString FooterNav::personalityTitle(Personality personality)
{
    // No default case, so a compiler can warn when a new personality lacks a title. The empty
    // string at the end only serves a value outside the enumerators.
    switch (personality) {
    case Personality::supportive:
        return QStringLiteral("Supportive");
    case Personality::passiveAggressive:
        return QStringLiteral("Passive Aggressive");
    case Personality::gremlin:
        return QStringLiteral("Gremlin");
    case Personality::deadpan:
        return QStringLiteral("Deadpan");
    case Personality::unhinged:
        return QStringLiteral("Unhinged");
    case Personality::grandpa:
        return QStringLiteral("Grandpa");
    case Personality::drillSergeant:
        return QStringLiteral("Drill Sergeant");
    case Personality::duchess:
        return QStringLiteral("The Duchess");
    case Personality::paperclip:
        return QStringLiteral("Paperclip");
    }
    return QString();
}

std::optional<int> FooterNav::buddiesCount(const BuddyRole &role, qsizetype members)
{
    // A room with no other members gives 0, not an empty count; either way no badge is drawn.
    if (role.kind == BuddyRole::Kind::hosting || role.kind == BuddyRole::Kind::joined)
        return int(members);
    return std::nullopt;
}

QList<FooterLink *> FooterNav::links() const
{
    QList<FooterLink *> shown;
    for (FooterLink *link : { m_later, m_today, m_plan, m_buddies }) {
        // Asks whether the link would show if the footer did. isVisible() would be false for all
        // of them while the footer itself is off screen.
        if (link->isVisibleTo(this))
            shown.append(link);
    }
    return shown;
}

void FooterNav::refresh()
{
    const SettingsStore &settings = m_model.settings();
    m_later->setCount(int(m_model.jar().open().size()));
    const bool plan = settings.dailyPlan();
    m_planDot->setVisible(plan);
    m_plan->setVisible(plan);
    const bool buddies = settings.buddiesEnabled();
    m_buddiesDot->setVisible(buddies);
    m_buddies->setVisible(buddies);
    const BuddyRoom &room = m_model.buddies();
    m_buddies->setCount(buddiesCount(room.role(), room.buddies().size()));

    const Personality personality = settings.personality();
    if (m_personality->text() != shortTitle(personality)) {
        m_personality->setText(shortTitle(personality));
        m_personality->updateGeometry();
        m_personality->update();
    }
    // Uses the long title, while the button's face has the short one.
    m_personality->setAccessibleName(QStringLiteral("Personality: ") + personalityTitle(personality));
    // Comes last, because the counts, the visibility and the title set above all change the widths
    // it adds up.
    fitRow();
}

int FooterNav::rowSpacing(int available, int itemsWidth, int gaps)
{
    constexpr int natural = 14;
    constexpr int least = 6;
    // Also catches a row of one item or none, where gaps is 0 or -1, before the division below.
    if (gaps <= 0 || itemsWidth + natural * gaps <= available)
        return natural;
    // With 300 available, items of 250 and 5 gaps, the natural 250 + 70 is too wide, so each gap
    // gets 50 / 5 = 10. With 260 available it would be 2 and is held at 6. The division rounds
    // down, so above that floor the gaps never add up to more than the space left.
    return std::clamp((available - itemsWidth) / gaps, least, natural);
}

void FooterNav::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitRow();
}

void FooterNav::fitRow()
{
    int itemsWidth = 0;
    int items = 0;
    for (int i = 0; i < m_row->count(); ++i) {
        QWidget *widget = m_row->itemAt(i)->widget();
        // Skips the stretch, which has no widget, and hidden links and dots, to which the layout
        // gives neither width nor gap. As in links(), visibility is relative to the footer, so the
        // sum also holds before it is shown.
        if (!widget || !widget->isVisibleTo(this))
            continue;
        itemsWidth += widget->sizeHint().width();
        ++items;
    }
    // One gap fewer than items; the stretch counts for none, so "Buddies" and the switch have a
    // single gap between them.
    const int spacing = rowSpacing(width(), itemsWidth, items - 1);
    // Setting the spacing invalidates the layout, and this runs on every resize, so an unchanged
    // value is left alone.
    if (spacing != m_row->spacing())
        m_row->setSpacing(spacing);
}

QMenu *FooterNav::buildPersonalityMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(QStringLiteral("Personality"));
    SettingsStore *settings = &m_model.settings();
    const Personality current = settings->personality();
    // Which personalities are offered depends on the paperclipFound setting, read anew for each
    // menu.
    for (Personality personality : Personalities::choices(settings->paperclipFound())) {
        QAction *action = menu->addAction(personalityTitle(personality));
        action->setCheckable(true);
        action->setChecked(personality == current);
        // Holds the settings and a copy of the personality but not the footer, so the action works
        // under whatever parent the caller chose.
        connect(
            action, &QAction::triggered, settings, [settings, personality] { settings->setPersonality(personality); });
    }
    return menu;
}

void FooterNav::popUpPersonalityMenu()
{
    QMenu *menu = buildPersonalityMenu(this);
    // popup() returns at once, so the menu can't be deleted here. Without this attribute each
    // click would leave one more menu behind as a child of the footer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Opens with its corner at the button's lower left, so the title stays readable above it where
    // the screen has room.
    menu->popup(m_personality->mapToGlobal(QPoint(0, m_personality->height())));
}
