#pragma once

#include <QWidget>

class AppModel;
class Eyes;
class GuestView;
class QLabel;

// The easter-egg bubble: the egg's one-liner in the handwriting, beside the guest who speaks it
// or, when none does, the companion's suspicious eyes. A paper capsule at least 44 high; the line
// takes at most two lines of 260 and is cut after the second.
class EggBubble : public QWidget
{
    Q_OBJECT

public:
    static constexpr int lineWidth = 260;
    static constexpr int maximumLines = 2;
    static constexpr int minimumTall = 44;

    explicit EggBubble(AppModel &model, QWidget *parent = nullptr);

    // The text as drawn: wrapped to `width` and cut, with an ellipsis, after `lines` lines.
    static QString fitted(const QString &line, const QFont &font, int width, int lines);

    QString text() const;
    // What a screen reader says for the whole bubble: the egg's line in full.
    QString accessibleLine() const;
    Eyes *eyes() const { return m_eyes; }
    GuestView *guestArt() const { return m_guest; }

private:
    void refresh();

    AppModel &m_model;
    Eyes *m_eyes = nullptr;
    GuestView *m_guest = nullptr;
    QLabel *m_label = nullptr;
};
