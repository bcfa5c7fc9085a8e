#pragma once

#include "companion/Mood.h"
#include "companion/views/PanelChrome.h"

#include <QSize>

class Eyes;
class QHBoxLayout;
class QVBoxLayout;
class Wordmark;

// The frame of the intervention and break cards: a card 300 wide with 18 of margin inside, a
// header row (the eyes at the left in a frame of the card's size, the wordmark 16 high at the
// right), then the card's rows one under the other with no spacing: each row brings its own gap
// above it (addRow's `above`). The eyes never blink on a card.
class CardFrame : public PanelChrome
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 300;
    static constexpr int margin = 18;

    CardFrame(const QColor &fill, Mood mood, QSize eyesFrame, QWidget *parent = nullptr);

    Eyes *eyes() const { return m_eyes; }
    Wordmark *wordmark() const { return m_wordmark; }
    QHBoxLayout *header() const { return m_header; }
    // Adds a row under the ones before it, `above` points below them; `alignment` as in
    // QBoxLayout (leading by default).
    void addRow(QWidget *row, int above, Qt::Alignment alignment = Qt::AlignLeft);
    QVBoxLayout *rows() const { return m_rows; }

private:
    Eyes *m_eyes = nullptr;
    Wordmark *m_wordmark = nullptr;
    QHBoxLayout *m_header = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
