#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class AppModel;
class PaneHeader;
class QLabel;
class QPushButton;
class SettingSwitch;

// The privacy pane's texts built from settings and numbers.
namespace PrivacyTexts {

// "ZU! only looks while a focus session is running, …, and everything stays on this computer."
QString lookingScope(bool workHours, bool breakCoach);
// When the application in front is read.
QString foregroundApp(bool workHours);
// "3 days of stats · 2 jar items · 1 learned rule · 4 plan items".
QString storedCounts(qsizetype days, qsizetype jarItems, qsizetype learnedRules, qsizetype planItems);

} // namespace PrivacyTexts

// The privacy pane: what the companion looks at and what it keeps, the switches for window
// titles, browser domains and the day history, how much is stored, and the data folder, the
// export of everything kept and the clearing of the activity data. It owns no store; every value
// it shows is read again whenever a store or one of its settings changes.
class PrivacyPane : public QWidget
{
    Q_OBJECT

public:
    // Asks where to save the export, proposing a file name; empty when cancelled.
    using SaveChooser = std::function<QString(QWidget *parent, const QString &proposedName)>;
    // Shows a folder in the desktop's file manager.
    using FolderOpener = std::function<void(const QString &folder)>;
    // Asks whether to clear the activity history; true for "Clear history".
    using Confirm = std::function<bool(QWidget *parent)>;

    explicit PrivacyPane(AppModel &model, QWidget *parent = nullptr);

    // The export's dialog starts in the home, where the export is proposed, when a look at it
    // (three calls, as the dialog's first ones) answered within this: a home on a network disk
    // answers each call in some tens of ms, and the dialog's own calls there cost the main
    // thread about a second at 50 ms a call. A home slower than that, or one that does not
    // answer, leaves the dialog at the root as the other file dialogs.
    static constexpr int exportAnswerMs = 300;

    // Tests and pictures put their own in place of the dialogs and the file manager; an empty
    // function restores the real one.
    static void setSaveChooser(SaveChooser chooser);
    static void setFolderOpener(FolderOpener opener);
    static void setConfirm(Confirm confirm);

    QString lookingScope() const;

    // "Export local data…": asks where (the dialog opens once its folder answered, and this
    // returns at once), then writes the stores as they are at that moment. A write that fails is
    // said in the pane, under the buttons.
    void exportData();
    // "Clear activity history": asks first, then clears.
    void askToClear();
    // Empties the day history, the learned rules and the plan and removes their files. The jar,
    // the progress record and every setting stay.
    void clearActivity();

    PaneHeader *header() const { return m_header; }
    QLabel *foregroundValue() const { return m_foreground; }
    QLabel *storedValue() const { return m_stored; }
    QLabel *exportMessage() const { return m_exportMessage; }
    SettingSwitch *windowTitleSwitch() const { return m_windowTitles; }
    SettingSwitch *browserDomainSwitch() const { return m_browserDomains; }
    SettingSwitch *keepHistorySwitch() const { return m_keepHistory; }
    QPushButton *folderButton() const { return m_folder; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *clearButton() const { return m_clear; }

private:
    void exportTo(const QString &path);
    void refreshScope();
    void refreshCounts();

    AppModel &m_model;
    PaneHeader *m_header = nullptr;
    QLabel *m_foreground = nullptr;
    QLabel *m_stored = nullptr;
    QLabel *m_exportMessage = nullptr;
    SettingSwitch *m_windowTitles = nullptr;
    SettingSwitch *m_browserDomains = nullptr;
    SettingSwitch *m_keepHistory = nullptr;
    QPushButton *m_folder = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_clear = nullptr;
};
