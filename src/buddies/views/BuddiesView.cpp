#include "buddies/views/BuddiesView.h"

#include "buddies/BuddyTrustStore.h"
#include "buddies/views/BuddyCard.h"
#include "buddies/views/BuddyRow.h"
#include "buddies/views/CodeEntry.h"
#include "buddies/views/NearbyRow.h"
#include "companion/views/AccessibleHidden.h"
#include "companion/views/Announcement.h"
#include "companion/views/BackHeader.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/KeyCap.h"
#include "companion/views/LinkButton.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/ReadingStop.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/SpokenText.h"
#include "companion/views/StatusPill.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "storage/SettingsStore.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// "Wi‑Fi" with the non-breaking hyphen, so it never splits at a line end.
const QString wifi = QStringLiteral("Wi\u2011Fi");

QLabel *headline(const QString &text, QWidget *parent)
{
    QFont font = Fonts::ui(27, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    QLabel *label = BuddyText::label(text, font, Palette::ink(), parent);
    label->setWordWrap(true);
    return label;
}

QLabel *blurb(const QString &text, QWidget *parent)
{
    QLabel *label = BuddyText::label(text, Fonts::ui(12), Palette::inkSoft(), parent);
    label->setWordWrap(true);
    return label;
}

// Adds the widget to the column with `top` points of space above it.
void add(QVBoxLayout *column, QWidget *widget, int top, Qt::Alignment alignment = {})
{
    if (top > 0 && column->count() > 0)
        column->addSpacing(top);
    column->addWidget(widget, 0, alignment);
}

QVBoxLayout *stack(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// A box whose content is replaced as the room changes; hidden boxes take no space, so their
// padding goes with them.
QWidget *box(QWidget *parent, int top)
{
    auto *widget = new QWidget(parent);
    auto *column = stack(widget);
    column->setContentsMargins(0, top, 0, 0);
    return widget;
}

// Empties a box. Its old content may hold the button whose click brought this about (a code
// entry's "Cancel", a nearby row's "Join"): it goes once that click is done.
void clear(QWidget *widget)
{
    QLayout *layout = widget->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
}

// The small indeterminate activity mark of a join under way: a three-quarter ring that turns
// while it is on screen.
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Palette::inkSoft(), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A stop of the keyboard around what it holds, the ring in the margin.
ReadingStop *readingStop(QWidget *parent, QLayout *inside)
{
    auto *stop = new ReadingStop(parent);
    stop->setLayout(inside);
    const int margin = ReadingStop::ringMargin;
    inside->setContentsMargins(margin, margin, margin, margin);
    return stop;
}

// Adds to a box of an open page: shown at once rather than one event-loop turn later, so the
// page never shows a box without its content.
void place(QWidget *box, QWidget *widget)
{
    box->layout()->addWidget(widget);
    widget->show();
}

void collectTexts(const QWidget *widget, QStringList *texts)
{
    for (const QObject *child : widget->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (!w || w->isHidden())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty())
            *texts << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
            *texts << button->text();
        else if (const auto *pill = qobject_cast<const StatusPill *>(w))
            *texts << pill->text();
        collectTexts(w, texts);
    }
}

} // namespace

BuddiesView::Section BuddiesView::sectionFor(bool enabled, const BuddyRole &role)
{
    if (!enabled)
        return Section::intro;
    switch (role.kind) {
    case BuddyRole::Kind::joining:
        return Section::joining;
    case BuddyRole::Kind::joined:
        return Section::joined;
    case BuddyRole::Kind::off:
        return Section::lobby;
    case BuddyRole::Kind::hosting:
        return Section::hosting;
    }
    return Section::lobby;
}

QString BuddiesView::codeAccessibleName(const QString &code)
{
    QStringList characters;
    for (const QChar c : code)
        characters << QString(c);
    return QStringLiteral("Join code ") + characters.join(QLatin1Char(' '));
}

BuddiesView::BuddiesView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_room(model.buddies())
{
    m_column = stack(this);
    m_column->setContentsMargins(18, 18, 18, 18);
    m_column->addWidget(new BackHeader(model, QStringLiteral("Buddies"), nullptr, this));
    m_column->addSpacing(16);

    auto *whileShown = new WhileShown(this, [this] { refresh(); });
    whileShown->follow(&m_model.settings(), &SettingsStore::buddiesEnabledChanged);
    for (auto signal : { &BuddyRoom::roleChanged, &BuddyRoom::buddiesChanged, &BuddyRoom::nearbyChanged,
             &BuddyRoom::joinCodeChanged, &BuddyRoom::problemChanged, &BuddyRoom::askingCodeChanged,
             &BuddyRoom::pairingHeldChanged, &BuddyRoom::unlistedChanged })
        whileShown->follow(&m_room, signal);
    refresh();
}

