#pragma once

#include <QWidget>

class AppModel;
class BackHeader;
class JarIllustration;
class JarList;
class LinkButton;
class QLabel;
class QLineEdit;
class QScrollArea;

// The jar page: how many thoughts are still open, the jar with the newest of them, a field to
// throw another one in, every thought as a row (done ones stay until cleared), "Clear
// completed" and the capture shortcut that works from anywhere. Every change goes through the
// jar's store; the page keeps only the text being typed.
class JarView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowsShown = 6;

    explicit JarView(AppModel &model, QWidget *parent = nullptr);

    void refresh();

    QLabel *badge() const { return m_badge; }
    JarIllustration *illustration() const { return m_illustration; }
    QLineEdit *field() const { return m_field; }
    QLabel *emptyText() const { return m_empty; }
    QScrollArea *listArea() const { return m_scroll; }
    JarList *list() const { return m_list; }
    LinkButton *clearButton() const { return m_clear; }
    QLabel *shortcutHint() const { return m_hint; }

    // The words at the right of the footer for the capture shortcut, or for none.
    static QString shortcutText(const QString &display);

private:
    void submit();

    AppModel &m_model;
    QLabel *m_badge = nullptr;
    JarIllustration *m_illustration = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_emptyHolder = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_listHolder = nullptr;
    QScrollArea *m_scroll = nullptr;
    JarList *m_list = nullptr;
    LinkButton *m_clear = nullptr;
    QLabel *m_hint = nullptr;
};
