#pragma once

#include "platform/CalendarSource.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppModel;
class SettingSwitch;
class MinuteOfDayPicker;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class WeekdayPicker;

// The texts of the workday pane that follow the model, apart from the widgets.
namespace WorkdayTexts {

QString dayOffText(bool dayOff);
QString dayOffButton(bool dayOff);
// The Focus-filter row: work hours win over quiet.
QString focusStatus(bool workHours, bool quiet);
// What Zy can read in the calendar folder: nothing chosen, a folder it cannot read, a readable
// one that is slow to answer its look, or how many calendar files it found there and read, once
// the calendar has looked.
QString calendarStatus(CalendarAuthorization status, const std::optional<CalendarFiles> &files, bool slow = false);
// The folder's line shows at most this many characters, its tip at most the other (a path is
// at most 4,096 bytes): a folder written into the settings by hand, megabytes long, must not
// make the pane as wide.
constexpr qsizetype maxShownFolder = 80;
constexpr qsizetype maxFolderTip = 4096;
// The folder as its line shows it: whole, or its start and end around "…".
QString shownFolder(const QString &folder);

// The "Still on it?" choices, in order, and the row of a stored value (-1 for none of them).
const QList<QPair<QString, int>> &checkInChoices();
int checkInRow(int minutes);

} // namespace WorkdayTexts

// The workday pane: hours, days and lunch, a day off, the workday nudges, the Focus filter and
// the calendar folder. Every control writes its setting at once.
class WorkdayPane : public QWidget
{
    Q_OBJECT

public:
    // Asks the user for a folder, starting at the given one; empty when cancelled.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;

    explicit WorkdayPane(AppModel &model, QWidget *parent = nullptr);

    // Tests put their own chooser in place of the file dialog; an empty function restores it.
    static void setFolderChooser(FolderChooser chooser);

    QWidget *hoursSection() const { return m_hours; }
    QWidget *duringSection() const { return m_during; }
    WeekdayPicker *days() const { return m_days; }
    MinuteOfDayPicker *timePicker(const QString &title) const;
    QLabel *dayOffLabel() const { return m_dayOffLabel; }
    QPushButton *dayOffButton() const { return m_dayOffButton; }
    QComboBox *checkIns() const { return m_checkIns; }
    QLabel *focusStatusLabel() const { return m_focusStatus; }
    QLabel *calendarStatusLabel() const { return m_calendarStatus; }
    QPushButton *chooseFolderButton() const { return m_chooseFolder; }
    QWidget *keywordEditor() const { return m_keywords; }
    // The switch with this title, if the pane has one.
    SettingSwitch *feature(const QString &title) const;

    // Opens the folder dialog (or the tests' chooser) and returns at once; the folder chosen is
    // stored, and read, when the dialog closes.
    void chooseCalendarFolder();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void folderChosen(const QString &folder);

    AppModel &m_model;
    QWidget *m_hours = nullptr;
    QWidget *m_during = nullptr;
    QFormLayout *m_hoursForm = nullptr;
    WeekdayPicker *m_days = nullptr;
    QList<MinuteOfDayPicker *> m_times;
    QLabel *m_dayOffLabel = nullptr;
    QPushButton *m_dayOffButton = nullptr;
    SettingSwitch *m_autoStart = nullptr;
    QComboBox *m_checkIns = nullptr;
    QWidget *m_focusRow = nullptr;
    QLabel *m_focusStatus = nullptr;
    QWidget *m_calendarDetails = nullptr;
    QLabel *m_calendarStatus = nullptr;
    QLabel *m_calendarFolder = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QWidget *m_keywords = nullptr;
};
