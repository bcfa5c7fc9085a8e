#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// A feature switch: a check box with a short title and, under it, a one-sentence description
// in the caption style, lined up with the title's text.
class DescribedSwitch : public QWidget
{
    Q_OBJECT

public:
    DescribedSwitch(const QString &title, const QString &description, QWidget *parent = nullptr);

    QCheckBox *box() const { return m_box; }
    QLabel *description() const { return m_description; }

private:
    QCheckBox *m_box = nullptr;
    QLabel *m_description = nullptr;
};
