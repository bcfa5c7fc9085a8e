/*
 * Builds the day's report page once and then keeps it current by rereading the stores. The
 * constructor lays out the fixed widgets, with holders for the lines that may be absent, and hooks
 * refresh() to the model, history, plan and settings through a WhileShown. refresh() takes the
 * day's record, has TodayReport word it, and writes the texts into the labels. Stat rows, suspects
 * and links are rebuilt only when they differ from the copies kept of what is shown, because
 * refreshes can come every second.
 */
#include "dayviews/TodayView.h"

#include "companion/views/AccessibleRole.h"
#include "companion/views/BackHeader.h"
#include "companion/views/Eyes.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/WhileShown.h"
#include "dayviews/SuspectRow.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using namespace SessionParts;

// A big number and what it counts, on one baseline.
QWidget *statLine(const TodayReport::StatLine &line, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);
    QLabel *value = label(Fonts::headline(34), Palette::ink(), row);
    value->setText(line.value);
    // A shared minimum width lines up the descriptions of all rows; a value wider than 112 pixels
    // pushes only its own description along.
    value->setMinimumWidth(112);
    value->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QLabel *what = label(Fonts::ui(13, QFont::Medium), Palette::inkSoft(), row);
    what->setText(line.label);
    what->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Bottom-aligned boxes put the baselines a descent apart: lift the small text by the difference.
    const qreal lift = QFontMetricsF(value->font()).descent() - QFontMetricsF(what->font()).descent();
    // The margin lifts the text, so a lift of 5.6 becomes 6 pixels. A negative difference is held
    // at zero.
    what->setContentsMargins(0, 0, 0, std::max(0, qRound(lift)));
    box->addWidget(value, 0, Qt::AlignBottom);
    box->addWidget(what, 1, Qt::AlignBottom);
    row->setAccessibleName(line.value + QLatin1Char(' ') + line.label);
    return row;
}

// The day's figures as one stop of the keyboard, after "Back": nothing else on the page takes
// the keyboard, so a screen reader would never meet them. Its name says each figure and the
// day's lines under the suspects; a ring shows where the keyboard is.
class Figures : public QWidget
{
public:
    explicit Figures(QWidget *parent)
        : QWidget(parent)
    {
        // Reached with Tab only: a click on the figures does not take the keyboard or bring up the
        // ring.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleRole(this, QAccessible::StaticText);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the ring is painted here; the figures are child widgets that paint themselves.
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        // The inset keeps the stroke, which is centred on the path, from being cut off at the
        // widget's edge.
        ring.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        FocusRing::draw(painter, ring);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        // The ring depends on hasFocus(), so gaining the keyboard needs a repaint, and losing it
        // below needs another to remove the ring.
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
};

QWidget *hairline(QWidget *parent)
{
    auto *rule = new QWidget(parent);
    rule->setFixedHeight(1);
    // A plain QWidget inside a parent does not fill its background by itself; with this on, it is
    // filled with the Window colour set below.
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, Palette::line());
    rule->setPalette(palette);
    return rule;
}

// Empties a layout for a rebuild. deleteLater() lets a widget finish an event it may still be
// handling; until then it remains a child of its parent, so it is hidden at once. Items without a
// widget, such as the stretch after the links, are simply deleted.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