QWidget *BuddiesView::codeCaps() const
{
    return m_codeCaps;
}

QWidget *BuddiesView::problemStop() const
{
    return m_problemStop;
}

QWidget *BuddiesView::hostingPillStop() const
{
    return m_pillStop;
}

QList<BuddyRow *> BuddiesView::memberRows() const
{
    return m_membersBox ? m_rows : QList<BuddyRow *>();
}

QStringList BuddiesView::texts() const
{
    QStringList texts;
    if (m_sectionWidget)
        collectTexts(m_sectionWidget, &texts);
    return texts;
}

void BuddiesView::refresh()
{
    const Section wanted = sectionFor(m_model.settings().buddiesEnabled(), m_room.role());
    QPointer<QWidget> old;
    bool keyboardWasThere = false;
    const bool rebuilt = !m_sectionWidget || wanted != m_section;
    if (rebuilt) {
        if (m_sectionWidget) {
            old = m_sectionWidget;
            const QWidget *focus = window()->focusWidget();
            keyboardWasThere = focus && old->isAncestorOf(focus);
        }
        m_nearbyBox = nullptr;
        m_membersBox = nullptr;
        m_codeCaps = nullptr;
        m_problemStop = nullptr;
        m_shownProblem.reset();
        m_codeEntryBox = nullptr;
        m_codeEntry = nullptr;
        m_problem = nullptr;
        m_newCode = nullptr;
        m_hostingPill = nullptr;
        m_pillStop = nullptr;
        m_rows.clear();
        m_shownNearby.reset();
        m_shownCode.clear();
        m_askedFor.reset();
        m_section = wanted;
        m_sectionWidget = build(wanted);
        m_column->addWidget(m_sectionWidget);
        m_sectionWidget->show();
    }
    refreshLobby();
    refreshCodeEntry();
    refreshHostingPill();
    refreshCode();
    refreshMembers();
    refreshProblem();
    // The page as it is first built: whether the room is listed is read with the code.
    if (rebuilt && !m_built)
        m_heardUnlisted = m_hostingPill ? std::optional<bool>(m_room.unlisted()) : std::nullopt;
    if (old) {
        // The keyboard goes to the new section before the old one goes, which would otherwise
        // hand it to "Back" on its way out, and a screen reader would say only "Back".
        if (keyboardWasThere)
            giveSectionTheKeyboard();
        // The button that brought the change about may be in the old section.
        m_column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // What the page shows as it is built is no news.
    if (m_built)
        queueNews(rebuilt);
    else
        m_heardProblem = m_shownProblem;
    m_built = true;
    updateGeometry();
}

void BuddiesView::queueNews(bool sectionChanged)
{
    m_turnChangedSection = m_turnChangedSection || sectionChanged;
    m_turnClearedProblem = m_turnClearedProblem || !m_room.problem();
    if (m_newsQueued)
        return;
    m_newsQueued = true;
    QMetaObject::invokeMethod(this, &BuddiesView::sayNews, Qt::QueuedConnection);
}

void BuddiesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page comes with the room as it is now: its listing is read with the code, not said.
    m_turnShown = true;
    queueNews(false);
}

void BuddiesView::sayNews()
{
    const bool sectionChanged = std::exchange(m_turnChangedSection, false);
    const bool shown = std::exchange(m_turnShown, false);
    const bool cleared = std::exchange(m_turnClearedProblem, false);
    m_newsQueued = false;
    QStringList news;
    // A problem that comes while the page is open is said as it shows, unless the keyboard has
    // just been given to it, which says it. The same problem again is news only when it went and
    // came back on the same section (the next try failed alike): one the user heard on the page
    // before and that comes back with the section a click brought is not said over the news the
    // keyboard was given (the join code).
    const std::optional<QString> problem = m_shownProblem;
    const bool problemNews = problem && (problem != m_heardProblem || (cleared && !sectionChanged));
    m_heardProblem = problem;
    if (problemNews && window()->focusWidget() != m_problemStop)
        news << spokenText(*problem);
    // The room listed or no longer listed: the code's reading changed with it. A section or a
    // page that came in this turn is read as it is now, the listing with the code.
    if (m_hostingPill) {
        const bool unlisted = m_room.unlisted();
        if (!sectionChanged && !shown && m_heardUnlisted && *m_heardUnlisted != unlisted)
            news << m_hostingPill->text() + QLatin1Char('.');
        m_heardUnlisted = unlisted;
    } else {
        m_heardUnlisted.reset();
    }
    // What was said and no longer holds goes, so a reader going through the page does not find
    // an old failure beside the room it is in.
    if (!m_said.isEmpty()
        && !std::all_of(m_said.cbegin(), m_said.cend(), [this](const QString &part) { return stillHolds(part); })) {
        Announcement::withdraw(this, m_said.join(QLatin1Char(' ')));
        m_said.clear();
    }
    if (news.isEmpty() || !isVisible())
        return;
    Announcement::say(this, news.join(QLatin1Char(' ')));
    m_said = news;
}

