#pragma once

#include <QAbstractButton>
#include <QWidget>

// The round done toggle of the jar and plan rows: an ink ring, and when done a lime disc with
// a check mark. Screen readers hear what a click would do ("Mark done", "Mark not done") and to
// which item, so that a list of them is not one name over and over.
class DoneToggle : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int side = 17;

    explicit DoneToggle(QWidget *parent = nullptr);

    bool done() const { return m_done; }
    void setDone(bool done);
    // The item's own words.
    void setSubject(const QString &subject);

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rename();

    bool m_done = false;
    QString m_subject;
};

// A small symbol-only button of a row, in soft ink; its help text is both the tooltip and
// what screen readers call it.
class RowIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    RowIconButton(const QString &symbol, const QString &help, bool tooltip = true, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    // The item the button acts on: screen readers hear "Delete: reply to Sam", as every row has
    // its own; the tooltip stays the bare word.
    void setSubject(const QString &subject);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QString m_help;
};

// The frame the jar and plan rows share: a fixed height, a rounded highlight while the pointer
// is over the row and a faint hairline along its bottom edge. While the keyboard is on one of
// its buttons the row is lit as under the pointer, with a dotted ring, so its other buttons can
// be reached with Tab too.
class ItemRow : public QWidget
{
    Q_OBJECT

public:
    ItemRow(int height, QWidget *parent = nullptr);
    ~ItemRow() override;

    // Under the pointer, or holding the keyboard.
    bool hovering() const { return m_hovering || m_focusWithin; }
    // What pointer tracking does; also for pictures that show a row under the pointer.
    void setHovering(bool hovering);

protected:
    // The row shows or hides what only the pointer brings up.
    virtual void hoverChanged() = 0;

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hovering = false;
    bool m_focusWithin = false;
    QMetaObject::Connection m_focusFollow;
};
