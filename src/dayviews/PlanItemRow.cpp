/*
 * Builds one row of the plan list around its own copy of a PlanItem and keeps it up to date.
 * Clicks on the toggle and on delete go to the plan store by the item's id and leave that copy
 * alone; the row takes on a new state only when setItem() brings a different item. refresh() then
 * redraws what depends on the item, while refreshTrailing() decides on the two buttons at the end,
 * which also depend on hovering and, for Start, on the model's phase.
 */
#include "dayviews/PlanItemRow.h"

#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "dayviews/PlanText.h"
#include "engine/AppModel.h"
#include "storage/PlanStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PlanItemRow::PlanItemRow(AppModel &model, const PlanItem &item, QWidget *parent)
    : ItemRow(height, parent)
    , m_model(model)
    , m_item(item)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);

    m_toggle = new DoneToggle(this);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { m_model.plan().toggle(m_item.id); });

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    m_text = new ClampedLabel(1, Fonts::ui(13), Palette::ink(), this);
    lines->addWidget(m_text);
    m_detail = SessionParts::label(Fonts::ui(10.5), Palette::inkFaint(), this);
    // With its width hint ignored, a long detail line can't widen the row or its minimum width.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(m_detail);
    row->addLayout(lines, 1);

    m_start = new LinkButton(QStringLiteral("Start"), 11.5, this);
    row->addWidget(m_start, 0, Qt::AlignVCenter);
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        // Copied first: the start may redraw the page and take this row with it.
        const PlanItem item = m_item;
        AppModel &model = m_model;
        model.usePlanItem(item);
        model.startFromDraft();
    });

    m_delete = new RowIconButton(QStringLiteral("trash"), QStringLiteral("Delete"), false, this);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_model.plan().deleteItem(m_item.id); });

    refresh();
    refreshTrailing();
}

void PlanItemRow::setItem(const PlanItem &item)
{
    // An equal item ends here, so a change of phase alone needs a separate call to
    // refreshTrailing().
    if (item == m_item)
        return;
    m_item = item;
    refresh();
    refreshTrailing();
}

void PlanItemRow::refresh()
{
    m_toggle->setDone(m_item.done);
    m_toggle->setSubject(m_item.text);
    m_delete->setSubject(m_item.text);
    QFont font = Fonts::ui(13);
    font.setStrikeOut(m_item.done);
    // The font, like the palette below, is set only when it differs, which spares the label
    // needless layout and painting.
    if (m_text->font() != font)
        m_text->setFont(font);
    m_text->setColor(m_item.done ? Palette::inkFaint() : Palette::ink());
    m_text->setFullText(m_item.text);

    SessionParts::setText(m_detail, PlanText::detail(m_item));
    const QColor detailColour = PlanText::overBudget(m_item) ? Palette::alarm() : Palette::inkFaint();
    if (m_detail->palette().color(QPalette::WindowText) != detailColour) {
        QPalette palette = m_detail->palette();
        palette.setColor(QPalette::WindowText, detailColour);
        m_detail->setPalette(palette);
    }
}

void PlanItemRow::refreshTrailing()
{
    // Delete needs only the pointer, so a done item under it shows delete without Start.
    m_start->setVisible(hovering() && !m_item.done && m_model.phase() != Phase::focus);
    m_delete->setVisible(hovering());
}