bool BuddiesView::stillHolds(const QString &said) const
{
    if (m_shownProblem && said == spokenText(*m_shownProblem))
        return true;
    if (m_hostingPill && said == m_hostingPill->text() + QLatin1Char('.'))
        return true;
    return m_codeCaps && said == m_codeCaps->accessibleName();
}

void BuddiesView::giveSectionTheKeyboard()
{
    QWidget *news = nullptr;
    if (m_codeCaps && !m_shownCode.isEmpty())
        news = m_codeCaps;
    else if (m_problemStop && m_shownProblem)
        news = m_problemStop;
    // Otherwise its first control with a name, so a screen reader says where the user is.
    for (QWidget *stop = m_sectionWidget->nextInFocusChain(); !news && stop && stop != m_sectionWidget;
         stop = stop->nextInFocusChain()) {
        if (!m_sectionWidget->isAncestorOf(stop) || !stop->isVisibleTo(m_sectionWidget) || !stop->isEnabled()
            || !(stop->focusPolicy() & Qt::TabFocus) || stop->focusProxy())
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(stop);
        if (face && !face->text(QAccessible::Name).trimmed().isEmpty())
            news = stop;
    }
    if (news)
        news->setFocus(Qt::OtherFocusReason);
}

void BuddiesView::refreshHostingPill()
{
    if (!m_hostingPill)
        return;
    // Open but on nobody's list yet: saying it is open would send the host waiting for guests
    // who cannot see the room.
    const bool unlisted = m_room.unlisted();
    m_hostingPill->setText(
        unlisted ? QStringLiteral("Your room isn't on the network yet") : QStringLiteral("Your room is open"));
    m_hostingPill->setHollow(unlisted);
    m_pillStop->setWords(m_hostingPill->text());
}

QString BuddiesView::codeWords() const
{
    const QString code = codeAccessibleName(m_shownCode);
    return m_room.unlisted() ? code + QStringLiteral(". Your room isn't on the network yet") : code;
}

