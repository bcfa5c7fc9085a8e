#include "settings/OnboardingStep.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "panels/CardAccessibility.h"

#include <QLabel>
#include <QPainter>

QString OnboardingStep::reading() const
{
    // A card's words are read by the same rule: labels and the elements read as one, in order.
    return CardAccessibility::textOf(this);
}

QLabel *OnboardingStep::title(const QString &text, qreal points, QWidget *parent)
{
    QLabel *label = OnboardingStep::text(text, points, QFont::Bold, Palette::ink(), parent);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    label->setFont(font);
    return label;
}

QLabel *OnboardingStep::text(
    const QString &text, qreal points, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(Fonts::ui(points, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // A new policy drops the height-for-width that word wrap asked for; without it the label
    // takes the height of its hint's narrow guess (two lines for one) and the gaps grow.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

OnboardingBox::OnboardingBox(qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{ }

void OnboardingBox::setLook(const QColor &fill, const QColor &stroke, qreal strokeWidth)
{
    if (fill == m_fill && stroke == m_stroke && strokeWidth == m_strokeWidth)
        return;
    m_fill = fill;
    m_stroke = stroke;
    m_strokeWidth = strokeWidth;
    update();
}

void OnboardingBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    painter.fillPath(continuousRoundedRect(outer, m_radius), m_fill);
    if (m_strokeWidth > 0) {
        // Inside the edge: the outline's outer side meets the fill's.
        const qreal half = m_strokeWidth / 2;
        painter.setPen(QPen(m_stroke, m_strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(outer.adjusted(half, half, -half, -half), m_radius - half));
    }
}

OnboardingSymbol::OnboardingSymbol(const QString &name, qreal points, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_points(points)
    , m_colour(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingSymbol::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

QSize OnboardingSymbol::sizeHint() const
{
    return Symbol::size(m_points).toSize();
}

void OnboardingSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbol::draw(painter, m_name, QRectF(rect()).center(), m_points, m_colour);
}
