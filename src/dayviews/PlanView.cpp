/*
 * Lays out the plan page and keeps it in step with the model. Clicks and the entry field call the
 * plan store or change the draft's estimate and kind; the list itself is not edited here but read
 * again from the store in refresh(), which the followed signals are tied to. refresh() sets the
 * texts, hands today's items to refreshRows(), which reuses rows by item id, and lets
 * refreshChips() mark the choices. The constructor must have built the labels, holders and chips
 * before its closing refresh() call, since that uses them.
 */
#include "dayviews/PlanView.h"

#include "companion/views/BackHeader.h"
#include "companion/views/ChoiceChip.h"
#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/WhileShown.h"
#include "dayviews/PlanItemRow.h"
#include "dayviews/PlanText.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "panels/PaperField.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A chip at its natural width with 10 points at either side, never squeezed.
ChoiceChip *chip(const QString &title, QWidget *parent)
{
    auto *chip = new ChoiceChip(title, 11.5, 26, parent);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The hint is read once, here: a chip whose title changed later would keep this width.
    chip->setFixedWidth(chip->sizeHint().width() + 8);
    return chip;
}

QWidget *chipRow(const QList<ChoiceChip *> &chips, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (ChoiceChip *chip : chips) {
        // The chips were made with another parent; the holder takes them over, so hiding the
        // holder hides its chips too.
        chip->setParent(holder);
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return holder;
}

} // namespace

const QList<int> &PlanView::estimates()
{
    static const QList<int> minutes { 25, 45, 60, 90 };
    return minutes;
}

PlanView::PlanView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using namespace SessionParts;
    QVBoxLayout *stack = column(this);

    m_date = label(Fonts::ui(12, QFont::Medium), Palette::inkSoft(), this);
    SessionParts::add(stack, new BackHeader(model, QStringLiteral("Plan"), m_date, this), 0);

    QFont headlineFont = Fonts::ui(26, QFont::Bold);
    headlineFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    m_headline = label(headlineFont, Palette::ink(), this);
    m_headline->setWordWrap(true);
    SessionParts::add(stack, m_headline, 12);

    m_carry = new LinkButton(QString(), 12, this);
    m_carry->setSymbol(QStringLiteral("arrow.uturn.forward"));
    // The connection ends with the store, its context object, or with the link, which is a child
    // of this page, so the captured `this` isn't used after either is gone.
    connect(m_carry, &QAbstractButton::clicked, &m_model.plan(), [this] { m_model.plan().bringForward(); });
    m_carryHolder = optional(stack, m_carry, 6);
    stack->setAlignment(m_carryHolder, Qt::AlignLeft);

    m_rowsBox = new QWidget(this);
    m_rowsColumn = new QVBoxLayout(m_rowsBox);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    m_rowsHolder = optional(stack, m_rowsBox, 10);

    auto *entry = new QVBoxLayout;
    entry->setSpacing(8);
    m_field = new PaperField(QStringLiteral("Add a thing\u2026"), 36, 13, this);
    entry->addWidget(m_field);
    connect(m_field, &PaperField::submitted, this, &PlanView::add);
    for (int minutes : estimates()) {
        ChoiceChip *c = chip(QString::number(minutes) + QLatin1Char('m'), this);
        // Read out in words, as the start screen's length chips are.
        c->setAccessibleName(Fmt::minutes(minutes));
        // `minutes` is captured by value, so each chip keeps its own number after the loop.
        connect(c, &QAbstractButton::clicked, this, [this, minutes] { chooseEstimate(minutes); });
        // Appended in the order of estimates(): refreshChips() pairs the two lists by index.
        m_estimateChips << c;
    }
    entry->addWidget(chipRow(m_estimateChips, this));
    for (TaskKind kind : { TaskKind::deep, TaskKind::shallow }) {
        ChoiceChip *c = chip(kind == TaskKind::deep ? QStringLiteral("Deep") : QStringLiteral("Shallow"), this);
        connect(c, &QAbstractButton::clicked, this, [this, kind] { chooseKind(kind); });
        // Deep comes first and shallow second; refreshChips() relies on these positions.
        m_kindChips << c;
    }
    m_kindRow = chipRow(m_kindChips, this);
    entry->addWidget(m_kindRow);
    SessionParts::add(stack, entry, 12);

    m_summary = label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_summary->setAlignment(Qt::AlignHCenter);
    m_summaryHolder = optional(stack, m_summary, 14);

    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model.plan(), &PlanStore::fileChanged);
    // The date and today's list follow the clock past midnight.
    shown->follow(&m_model, &AppModel::nowChanged);
    shown->follow(&m_model, &AppModel::phaseChanged);
    shown->follow(&m_model.settings(), &SettingsStore::storedTaskKindsChanged);
    refresh();
}

