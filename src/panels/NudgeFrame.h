#pragma once

#include "companion/Guest.h"
#include "companion/Mood.h"
#include "companion/views/PanelChrome.h"

#include <QLabel>

#include <optional>

class Eyes;
class QVBoxLayout;
class Wordmark;

// A headline that keeps to at most `lines` lines at its width: too long, it shrinks step by step
// down to `smallest` times its size, and only then is it cut. Plain text, shown as given.
class ShrinkingHeadline : public QLabel
{
    Q_OBJECT

public:
    ShrinkingHeadline(const QFont &font, int lines, qreal smallest, QWidget *parent = nullptr);

    void setHeadline(const QString &text);
    // The point size drawn at the current width.
    qreal drawnPointSize() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont fittedFont(int width) const;
    void refit();

    QFont m_font;
    int m_lines;
    qreal m_smallest;
};

// The frame every nudge card draws itself in: the eyes (or a guest's drawing) and the wordmark,
// a large headline of at most two lines, the body text wrapped in full, then the card's own
// controls in content(). 300 wide with 18 of margin; the height follows the content.
class NudgeFrame : public PanelChrome
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 300;

    NudgeFrame(Mood mood, const QString &headline, const QString &bodyText, const QColor &fill,
        std::optional<Guest> guest = std::nullopt, QWidget *parent = nullptr);

    void setMood(Mood mood);
    void setHeadline(const QString &headline);
    void setBodyText(const QString &bodyText);

    Eyes *eyes() const { return m_eyes; } // null with a guest
    QWidget *guestArt() const { return m_guestArt; } // null without a guest
    ShrinkingHeadline *headline() const { return m_headline; }
    QLabel *body() const { return m_body; }
    // Where the card puts its controls, right under the body text; the card pads them itself.
    QVBoxLayout *content() const { return m_content; }

    // The card's size: 300 wide and as tall as its wrapped text and controls need there.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Eyes *m_eyes = nullptr;
    QWidget *m_guestArt = nullptr;
    ShrinkingHeadline *m_headline = nullptr;
    QLabel *m_body = nullptr;
    QVBoxLayout *m_content = nullptr;
};