QWidget *BuddiesView::build(Section section)
{
    auto *widget = new QWidget(this);
    QVBoxLayout *column = stack(widget);
    SettingsStore &settings = m_model.settings();
    BuddyRoom &room = m_room;
    const auto inkButton
        = [widget](const QString &text) { return new InkButton(text, Palette::ink(), Qt::white, 38, widget); };
    // Without a problem the line and the space above it are gone.
    // The problem is a stop of the keyboard, so it is read as Tab reaches it.
    const auto problemLine = [this, widget, column] {
        QWidget *line = box(widget, 10);
        auto *inside = new QVBoxLayout;
        m_problemStop = readingStop(line, inside);
        m_problem = new InfoRow(m_problemStop);
        inside->addWidget(m_problem);
        line->layout()->addWidget(m_problemStop);
        column->addWidget(line);
    };
    const auto members = [this, widget, column](const QString &empty, int top) {
        auto *list = box(widget, top);
        list->layout()->addWidget(new MicroLabel(QStringLiteral("In the room"), Palette::inkSoft(), list));
        m_membersBox = box(list, 0);
        list->layout()->addWidget(m_membersBox);
        m_emptyMembers = empty;
        column->addWidget(list);
    };

    switch (section) {
    case Section::intro: {
        add(column, headline(QStringLiteral("Work next to\nsomeone."), widget), 0);
        const QString about = QStringLiteral("Friends on the same ") + wifi
            + QStringLiteral(" see your eye and you see theirs. When one of you wanders, the other can "
                             "poke. Only your mood and timer are shared, never apps or sites.");
        add(column, blurb(about, widget), 10);
        InkButton *on = inkButton(QStringLiteral("Turn on buddies"));
        // The page's words take no keyboard: said with the button that does.
        on->setAccessibleDescription(about);
        connect(on, &QAbstractButton::clicked, this, [&settings] { settings.setBuddiesEnabled(true); });
        add(column, on, 16);
        break;
    }
    case Section::lobby: {
        add(column, headline(QStringLiteral("Who's around?"), widget), 0);
        InkButton *open = inkButton(QStringLiteral("Open a room"));
        connect(open, &QAbstractButton::clicked, this, [&room] { room.openRoom(true); });
        add(column, open, 14);
        const QString how
            = QStringLiteral("Friends on this ") + wifi + QStringLiteral(" join with a 4-digit code from your screen.");
        open->setAccessibleDescription(how);
        add(column, blurb(how, widget), 8);
        add(column, new MicroLabel(QStringLiteral("Nearby"), Palette::inkSoft(), widget), 18);
        m_nearbyBox = box(widget, 0);
        column->addWidget(m_nearbyBox);
        m_codeEntryBox = box(widget, 10);
        column->addWidget(m_codeEntryBox);
        problemLine();
        break;
    }
    case Section::joining: {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(10);
        row->addWidget(new Spinner(widget), 0, Qt::AlignVCenter);
        row->addWidget(
            BuddyText::label(QStringLiteral("Joining ") + room.role().hostName + QStringLiteral("'s room\u2026"),
                Fonts::ui(13, QFont::Medium), Palette::ink(), widget),
            0, Qt::AlignVCenter);
        row->addStretch(1);
        auto *cancel = new LinkButton(QStringLiteral("Cancel"), 12, widget);
        cancel->setAccessibleDescription(
            QStringLiteral("Joining ") + room.role().hostName + QStringLiteral("'s room\u2026"));
        connect(cancel, &QAbstractButton::clicked, this, [&room] { room.leave(); });
        row->addWidget(cancel, 0, Qt::AlignVCenter);
        column->addLayout(row);
        break;
    }
    case Section::hosting: {
        // The pill is a stop of the keyboard too: a host who cannot see it learns by Tab whether
        // friends can find the room yet.
        auto *pill = new QHBoxLayout;
        m_pillStop = readingStop(widget, pill);
        m_hostingPill = new StatusPill(QStringLiteral("Your room is open"), Palette::lime(), false, m_pillStop);
        hideFromAccessibility(m_hostingPill);
        pill->addWidget(m_hostingPill);
        add(column, m_pillStop, 0, Qt::AlignLeft);
        add(column, new MicroLabel(QStringLiteral("Join code"), Palette::inkSoft(), widget),
            16 - ReadingStop::ringMargin);
        // The code is a stop of the keyboard, which the keyboard is given when the room opens:
        // a host who cannot see it hears it, with what to do with it.
        auto *caps = new QHBoxLayout;
        caps->setSpacing(7);
        m_codeCaps = readingStop(widget, caps);
        add(column, m_codeCaps, 8 - ReadingStop::ringMargin, Qt::AlignLeft);
        const QString how
            = QStringLiteral("Friends on this ") + wifi + QStringLiteral(" open Buddies in ZU! and type this.");
        add(column, blurb(how, widget), 10 - ReadingStop::ringMargin);
        members(QStringLiteral("Waiting for someone to join\u2026"), 16);
        problemLine();
        // Pairing held after too many wrong codes: the host draws the next code when ready.
        QWidget *newCodeBox = box(widget, 10);
        auto *newCode = new SoftButton(QStringLiteral("New code"), 34, Palette::card(), newCodeBox);
        connect(newCode, &QAbstractButton::clicked, this, [&room] { room.drawNewCode(); });
        newCodeBox->layout()->addWidget(newCode);
        column->addWidget(newCodeBox);
        m_newCode = newCode;
        auto *close = new SoftButton(QStringLiteral("Close room"), 34, Palette::card(), widget);
        connect(close, &QAbstractButton::clicked, this, [&room] { room.leave(); });
        add(column, close, 14);
        break;
    }
    case Section::joined: {
        const QString host = room.role().hostName;
        add(column,
            new StatusPill(QStringLiteral("In ") + host + QStringLiteral("'s room"), Palette::lime(), false, widget), 0,
            Qt::AlignLeft);
        members(QStringLiteral("Just you and ") + host + QStringLiteral(". Say hi."), 16);
        auto *leave = new SoftButton(QStringLiteral("Leave"), 34, Palette::card(), widget);
        leave->setAccessibleDescription(QStringLiteral("In ") + host + QStringLiteral("'s room"));
        connect(leave, &QAbstractButton::clicked, this, [&room] { room.leave(); });
        add(column, leave, 14);
        break;
    }
    }
    return widget;
}

