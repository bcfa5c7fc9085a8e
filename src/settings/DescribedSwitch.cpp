/*
 * Stacks a check box over a caption, indents the caption by the style's own indicator measures,
 * and gives the same sentence to screen readers.
 */
#include "settings/DescribedSwitch.h"

#include "settings/FormStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

DescribedSwitch::DescribedSwitch(const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
{
    m_box = new QCheckBox(title, this);
    m_description = FormStyle::caption(description, this);
    // The description starts where the title's text does, right of the indicator.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_box)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, m_box);
    m_description->setContentsMargins(indent, 0, 0, 0);
    m_description->setAccessibleName(description);
    // The caption is a separate label that the keyboard does not stop at, so the box carries the
    // sentence as its own description too.
    m_box->setAccessibleDescription(description);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(1);
    layout->addWidget(m_box);
    layout->addWidget(m_description);
}
