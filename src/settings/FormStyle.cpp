/*
 * Sets the colours, fonts and frames that settings forms are built from. The functions that
 * recolour a widget copy its palette, change some roles and set it back, so they work from the
 * colours the widget has at the time of the call. The label makers show plain text, and
 * groupedSection() combines sectionHeader() and sectionFrame() into one widget.
 */
#include "settings/FormStyle.h"

#include "companion/views/Fonts.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace FormStyle {

void makeSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    // Each colour group is blended from its own colours, so disabled text keeps its own shade. A
    // second call blends again: black on white goes from 0 to 127, then to 191.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const QColor text = palette.color(group, QPalette::WindowText);
        const QColor ground = palette.color(group, QPalette::Window);
        const QColor quiet(
            (text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2, (text.blue() + ground.blue()) / 2);
        palette.setColor(group, QPalette::WindowText, quiet);
        palette.setColor(group, QPalette::Text, quiet);
    }
    widget->setPalette(palette);
}

double luminance(const QColor &colour)
{
    // Undoes the gamma curve of one channel, given as 0 to 1, since the weights below apply to
    // linear light. They add up to 1, so black gives 0 and white 1.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter. White and
    // black give 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget->setPalette(palette);
}

void makeDestructive(QWidget *button)
{
    QPalette palette = button->palette();
    // Disabled is left out, so a disabled button keeps its usual dimmed title.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::ButtonText, QColor(0xd7, 0x26, 0x1e));
    button->setPalette(palette);
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Fonts::ui(10.5));
    makeSecondary(label);
    return label;
}

QLabel *sectionHeader(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::ui(12, QFont::DemiBold));
    return label;
}

QWidget *sectionFrame(QWidget *parent, QVBoxLayout **rows)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("formSection"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);
    *rows = new QVBoxLayout(frame);
    (*rows)->setContentsMargins(12, 10, 12, 10);
    (*rows)->setSpacing(8);
    return frame;
}

QVBoxLayout *groupedSection(QVBoxLayout *column, const QString &title, QWidget *parent, QWidget **box)
{
    auto *section = new QWidget(parent);
    auto *outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    if (!title.isEmpty())
        outer->addWidget(sectionHeader(title, section));
    QVBoxLayout *rows = nullptr;
    outer->addWidget(sectionFrame(section, &rows));
    // The section goes to the column's very end, whereas FormGroup::section() inserts above a
    // closing stretch.
    column->addWidget(section);
    if (box)
        *box = section;
    return rows;
}

} // namespace FormStyle