void PlanView::add()
{
    // The store trims and ignores blanks; the field empties either way. A kind chosen while
    // task kinds were on is not used once they are off.
    const std::optional<TaskKind> kind = m_model.settings().taskKinds() ? m_kind : std::nullopt;
    // The estimate and the kind stay as chosen for the next item; only the text is cleared.
    m_model.plan().add(m_field->text(), m_estimate, kind);
    m_field->clear();
}

void PlanView::chooseEstimate(int minutes)
{
    m_estimate = minutes;
    refreshChips();
}

void PlanView::chooseKind(TaskKind kind)
{
    // A second click on the chosen kind takes it back, so an item can go without one: deep, then
    // deep again, leaves no kind.
    m_kind = m_kind == kind ? std::nullopt : std::optional<TaskKind>(kind);
    refreshChips();
}

void PlanView::refreshChips()
{
    for (qsizetype i = 0; i < m_estimateChips.size(); ++i)
        m_estimateChips.at(i)->setChosen(estimates().at(i) == m_estimate);
    m_kindChips.at(0)->setChosen(m_kind == TaskKind::deep);
    m_kindChips.at(1)->setChosen(m_kind == TaskKind::shallow);
    SessionParts::setShown(m_kindRow, m_model.settings().taskKinds());
}

void PlanView::refreshRows(const QList<PlanItem> &items)
{
    QHash<QUuid, PlanItemRow *> old;
    for (PlanItemRow *row : std::as_const(m_rows))
        old.insert(row->item().id, row);
    QList<PlanItemRow *> rows;
    for (const PlanItem &item : items) {
        // take() also removes the entry, so what remains in `old` after the loop are the rows
        // whose items are gone. With rows A, B, C and items C, A, D, the rows of C and A are
        // reused, D gets a new one and B remains.
        PlanItemRow *row = old.take(item.id);
        if (row)
            row->setItem(item);
        else
            row = new PlanItemRow(m_model, item, m_rowsBox);
        // Needed even for an unchanged item, where setItem() returns early: the phase may have
        // changed.
        row->refreshTrailing();
        rows << row;
    }
    for (PlanItemRow *row : std::as_const(old)) {
        m_rowsColumn->removeWidget(row);
        row->hide();
        // Its own button may be what brought this about.
        row->deleteLater();
    }
    // The lists compare by pointer and order, so the layout is left alone when only the contents
    // of rows changed. Otherwise the rows are taken out and added again in order, since
    // addWidget() appends at the end; taking out a row that was never in the layout does nothing.
    if (rows != m_rows) {
        for (PlanItemRow *row : std::as_const(rows))
            m_rowsColumn->removeWidget(row);
        for (PlanItemRow *row : std::as_const(rows)) {
            m_rowsColumn->addWidget(row);
            row->show();
        }
        m_rows = rows;
    }
    SessionParts::setShown(m_rowsHolder, !rows.isEmpty());
}

void PlanView::refresh()
{
    using namespace SessionParts;
    const PlanStore &plan = m_model.plan();
    const QList<PlanItem> today = plan.today();
    setText(m_date, Fmt::day(m_model.clock().now()));
    setText(m_headline, PlanText::headline(!today.isEmpty()));

    const QList<PlanItem> carry = plan.carryOver();
    setShown(m_carryHolder, !carry.isEmpty());
    if (!carry.isEmpty() && m_carry->text() != PlanText::bringForward(carry.size()))
        m_carry->setText(PlanText::bringForward(carry.size()));

    refreshRows(today);
    refreshChips();

    setShown(m_summaryHolder, !today.isEmpty());
    setText(m_summary, today.isEmpty() ? QString() : PlanText::summary(today));
}
