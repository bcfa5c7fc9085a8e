#pragma once

#include <QString>
#include <QWidget>

class LinkButton;
class QLabel;

// The 30-high strips of the start screen (the workday line, the permission notice): a symbol,
// one line of soft text, and at most one link at the right end, on a recessed rounded ground.
class NoticeStrip : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeStrip(QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &name);
    QString text() const;
    // Shown as plain text, elided to the room left.
    void setText(const QString &text);
    LinkButton *link() const { return m_link; }
    // An empty title hides the link.
    void setLinkTitle(const QString &title);
    // The link's title when shown, else empty.
    QString linkTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void linkClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_symbol;
    QString m_text;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    LinkButton *m_link = nullptr;
};