TodayView::TodayView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    QVBoxLayout *stack = column(this);

    m_date = label(Fonts::ui(12, QFont::Medium), Palette::inkSoft(), this);
    auto *header = new BackHeader(model, std::nullopt, m_date, this);
    stack->addWidget(header);

    auto *headline = new StackedHeadline({ QStringLiteral("Today's"), QStringLiteral("crimes.") }, 46, -10, this);
    // The page's name is its headline: said with "Back", where the keyboard comes in.
    header->backButton()->setAccessibleDescription(QStringLiteral("Today's crimes"));
    add(stack, headline, 10);

    // The stat rows become children of this widget, so the keyboard ring surrounds them all and
    // its accessible name can speak for them.
    m_figures = new Figures(this);
    m_stats = new QVBoxLayout(m_figures);
    // Room above and below for the ring around the figures; the gaps around them give it back.
    m_stats->setContentsMargins(0, 4, 0, 4);
    m_stats->setSpacing(2);
    add(stack, m_figures, 8);

    add(stack, hairline(this), 10);
    stack->addSpacing(14);
    stack->addWidget(new MicroLabel(QStringLiteral("Usual suspects"), Palette::inkSoft(), this));

    m_empty = label(Fonts::ui(12.5), Palette::inkSoft(), this);
    m_empty->setWordWrap(true);
    // refresh() shows and hides the holder, not the label inside it; the plan, coaching and links
    // below work the same way.
    m_emptyHolder = optional(stack, m_empty, 8);
    m_suspectsBox = new QWidget(this);
    m_suspects = new QVBoxLayout(m_suspectsBox);
    m_suspects->setContentsMargins(0, 6, 0, 0);
    m_suspects->setSpacing(0);
    stack->addWidget(m_suspectsBox);

    m_summary = label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_summary->setWordWrap(true);
    add(stack, m_summary, 14);
    m_plan = label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_planHolder = optional(stack, m_plan, 4);
    m_coaching = label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_coachingHolder = optional(stack, m_coaching, 4);

    auto *links = new QWidget(this);
    m_links = new QHBoxLayout(links);
    m_links->setContentsMargins(0, 0, 0, 0);
    m_links->setSpacing(14);
    m_linksHolder = optional(stack, links, 8);

    auto *card = new RoundedBox(Palette::paperDeep(), 12, this);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 14, 14, 14);
    cardRow->setSpacing(12);
    auto *words = new QVBoxLayout;
    words->setSpacing(4);
    m_verdict = label(Fonts::mono(12.5, QFont::Medium), Palette::ink(), card);
    m_verdict->setWordWrap(true);
    words->addWidget(m_verdict);
    QLabel *signature = label(Fonts::mono(11.5, QFont::Medium), Palette::inkSoft(), card);
    signature->setText(QStringLiteral("— ZU!"));
    words->addWidget(signature);
    cardRow->addLayout(words, 1);
    m_eyes = new Eyes(card);
    m_eyes->setFixedSize(46, 32);
    cardRow->addWidget(m_eyes, 0, Qt::AlignVCenter);
    add(stack, card, 14);
    stack->addStretch(1);

    // The session books into the day every second: follow it only while on screen.
    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model, &AppModel::nowChanged);
    shown->follow(&m_model, &AppModel::phaseChanged);
    shown->follow(&m_model.history(), &HistoryStore::fileChanged);
    shown->follow(&m_model.plan(), &PlanStore::fileChanged);
    shown->follow(&m_model.settings(), &SettingsStore::settingChanged);
    // A blink goes straight to the eyes, without rereading the day or rewording the page.
    shown->follow(&m_model, &AppModel::blinkingChanged, [this] { m_eyes->setBlink(m_model.blinking()); });
    // Fills the labels and rows that were created empty above; it needs every widget, so it comes
    // last.
    refresh();
}