void BuddiesView::refreshLobby()
{
    if (!m_nearbyBox || m_shownNearby == m_room.nearby())
        return;
    m_shownNearby = m_room.nearby();
    clear(m_nearbyBox);
    auto *column = static_cast<QVBoxLayout *>(m_nearbyBox->layout());
    if (m_shownNearby->isEmpty()) {
        column->setContentsMargins(0, 6, 0, 0);
        column->setSpacing(0);
        place(m_nearbyBox,
            blurb(QStringLiteral("Nobody yet. A room shows up here when a friend on this network opens one."),
                m_nearbyBox));
        return;
    }
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    for (const NearbyRoom &nearby : std::as_const(*m_shownNearby))
        place(m_nearbyBox, new NearbyRow(m_model, nearby, m_nearbyBox));
}

void BuddiesView::refreshCodeEntry()
{
    if (!m_codeEntryBox)
        return;
    const std::optional<NearbyRoom> &asking = m_room.askingCode();
    // Asked again (a wrong code): a fresh, empty entry.
    if (asking == m_askedFor && m_codeEntry)
        return;
    m_askedFor = asking;
    clear(m_codeEntryBox);
    m_codeEntry = nullptr;
    m_codeEntryBox->setVisible(asking.has_value());
    if (!asking)
        return;
    m_codeEntry = new CodeEntry(m_model, *asking, m_codeEntryBox);
    place(m_codeEntryBox, m_codeEntry);
}

void BuddiesView::refreshCode()
{
    if (!m_codeCaps)
        return;
    if (m_shownCode == m_room.joinCode()) {
        // The listing may have changed what the code says with it.
        if (!m_shownCode.isEmpty())
            m_codeCaps->setWords(codeWords());
        return;
    }
    m_shownCode = m_room.joinCode();
    clear(m_codeCaps);
    // One cap per character, leading zeros included.
    for (const QChar c : std::as_const(m_shownCode)) {
        auto *cap = new KeyCap(QString(c), 20, m_codeCaps);
        cap->setAccessibleName(QString());
        place(m_codeCaps, cap);
    }
    m_codeCaps->setWords(codeWords());
    // A new code while the keyboard is on the old one: a screen reader does not speak the new
    // name of the control it is on.
    if (m_built && window()->focusWidget() == m_codeCaps) {
        Announcement::say(this, m_codeCaps->accessibleName());
        m_said = QStringList { m_codeCaps->accessibleName() };
    }
}

void BuddiesView::refreshMembers()
{
    if (!m_membersBox)
        return;
    const QList<Buddy> &buddies = m_room.buddies();
    QStringList shownIds;
    for (const BuddyRow *row : std::as_const(m_rows))
        shownIds << row->buddy().status.id;
    QStringList ids;
    for (const Buddy &buddy : buddies)
        ids << buddy.status.id;
    auto *column = static_cast<QVBoxLayout *>(m_membersBox->layout());
    if (ids == shownIds && !(buddies.isEmpty() && column->count() == 0)) {
        for (qsizetype i = 0; i < buddies.size(); ++i)
            m_rows.at(i)->setBuddy(buddies.at(i));
        return;
    }
    clear(m_membersBox);
    m_rows.clear();
    if (buddies.isEmpty()) {
        column->setContentsMargins(0, 6, 0, 0);
        column->setSpacing(0);
        place(m_membersBox, blurb(m_emptyMembers, m_membersBox));
        return;
    }
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    for (const Buddy &buddy : buddies) {
        auto *row = new BuddyRow(m_model, buddy, m_membersBox);
        place(m_membersBox, row);
        m_rows << row;
    }
}

void BuddiesView::refreshProblem()
{
    if (!m_problem)
        return;
    const std::optional<QString> &problem = m_room.problem();
    if (problem) {
        m_problem->set(QStringLiteral("exclamationmark.circle"), *problem);
        m_problemStop->setWords(spokenText(*problem));
    }
    m_problemStop->parentWidget()->setVisible(problem.has_value());
    if (m_newCode)
        m_newCode->parentWidget()->setVisible(m_room.pairingHeld());
    m_shownProblem = problem;
}
