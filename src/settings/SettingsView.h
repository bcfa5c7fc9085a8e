#pragma once

#include "settings/SettingsPane.h"

#include <QItemSelection>
#include <QList>
#include <QWidget>

#include <optional>

class AppModel;
class QLabel;
class QListWidget;
class QScrollArea;
class QStackedWidget;

// The settings window's content: a sidebar of the thirteen panes and a detail area showing the
// chosen one. The choice lives in the model (AppModel::settingsPane), both ways: a click in the
// sidebar sets it, and setting it from anywhere moves the sidebar and the detail. No pane
// chosen shows General with no row highlighted. Only the shown pane has its form: each showing
// builds it afresh (PaneForms::make), so what a form held for the moment (an error under a
// switch, half-typed text) is gone when the user comes back; the settings are stored already.
// Wherever the keyboard comes into a form from (Tab from the sidebar, a screen reader), the form
// scrolls to show the control that has it.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    using Pane = SettingsPane;

    static constexpr int minimumWidth = 740;
    static constexpr int minimumHeight = 540;
    static constexpr int sidebarMinimum = 170;
    static constexpr int sidebarIdeal = 180;
    static constexpr int sidebarMaximum = 220;

    explicit SettingsView(AppModel &model, QWidget *parent = nullptr);
    ~SettingsView() override;

    // The pane the detail shows now.
    Pane shownPane() const;
    // The heading of the detail (the shown pane's title).
    QString shownTitle() const;
    QListWidget *sidebar() const { return m_sidebar; }
    // The page that holds a pane's form.
    QWidget *page(Pane pane) const;
    // The shown pane's form; null for a pane without one.
    QWidget *form() const { return m_form; }

private:
    void follow();
    void sidebarChanged(const QItemSelection &chosen);
    // Selects the row alone and makes it current, without acting on it.
    void selectRow(int row);
    void showPane(Pane pane);
    // Scrolls the shown form so that the control with the keyboard is on screen.
    void showKeyboard(QWidget *focused);

    AppModel &m_model;
    QListWidget *m_sidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    QList<QLabel *> m_headings;
    QList<QScrollArea *> m_scrolls;
    QWidget *m_form = nullptr;
    std::optional<Pane> m_formPane;
    bool m_following = false;
    QMetaObject::Connection m_keyboardWatch;
};
