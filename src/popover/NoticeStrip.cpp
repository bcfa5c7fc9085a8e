/*
 * A fixed-height row holds an icon, a label and a link over a painted background. The full text is
 * kept apart from what the label shows: setText stores it, and elide cuts it to the label's
 * present width, again after each resize or link change. Clicks on the link are passed on as the
 * strip's own signal, so an owner need not know the button.
 */
#include "popover/NoticeStrip.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

NoticeStrip::NoticeStrip(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    row->addWidget(m_icon);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Fonts::ui(11.5));
    // The ignored width keeps a long text from widening the strip: the label takes the space the
    // row leaves it, and elide fits the text to that.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette soft = m_label->palette();
    soft.setColor(QPalette::WindowText, Palette::inkSoft());
    m_label->setPalette(soft);
    row->addWidget(m_label, 1);
    row->addSpacing(4);
    m_link = new LinkButton(QString(), 11.5, this);
    m_link->hide();
    connect(m_link, &LinkButton::clicked, this, &NoticeStrip::linkClicked);
    row->addWidget(m_link);
}

void NoticeStrip::setSymbol(const QString &name)
{
    // The picture is drawn for the pixel ratio at the time of the call; setting the same name
    // again keeps it.
    if (name == m_symbol)
        return;
    m_symbol = name;
    const QPixmap picture = Symbol::pixmap(name, 11, Palette::inkSoft(), devicePixelRatioF());
    m_icon->setPixmap(picture);
    m_icon->setFixedSize(Symbol::size(11).toSize());
}

QString NoticeStrip::text() const
{
    return m_text;
}

void NoticeStrip::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The accessible name carries the whole text, because the label itself may hold only a
    // shortened one.
    m_label->setAccessibleName(text);
    elide();
}

void NoticeStrip::setLinkTitle(const QString &title)
{
    if (title != m_link->text()) {
        m_link->setText(title);
        m_link->updateGeometry();
    }
    m_link->setVisible(!title.isEmpty());
    elide();
}

QString NoticeStrip::linkTitle() const
{
    // A hidden link reports no title. Asking relative to the strip keeps the answer right while
    // the strip itself is not shown.
    return m_link->isVisibleTo(this) ? m_link->text() : QString();
}

QSize NoticeStrip::sizeHint() const
{
    return QSize(300, 30);
}

QSize NoticeStrip::minimumSizeHint() const
{
    return QSize(100, 30);
}

void NoticeStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Palette::paperDeep());
}

void NoticeStrip::resizeEvent(QResizeEvent *event)
{
    // The layout has already placed the label for the new size when this handler runs, so elide
    // measures the new width.
    QWidget::resizeEvent(event);
    elide();
}

void NoticeStrip::elide()
{
    // Without any width there is nothing to fit to, so the full text is set. Shortening always
    // starts from m_text, not from the label's text, so a strip that grows again gets its cut
    // words back.
    const int room = std::max(0, m_label->width());
    const QString shown = room > 0 ? QFontMetrics(m_label->font()).elidedText(m_text, Qt::ElideRight, room) : m_text;
    if (m_label->text() != shown)
        m_label->setText(shown);
}
