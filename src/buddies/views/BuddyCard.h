#pragma once

#include <QWidget>

// The frame of a member or nearby row: a card-coloured rounded rectangle (radius 9) with a
// hairline inside its edge, 48 points tall.
class BuddyCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int height = 48;

    explicit BuddyCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class QLabel;
class QFont;
class QColor;

namespace BuddyText {
// A label for text that may come from another machine: always plain text.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// Tool tips take markup whenever a text looks like it; escaped inside a rich-text frame, a
// name from another machine is always shown as the letters it is.
QString toolTip(const QString &plain);
} // namespace BuddyText
