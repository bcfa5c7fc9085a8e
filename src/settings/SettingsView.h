#pragma once

#include "settings/SettingsPane.h"

#include <QList>
#include <QWidget>

class AppModel;
class QLabel;
class QListWidget;
class QStackedWidget;

// The settings window's content: a sidebar of the thirteen panes and a detail area showing the
// chosen one. The choice lives in the model (AppModel::settingsPane), both ways: a click in the
// sidebar sets it, and setting it from anywhere moves the sidebar and the detail. No pane
// chosen shows General with no row highlighted. The panes' own forms come later; each page
// holds its heading only.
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

    // The pane the detail shows now.
    Pane shownPane() const;
    // The heading of the detail (the shown pane's title).
    QString shownTitle() const;
    QListWidget *sidebar() const { return m_sidebar; }
    // The page that holds a pane's form.
    QWidget *page(Pane pane) const;

private:
    void follow();
    void sidebarChanged();

    AppModel &m_model;
    QListWidget *m_sidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    QList<QLabel *> m_headings;
    bool m_following = false;
};
