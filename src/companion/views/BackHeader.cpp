/*
 * Draws the round back button and lays out the header row around it. A click on the button sets
 * the model's route and does nothing else, so the row itself switches no page. The row is filled
 * from left to right in the order of the calls; the title and the trailing widget are left out
 * when not given.
 */
#include "companion/views/BackHeader.h"

#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "companion/views/Wordmark.h"
#include "engine/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

BackButton::BackButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAccessibleName(QStringLiteral("Back"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // In the Tab chain, so the keyboard alone can leave a page.
    setFocusPolicy(Qt::TabFocus);
}

void BackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    // Half a pixel in on each side, so the rim, 1 wide and centred on the ellipse's edge, is not
    // cut off: the disc is 25 across and its rim ends at 26.
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::line(), 1));
    painter.setBrush(Palette::card());
    painter.drawEllipse(disc);
    Symbol::draw(painter, QStringLiteral("chevron.left"), QRectF(rect()).center(), 11, Palette::ink());
    if (hasFocus()) {
        // The ring's path runs inside the disc, 21 across, because the disc already fills the
        // widget and nothing can be painted beyond it.
        QPainterPath ring;
        ring.addEllipse(disc.adjusted(2, 2, -2, -2));
        FocusRing::draw(painter, ring);
    }
}

BackHeader::BackHeader(AppModel &model, const std::optional<QString> &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_back = new BackButton(this);
    // The model is held by reference and must outlive the header; the connection itself ends with
    // the header.
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_model.setRoute(Route::main); });
    row->addWidget(m_back, 0, Qt::AlignVCenter);

    m_wordmark = new Wordmark(20, Palette::ink(), this);
    row->addWidget(m_wordmark, 0, Qt::AlignVCenter);

    if (title) {
        // The keyboard comes into a page on "Back": a screen reader says which page with it.
        m_back->setAccessibleDescription(*title);
        m_title = new QLabel(this);
        // The page's own words, never read as markup.
        m_title->setTextFormat(Qt::PlainText);
        m_title->setText(*title);
        m_title->setFont(Fonts::ui(15, QFont::Bold));
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, Palette::ink());
        m_title->setPalette(palette);
        row->addWidget(m_title, 0, Qt::AlignVCenter);
    }

    row->addSpacing(4);
    // Takes the spare width, which keeps the row's start at the left and the trailing widget at
    // the right end.
    row->addStretch(1);

    if (trailing) {
        m_trailing = trailing;
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}
