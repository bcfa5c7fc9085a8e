#pragma once

#include <QWidget>

// Words that are no control but that a keyboard user must be able to reach (a room's join code,
// the problem a page reports, a key the settings list): a stop of Tab that screen readers read
// as text under its name, with the dotted ring while it has the keyboard. Orca reads nothing
// but the name of text, never its description, so the name says it all. Its children draw what
// it shows; they sit inside the ring's margin.
class ReadingStop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ringMargin = 3;

    explicit ReadingStop(QWidget *parent = nullptr);

    // Only when they differ: a screen reader hears every change it is told of.
    void setWords(const QString &words);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
