#pragma once

#include "storage/SettingsTypes.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

// The editor of one list of applications: a row per entry (its icon, its name, a remove button)
// and an "Add app…" menu offering the applications with windows open now and a chooser over the
// installed applications' desktop entries. Desktop entries are only read, never started. Like
// the other list editors it shows what setRules() gives it and announces every edit with
// rulesEdited(), one announcement per added application.
class AppListEditor : public QWidget
{
    Q_OBJECT

public:
    explicit AppListEditor(QWidget *parent = nullptr);
    // The list's title ("Relevant apps"): screen readers hear which list "Add app…" adds to.
    void setListName(const QString &name);

    void setRules(const AppRuleList &rules);
    AppRuleList rules() const { return m_rules; }

    // The "Add app…" menu, rebuilt each time it opens.
    QMenu *addMenu() const { return m_menu; }
    // Fills the menu from the open applications now (what opening it does).
    void rebuildMenu();
    // Adds the applications of chosen desktop files, in order, each unless already listed. Files
    // outside the applications folders are read first, off the main thread: the list then
    // changes once they are in, or chosenFilesWaitMs after the call without those still unread.
    void addDesktopFiles(const QStringList &paths);
    // How long the chosen files outside the applications folders have, all of them together, in ms.
    static constexpr int chosenFilesWaitMs = 1000;

    // The folders the chooser may open in, the system's first and the user's own last: it opens
    // in the first that is there and answers quickly (FileDialogs).
    static QStringList chooserFolders();
    // The application name a desktop file shows in the chooser; empty when it names none.
    static QString chooserName(const QString &path);

    // Under the list after chosen files were added: one line for each that gave no application
    // (its desktop file refused, not read in time, hidden or no application), naming the file.
    // Hidden when each gave one; the next files chosen replace it.
    QLabel *notAdded() const { return m_notAdded; }
    static QString notAddedText(const QString &fileName);

signals:
    void rulesEdited(const AppRuleList &rules);

private:
    // Adds the chosen files' applications, with the bytes of those read from elsewhere.
    void addChosen(const QStringList &paths, const QHash<QString, QByteArray> &elsewhere);
    void append(const AppRule &rule);
    void remove(const QString &appId);
    void choose();
    void redraw();
    // The icons the helper's budget put off, asked for again in a later turn.
    void paintPutOffIcons();

    AppRuleList m_rules;
    QVBoxLayout *m_rows = nullptr;
    QToolButton *m_add = nullptr;
    QMenu *m_menu = nullptr;
    QLabel *m_notAdded = nullptr;
};
