#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QStringList>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

// Small pieces the in-session screens share.

// A one-line text that changes often (the timer). It asks for a new layout only when the number
// of characters changes: the interface face's digits are all one width, so a new second is a
// repaint of this widget alone.
class TickingText : public QWidget
{
    Q_OBJECT

public:
    TickingText(const QFont &font, const QColor &color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Screen readers hear this before the text ("Time left ").
    void setSpokenPrefix(const QString &prefix);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_prefix;
    QColor m_color;
};

// A symbol of the Symbol table at a point size, in one colour.
class SymbolIcon : public QLabel
{
    Q_OBJECT

public:
    SymbolIcon(const QString &name, qreal points, const QColor &color, QWidget *parent = nullptr);
    QString name() const { return m_name; }
    void setName(const QString &name);

private:
    QString m_name;
    qreal m_points;
    QColor m_color;
};

// A label for text from outside that keeps to at most `maxLines` lines: the last one is cut
// with "…" (at the end, or in the middle for one-line labels that ask for it). Always plain text;
// text() is what is shown, fullText() what was given; screen readers get the full text.
class ClampedLabel : public QLabel
{
    Q_OBJECT

public:
    ClampedLabel(int maxLines, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    void setColor(const QColor &color);
    void setElideMode(Qt::TextElideMode mode) { m_mode = mode; }

    // The lines of `text` at `width`, the last one cut when more would be needed.
    static QString clamp(const QString &text, const QFont &font, int width, int maxLines, Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    // The height of the clamped lines at that width, not of the whole text: a layout asks before
    // the label has its width.
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reclamp();

    QString m_full;
    int m_maxLines;
    QColor m_color;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};

// Big stacked headline lines ("FOCUS" over "TIME."), the second tucked under the first by a
// negative spacing. One element for screen readers that reads every line.
class StackedHeadline : public QWidget
{
    Q_OBJECT

public:
    StackedHeadline(const QStringList &lines, qreal size, qreal spacing, QWidget *parent = nullptr);
    // In another face (a title in the interface font).
    StackedHeadline(const QStringList &lines, const QFont &font, qreal spacing, QWidget *parent = nullptr);
    QStringList lines() const { return m_lines; }
    void setLines(const QStringList &lines);
    // How far the next item may reach up into the lines' descent: the box ends that much short
    // of it (the eyes tucked up under a headline of capitals).
    void setTuck(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
    QFont m_font;
    qreal m_spacing;
    int m_tuck = 0;
};

// A rounded box behind its children (notes, the consent row, the coaching box, the wrap-up form).
class RoundedBox : public QWidget
{
    Q_OBJECT

public:
    RoundedBox(const QColor &fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
};

// A boxed note row of the focus screen: a symbol and a sentence that wraps.
class InfoRow : public RoundedBox
{
    Q_OBJECT

public:
    explicit InfoRow(QWidget *parent = nullptr);
    void set(const QString &symbol, const QString &text);
    QString text() const;
    QString symbol() const;

private:
    SymbolIcon *m_icon;
    QLabel *m_text;
};

namespace SessionParts {

// A plain-text label in the interface face.
QLabel *label(const QFont &font, const QColor &color, QWidget *parent);
// Sets the text only when it differs, so an unchanged redraw asks nothing of the layout; a
// screen reader gets the text's spoken form (speakAs).
void setText(QLabel *label, const QString &text);
void setShown(QWidget *widget, bool shown);
// The screens' frame: one column inset 18 on every side, no spacing of its own.
QVBoxLayout *column(QWidget *screen);
// The header row: wordmark, pill, space; the caller adds its own item at the end.
QHBoxLayout *header(QWidget *screen, QWidget *pill);
// Adds `widget` with `above` points of space over it.
void add(QVBoxLayout *column, QWidget *widget, int above, Qt::Alignment alignment = {});
void add(QVBoxLayout *column, QLayout *layout, int above);
// A row that comes and goes: `widget` in a holder that carries the space above it, so hiding the
// holder takes the space away too. Show and hide the holder.
QWidget *optional(QVBoxLayout *column, QWidget *widget, int above);
// Puts the screen's Tab stops in the order its layouts show them, top to bottom and left to
// right, hidden ones included, so they fall into place when they show, the first one first after
// the screen. A stop made later (rows rebuilt, a form added) joins the end of the chain; the
// screen calls this again once it is in place.
void tabInLayoutOrder(QWidget *screen);

} // namespace SessionParts
