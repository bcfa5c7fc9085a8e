/*
 * Shows the sentences computed by Patterns as rows, or a short explanation while there are none.
 * Each followed change runs refresh(), which computes a fresh Content from history, clock and
 * settings and compares it with the one on display. Only a difference rebuilds the rows, so
 * frequent clock signals cost a calculation but no new widgets. The blinking eyes are kept apart
 * from that comparison.
 */
#include "dayviews/PatternsView.h"

#include "companion/views/BackHeader.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/WhileShown.h"
#include "dayviews/SymbolBadge.h"
#include "engine/AppModel.h"
#include "storage/HistoryStore.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PatternsView::Content PatternsView::content(const QMap<QString, DayStats> &days, const QDateTime &now, bool taskKinds)
{
    Content content;
    // The overall hours are asked for here; the deep-work hours get a line of their own below
    // instead of replacing the "best" one.
    content.insights = Patterns::insights(days, now, false);
    if (content.insights.isEmpty() || !taskKinds)
        return content;
    // The "best" line already names these hours when they are the same.
    const std::optional<Patterns::HourRange> deep = Patterns::bestHours(days, now, true);
    // Two optionals are compared, so a missing overall range also counts as different and the
    // deep-work line appears.
    if (deep && deep != Patterns::bestHours(days, now, false))
        content.deepLine = QStringLiteral("Deep work goes best ") + Patterns::rangeText(*deep)
            + QStringLiteral(". Save it for then.");
    return content;
}

QString PatternsView::notEnoughText()
{
    return QStringLiteral("Not enough to go on yet. Give me a few days of sessions and I'll tell you when you drift "
                          "and when you shine.");
}

PatternsView::PatternsView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using namespace SessionParts;
    QVBoxLayout *stack = column(this);

    QLabel *span = label(Fonts::ui(12, QFont::Medium), Palette::inkSoft(), nullptr);
    span->setText(QStringLiteral("Last 2 weeks"));
    stack->addWidget(new BackHeader(model, std::nullopt, span, this));

    add(stack, new StackedHeadline({ QStringLiteral("Your"), QStringLiteral("patterns.") }, 46, -10, this), 10);

    QLabel *empty = label(Fonts::ui(12.5), Palette::inkSoft(), this);
    empty->setWordWrap(true);
    empty->setText(notEnoughText());
    m_emptyHolder = optional(stack, empty, 12);

    m_list = new QWidget(this);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(10);
    m_listHolder = optional(stack, m_list, 14);

    auto *footer = new RoundedBox(Palette::paperDeep(), 12, this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    QLabel *privacy = label(Fonts::ui(11), Palette::inkSoft(), footer);
    privacy->setWordWrap(true);
    privacy->setText(QStringLiteral("Hours and app names only. Nothing about what was on screen."));
    row->addWidget(privacy, 1, Qt::AlignVCenter);
    m_eyes = new Eyes(footer);
    m_eyes->setMood(Mood::suspicious);
    m_eyes->setFixedSize(40, 28);
    row->addWidget(m_eyes, 0, Qt::AlignVCenter);
    add(stack, footer, 16);

    // Computed afresh with the clock, so the window moves on at midnight while the page is open.
    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model, &AppModel::nowChanged);
    shown->follow(&m_model.history(), &HistoryStore::fileChanged);
    shown->follow(&m_model.settings(), &SettingsStore::storedTaskKindsChanged);
    // Blinking has its own handler, so a blink moves only the eyes and does not recompute the
    // patterns.
    shown->follow(&m_model, &AppModel::blinkingChanged, [this] { m_eyes->setBlink(m_model.blinking()); });
    // Has to come last: it uses the eyes, the row layout and both holders.
    refresh();
}

void PatternsView::refresh()
{
    // Set before the early return, because the blink state is not part of Content and would
    // otherwise be missed when the rows are unchanged.
    m_eyes->setBlink(m_model.blinking());
    Content now = content(m_model.history().file().days, m_model.now(), m_model.settings().taskKinds());
    // m_built matters on the first run only. With no insights the fresh content equals the default
    // m_shown, and without the flag the holders would never be switched to show the explanation.
    if (m_built && now == m_shown)
        return;
    m_built = true;
    m_shown = std::move(now);

    // takeAt() gives up the layout item but does not delete its widget, so both are deleted, the
    // widget first because it is reached through the item. On an empty layout it returns null,
    // which ends the loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Insight &insight : m_shown.insights)
        m_rows->addWidget(makeRow(insight.symbol, Palette::lime(), insight.text));
    if (m_shown.deepLine)
        m_rows->addWidget(makeRow(QStringLiteral("brain.head.profile"), Palette::cool(), *m_shown.deepLine));

    // The insights alone decide which holder shows, since content() never sets a deep-work line
    // without them.
    SessionParts::setShown(m_emptyHolder, m_shown.insights.isEmpty());
    SessionParts::setShown(m_listHolder, !m_shown.insights.isEmpty());
}

QWidget *PatternsView::makeRow(const QString &symbol, const QColor &disc, const QString &text)
{
    // The row belongs to m_list from the start, but the caller still has to add it to m_rows:
    // refresh() finds old rows only through that layout.
    auto *row = new QWidget(m_list);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *badge = new SymbolBadge(24, 11, row);
    badge->set(symbol, Palette::ink(), disc);
    line->addWidget(badge, 0, Qt::AlignTop);
    // Labels and names from the history: shown as they are, never as markup.
    QLabel *words = SessionParts::label(Fonts::ui(13.5, QFont::Medium), Palette::ink(), row);
    words->setWordWrap(true);
    words->setText(text);
    words->setContentsMargins(0, 3, 0, 0);
    line->addWidget(words, 1, Qt::AlignTop);
    return row;
}

QStringList PatternsView::rowTexts() const
{
    // Reads the labels back in layout order rather than m_shown, so the result is what the rows
    // really hold, with the deep-work line last.
    QStringList texts;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget *row = m_rows->itemAt(i)->widget()) {
            if (auto *words = row->findChild<QLabel *>())
                texts << words->text();
        }
    }
    return texts;
}

bool PatternsView::showsNotEnough() const
{
    // isHidden() reports whether the holder itself was hidden. isVisible() would also be false
    // whenever the page is not on screen.
    return !m_emptyHolder->isHidden();
}
