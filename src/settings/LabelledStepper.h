#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// A label that carries its number ("Break length 10 min") and a pair of − and + buttons that
// step it within a range. The number shown is the value given, even one outside the range (a
// stored value stays as it is until the user steps); a step lands inside the range.
class LabelledStepper : public QWidget
{
    Q_OBJECT

public:
    // `text` holds "%1" where the number goes.
    LabelledStepper(const QString &text, int minimum, int maximum, int step, QWidget *parent = nullptr);

    int value() const { return m_value; }
    // Shows a value; announces nothing.
    void setValue(int value);
    QString text() const;

    void stepUp();
    void stepDown();

signals:
    // The user stepped to this value.
    void stepped(int value);

private:
    void refresh();

    QString m_text;
    int m_minimum;
    int m_maximum;
    int m_step;
    int m_value = 0;
    QLabel *m_label = nullptr;
    QToolButton *m_down = nullptr;
    QToolButton *m_up = nullptr;
};
