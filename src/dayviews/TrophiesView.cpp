/*
 * Lays the stored progress record out as a scrolling list of trophies under a headline and three
 * figures. The constructor builds the fixed frame once and fills it through refresh(), which later
 * runs again when the model's clock or the progress file changes. The texts are set on each
 * refresh, while the rows are thrown away and rebuilt only when the record differs from the copy
 * kept from the last build. A row takes its state when constructed and has no way to update
 * itself, so a trophy newly earned appears through a rebuild.
 */
#include "dayviews/TrophiesView.h"

#include "companion/views/AccessibleRole.h"
#include "companion/views/BackHeader.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/WhileShown.h"
#include "dayviews/SymbolBadge.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "storage/DayKey.h"
#include "storage/ProgressStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

TrophyRow::TrophyRow(const Achievement &achievement, const std::optional<Unlock> &unlock, QWidget *parent)
    : QWidget(parent)
    , m_earned(unlock.has_value())
{
    using SessionParts::label;
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 7, 0, 7);
    line->setSpacing(10);

    m_badge = new SymbolBadge(26, 11, this);
    if (m_earned)
        m_badge->set(achievement.symbol, Palette::ink(), Palette::lime());
    else
        m_badge->set(QStringLiteral("lock.fill"), Palette::inkFaint(), Palette::paperDeep());
    line->addWidget(m_badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    m_title = label(Fonts::ui(13, QFont::DemiBold), m_earned ? Palette::ink() : Palette::inkSoft(), this);
    m_title->setText(achievement.title);
    texts->addWidget(m_title);
    m_detail = label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_detail->setWordWrap(true);
    // The earned test comes first because an empty unlock must not be dereferenced. An earned
    // trophy without a detail of its own shows the blurb, as a locked one does.
    m_detail->setText(m_earned && unlock->detail ? *unlock->detail : achievement.blurb);
    texts->addWidget(m_detail);
    line->addLayout(texts, 1);

    if (m_earned) {
        line->addSpacing(4);
        m_date = label(Fonts::ui(10.5), Palette::inkFaint(), this);
        m_date->setText(Fmt::day(unlock->at));
        line->addWidget(m_date, 0, Qt::AlignTop);
    }

    // One element for screen readers, as a sighted user reads the row.
    QString spoken = m_title->text() + QStringLiteral(", ") + m_detail->text();
    // The date label exists only in an earned row, so this choice also guards the pointer. A
    // locked row reads as title, detail, "locked".
    spoken += m_earned ? QStringLiteral(", ") + m_date->text() : QStringLiteral(", locked");
    setAccessibleName(spoken);
    setAccessibleRole(this, QAccessible::StaticText);
    // The cabinet is read with Tab too, trophy by trophy; the list scrolls to the one reached.
    setFocusPolicy(Qt::TabFocus);
}

void TrophyRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor hairline = Palette::line();
    hairline.setAlphaF(0.6);
    painter.fillRect(QRect(0, height() - 1, width(), 1), hairline);
    if (hasFocus()) {
        QPainterPath ring;
        // The ring stops short of the hairline: in a row 40 high its lower edge is at 38.5, while
        // the hairline fills 39 to 40.
        ring.addRoundedRect(QRectF(rect()).adjusted(0.5, 1.5, -0.5, -1.5), 6, 6);
        FocusRing::draw(painter, ring);
    }
}

QString TrophiesView::countText(qsizetype earned, qsizetype total)
{
    return QString::number(earned) + QStringLiteral(" of ") + QString::number(total);
}

TrophiesView::TrophiesView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using namespace SessionParts;
    QVBoxLayout *stack = column(this);

    m_count = label(Fonts::ui(12, QFont::Medium), Palette::inkSoft(), nullptr);
    stack->addWidget(new BackHeader(model, std::nullopt, m_count, this));

    add(stack, new StackedHeadline({ QStringLiteral("Trophy"), QStringLiteral("cabinet.") }, 46, -10, this), 10);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(16);
    m_streak = addStat(stats, QStringLiteral("clean in a row"));
    m_best = addStat(stats, QStringLiteral("best streak"));
    m_days = addStat(stats, QStringLiteral("days running"));
    stats->addStretch(1);
    add(stack, stats, 10);

    auto *scroll = new QScrollArea(this);
    // Not a Tab stop of its own, nameless: Tab goes from trophy to trophy.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, so long details wrap; with the horizontal bar off,
    // anything wider could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(300);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    // The dates keep clear of the scroll bar.
    m_rows->setContentsMargins(0, 0, 10, 0);
    m_rows->setSpacing(0);
    // This stretch holds the rows at the top and must stay the last item: rebuildRows() spares it
    // and inserts in front of it.
    m_rows->addStretch(1);
    // The scroll area takes ownership of the list, whose layout has to be set before this call.
    scroll->setWidget(m_list);
    add(stack, scroll, 10);

    // "days running" follows the clock across midnight; the rows follow the record.
    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model, &AppModel::nowChanged);
    shown->follow(&m_model.progress(), &ProgressStore::fileChanged);
    refresh();
}

QLabel *TrophiesView::addStat(QLayout *row, const QString &caption)
{
    auto *stat = new QVBoxLayout;
    stat->setContentsMargins(0, 0, 0, 0);
    stat->setSpacing(0);
    QLabel *value = SessionParts::label(Fonts::headline(30), Palette::ink(), this);
    stat->addWidget(value);
    QLabel *name = SessionParts::label(Fonts::ui(11), Palette::inkSoft(), this);
    name->setText(caption);
    stat->addWidget(name);
    // The cast is unchecked, so the row passed in must be a box layout.
    static_cast<QBoxLayout *>(row)->addLayout(stat);
    return value;
}

void TrophiesView::refresh()
{
    using SessionParts::setText;
    const ProgressStore &progress = m_model.progress();
    const ProgressFile &file = progress.file();
    setText(m_count, countText(file.unlocked.size(), Achievement::all().size()));
    setText(m_streak, QString::number(file.streak));
    setText(m_best, QString::number(file.bestStreak));
    // Depends on today's date as well as the record, so it can change while the file does not, and
    // stays outside the comparison below.
    setText(m_days, QString::number(progress.dayStreak(DayKey::of(m_model.now()))));
    // Nothing is remembered at first, and an empty optional differs from any file, so the first
    // call builds the rows even for a blank record.
    if (m_shownFile != file) {
        m_shownFile = file;
        rebuildRows();
    }
}

void TrophiesView::rebuildRows()
{
    // Everything but the closing stretch goes; the catalogue order is the cabinet's order.
    while (m_rows->count() > 1) {
        // takeAt() hands the item to the caller, and deleting an item leaves its widget alive, so
        // both are deleted, the widget first while the item can still name it.
        QLayoutItem *item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const Achievement &achievement : Achievement::all())
        m_rows->insertWidget(at++, new TrophyRow(achievement, m_model.progress().unlockFor(achievement.id), m_list));
}

QStringList TrophiesView::statValues() const
{
    return { m_streak->text(), m_best->text(), m_days->text() };
}

// The pointers last only until the next rebuild, which deletes the rows.
QList<TrophyRow *> TrophiesView::rows() const
{
    QList<TrophyRow *> rows;
    for (int i = 0; i < m_rows->count(); ++i) {
        // The closing stretch has no widget, so the cast yields null and it is left out: four
        // items give three rows.
        if (auto *row = qobject_cast<TrophyRow *>(m_rows->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}
