/*
 * A heading with an edit link, a list of painted rows and a line counting further items make up
 * the picker. setItems is the one way in for content, from the constructor and from later updates:
 * it refreshes the count, then replaces all rows if the items differ. A row keeps a copy of its
 * item and paints itself from it; clicking it hands the item to the model, and the edit link
 * changes the model's route. The picker itself does not alter the plan.
 */
#include "popover/PlanPicker.h"

#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "popover/StartText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

PlanRow::PlanRow(const PlanItem &item, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(item)
{
    setText(item.text);
    setAccessibleName(item.text);
    // What the row shows beside the text, in words.
    QString said = Fmt::minutes(item.estimate);
    if (item.kind)
        said += QStringLiteral(", ") + StartText::kindTitle(*item.kind);
    setAccessibleDescription(said);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PlanRow::sizeHint() const
{
    return QSize(200, 24);
}

QSize PlanRow::minimumSizeHint() const
{
    return QSize(60, 24);
}

// Paints from both ends inwards: the ring has a fixed place at the left, the estimate and kind
// take what they need at the right, and the text is shortened to whatever remains between them.
void PlanRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    QColor ring = Palette::ink();
    ring.setAlphaF(0.7);
    painter.setPen(QPen(ring, 1.3));
    painter.setBrush(Qt::NoBrush);
    // The inset of 0.65 is half the pen's width, so the stroke's outer edge stays within a 13 by
    // 13 box. In a row 24 high the middle is 12 and that box runs from 5.5 to 18.5.
    painter.drawEllipse(QRectF(0.65, middle - 6.5 + 0.65, 13 - 1.3, 13 - 1.3));

    // The right end first: the estimate, then the kind before it.
    qreal right = width();
    const QFont estimateFont = Fonts::ui(11);
    const QString estimate = StartText::estimateText(m_item.estimate);
    const qreal estimateWidth = QFontMetricsF(estimateFont).horizontalAdvance(estimate);
    painter.setPen(Palette::inkSoft());
    painter.setFont(estimateFont);
    painter.drawText(QRectF(right - estimateWidth, 0, estimateWidth, height()), Qt::AlignVCenter, estimate);
    // From here on, right is the edge still free. In a row 300 wide with an estimate 30 wide it
    // moves to 262, and a kind would be drawn ending there.
    right -= estimateWidth + 8;
    if (m_item.kind) {
        const QFont kindFont = Fonts::ui(10.5);
        const QString kind = StartText::kindTitle(*m_item.kind);
        const qreal kindWidth = QFontMetricsF(kindFont).horizontalAdvance(kind);
        painter.setFont(kindFont);
        painter.drawText(QRectF(right - kindWidth, 0, kindWidth, height()), Qt::AlignVCenter, kind);
        right -= kindWidth + 8;
    }
    const qreal left = 13 + 8;
    // The text starts at 21, after the ring and its gap, and stops 4 short of the free edge: 262 -
    // 4 - 21 leaves 237. In a very narrow row the difference could fall below zero, so it is held
    // at 0.
    const qreal room = std::max<qreal>(0, right - 4 - left);
    const QFont textFont = Fonts::ui(12.5, QFont::Medium);
    const QString shown = QFontMetricsF(textFont).elidedText(m_item.text, Qt::ElideRight, room);
    painter.setFont(textFont);
    painter.setPen(Palette::ink());
    painter.drawText(QRectF(left, 0, room, height()), Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        FocusRing::draw(painter, ring);
    }
}

PlanPicker::PlanPicker(AppModel &model, const QList<PlanItem> &items, int more, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->addWidget(new MicroLabel(QStringLiteral("Today's plan"), Palette::inkSoft(), this));
    header->addStretch(1);
    auto *edit = new LinkButton(QStringLiteral("Edit"), 11, this);
    connect(edit, &LinkButton::clicked, this, [this] { m_model.setRoute(Route::plan); });
    header->addWidget(edit);
    column->addLayout(header);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    column->addLayout(m_rowsLayout);
    m_more = new QLabel(this);
    m_more->setTextFormat(Qt::PlainText);
    m_more->setFont(Fonts::ui(11));
    QPalette faint = m_more->palette();
    faint.setColor(QPalette::WindowText, Palette::inkFaint());
    m_more->setPalette(faint);
    column->addWidget(m_more);
    // Hidden until setItems, called next, decides from the count whether it shows.
    m_more->hide();
    setItems(items, more);
}

void PlanPicker::setItems(const QList<PlanItem> &items, int more)
{
    // The count is updated before the early return, since it can change while the listed items
    // stay the same.
    m_more->setText(StartText::moreText(more));
    m_more->setVisible(more > 0);
    // Keeping equal rows spares the widgets, along with any keyboard focus on them. While there
    // are no rows the rebuild goes ahead, which costs nothing for an empty list.
    if (items == m_items && !m_rows.isEmpty())
        return;
    m_items = items;
    // A row may be the one whose click led here: it goes once its signal has returned.
    for (PlanRow *row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // The old rows leave the list at once, although the widgets live until the event loop deletes
    // them, so rows() gives only current ones.
    m_rows.clear();
    for (const PlanItem &item : items) {
        auto *row = new PlanRow(item, this);
        // The item is captured by copy, so the click does not depend on m_items, which a setItems
        // call during the click may replace.
        connect(row, &PlanRow::clicked, this, [this, item] { m_model.usePlanItem(item); });
        m_rowsLayout->addWidget(row);
        m_rows << row;
    }
}

QString PlanPicker::moreText() const
{
    // Reads the label only while it is set to show; a count of zero or less hides it.
    return m_more->isVisibleTo(this) ? m_more->text() : QString();
}