void TodayView::refresh()
{
    // One copy of the day serves the whole refresh, so the figures, the suspects and the summary
    // agree with each other.
    const DayStats day = m_model.history().today();
    const SettingsStore &settings = m_model.settings();
    const Personality active = m_model.activePersonality();

    setText(m_date, Fmt::day(m_model.clock().now()));

    // The kept list starts empty and statLines() gives at least four rows, so the first refresh
    // builds them.
    const QList<TodayReport::StatLine> stats = TodayReport::statLines(day);
    if (stats != m_shownStats)
        rebuildStats(stats);

    // Cutting the tail keeps the ranking's order: with eight distractions the first five are
    // shown.
    QList<RankedDistraction> ranking = day.topDistractions();
    if (ranking.size() > TodayReport::maxSuspects)
        ranking.resize(TodayReport::maxSuspects);
    setText(m_empty, TodayReport::emptyDayLine(active));
    setShown(m_emptyHolder, ranking.isEmpty());
    rebuildSuspects(ranking);
    setShown(m_suspectsBox, !ranking.isEmpty());

    setText(m_summary, TodayReport::summaryLine(day));
    const std::optional<QString> plan = TodayReport::planLine(m_model.plan().today(), settings.dailyPlan());
    setText(m_plan, plan.value_or(QString()));
    setShown(m_planHolder, plan.has_value());
    const std::optional<QString> coaching
        = TodayReport::coachingLine(day, settings.breakCoach(), settings.stuckCheck());
    setText(m_coaching, coaching.value_or(QString()));
    setShown(m_coachingHolder, coaching.has_value());
    // Summary, plan, coaching: the same order as on the page, and only the lines that are shown.
    QStringList after { m_summary->text() };
    if (plan)
        after << *plan;
    if (coaching)
        after << *coaching;
    const QString figures = TodayReport::spokenFigures(stats, after);
    // A changed accessible name is announced to assistive tools, so it is set only when the words
    // differ.
    if (m_figures->accessibleName() != figures)
        m_figures->setAccessibleName(figures);

    const QList<TodayReport::Link> links = TodayReport::links(settings);
    // The flag matters when every link is switched off: an empty list equals the list that was
    // never filled, and the comparison alone would skip the first build.
    if (!m_linksBuilt || links != m_shownLinks)
        rebuildLinks(links);
    setShown(m_linksHolder, !links.isEmpty());

    setText(m_verdict, QStringLiteral("“") + TodayReport::verdictLine(active) + QStringLiteral("”"));
    m_eyes->setReduceMotion(m_model.reduceMotion());
    m_eyes->setMood(TodayReport::verdictMood(m_model.mood()));
    // blinkingChanged reports only later changes, so the current state is set here as well.
    m_eyes->setBlink(m_model.blinking());
}

void TodayView::rebuildStats(const QList<TodayReport::StatLine> &lines)
{
    clear(m_stats);
    // The parent widget of this layout is m_figures, so the new rows land inside the keyboard
    // stop.
    for (const TodayReport::StatLine &line : lines)
        m_stats->addWidget(statLine(line, m_stats->parentWidget()));
    m_shownStats = lines;
}

void TodayView::rebuildSuspects(const QList<RankedDistraction> &ranking)
{
    // The sizes are compared first, which keeps the index valid in both lists. Order counts too:
    // two suspects that swap places make the lists differ.
    const auto same = [](const QList<RankedDistraction> &a, const QList<RankedDistraction> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a.at(i).label != b.at(i).label || a.at(i).stat != b.at(i).stat)
                return false;
        }
        return true;
    };
    // A suspect whose count or time moved gets a new row, since SuspectRow has no way to change
    // its figures. With no rows yet the comparison is skipped, and an empty ranking then just
    // clears an empty layout.
    if (!m_rows.isEmpty() && same(ranking, m_shownRanking))
        return;
    clear(m_suspects);
    // clear() has scheduled these widgets for deletion, so the pointers must go before they
    // dangle.
    m_rows.clear();
    for (const RankedDistraction &entry : ranking) {
        auto *row = new SuspectRow(entry.label, entry.stat, m_suspectsBox);
        m_suspects->addWidget(row);
        m_rows.append(row);
    }
    m_shownRanking = ranking;
}

void TodayView::rebuildLinks(const QList<TodayReport::Link> &links)
{
    clear(m_links);
    for (const TodayReport::Link &link : links) {
        auto *button = new LinkButton(link.title, 12.5, m_links->parentWidget());
        button->setSymbol(QStringLiteral("arrow.right"), true);
        // The route is copied for the handler because `link` refers to an element of the caller's
        // list, which is gone by the time of a click.
        const Route route = link.route;
        connect(button, &QAbstractButton::clicked, &m_model, [this, route] { m_model.setRoute(route); });
        m_links->addWidget(button);
    }
    // Keeps the links together at the left. clear() took the previous stretch away with the
    // buttons, so each rebuild adds one.
    m_links->addStretch(1);
    m_shownLinks = links;
    m_linksBuilt = true;
}
