#pragma once

#include "companion/Guest.h"
#include "companion/views/PanelChrome.h"

class GuestView;
class QLabel;
class QVBoxLayout;
class ShrinkingHeadline;

// The layout of the cards a guest leads: its drawing at the left, the wordmark at the top right,
// a big headline of at most three lines, a lime bar, a short line, then the card's own controls
// in content(). 330 wide with 16 of margin; the height follows the text.
class GuestFrame : public PanelChrome
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 330;
    static constexpr int margin = 16;

    GuestFrame(Guest guest, const QString &headline, const QString &line, QWidget *parent = nullptr);

    void setHeadline(const QString &headline);
    void setLine(const QString &line);

    GuestView *art() const { return m_art; }
    ShrinkingHeadline *headline() const { return m_headline; }
    QLabel *line() const { return m_line; }
    // Where the card puts its controls, full inner width, under the picture and the text.
    QVBoxLayout *content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    GuestView *m_art = nullptr;
    ShrinkingHeadline *m_headline = nullptr;
    QLabel *m_line = nullptr;
    QVBoxLayout *m_content = nullptr;
};
