#pragma once

#include <QWidget>

class QLabel;

// The big title and its paragraph at the top of the panes that hold the companion's optional
// habits. Both texts are shown as given, plain; the paragraph wraps to the form's width.
class PaneHeader : public QWidget
{
    Q_OBJECT

public:
    PaneHeader(const QString &title, const QString &text, QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    QLabel *text() const { return m_text; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
};
