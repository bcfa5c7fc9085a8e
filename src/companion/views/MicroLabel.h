#pragma once

#include <QLabel>

// A small upper-case caption with wide letter spacing, e.g. "PLAN" over a list.
class MicroLabel : public QLabel
{
    Q_OBJECT

public:
    MicroLabel(const QString &text, const QColor &color, QWidget *parent = nullptr);

    // Shows `text` in upper case (text() then answers the upper-case form).
    void setCaption(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The locale-independent upper case the label shows.
    static QString shown(const QString &text);

private:
    QColor m_color;
};
