/*
 * Builds the settings page for work hours, Do Not Disturb and the calendar, and keeps it in step
 * with the stored settings. An edit in a control is written to the store at once, and the store's
 * change signals bring it back to the control, so a change made elsewhere shows too. Whatever
 * depends on several values, such as visible rows, enabled sections and status texts, is worked
 * out in one refresh that runs on store, model and calendar signals and each time the page is
 * shown. Choosing a calendar folder stores the path and then asks the calendar to read it. The
 * wording comes from plain functions that touch no widget.
 */
#include "settings/WorkdayPane.h"

#include "companion/views/FileDialogs.h"
#include "engine/AppModel.h"
#include "sensing/CalendarWatcher.h"
#include "settings/ComboChoice.h"
#include "settings/FormStyle.h"
#include "settings/KeywordListEditor.h"
#include "settings/MinuteOfDayPicker.h"
#include "settings/PaneHeader.h"
#include "settings/SettingSwitch.h"
#include "settings/StoreBinding.h"
#include "settings/WeekdayPicker.h"
#include "storage/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

namespace WorkdayTexts {

// The pane calls this from two places, the full refresh and the clock tick, so the wording is kept
// here once for both.
QString dayOffText(bool dayOff)
{
    return dayOff ? QStringLiteral("Today is a day off.")
                  : QStringLiteral("Today counts as a work day if it's in your hours.");
}

// Names what a click will do, so it is the opposite of the present state: on a day off it offers
// the way back.
QString dayOffButton(bool dayOff)
{
    return dayOff ? QStringLiteral("Back on today") : QStringLiteral("Take today off");
}

// Work hours win when both flags are set: (true, true) gives the work hours line, and quiet is
// reported only without them.
QString focusStatus(bool workHours, bool quiet)
{
    if (workHours)
        return QStringLiteral("Focus filter says: work hours.");
    if (quiet)
        return QStringLiteral("Focus filter says: quiet.");
    return QStringLiteral("No ZU! Focus filter active right now.");
}

// The files and slow arguments count only under full access; in every other state the text depends
// on the status alone. Within full access the order of the checks is the rule: slowness hides any
// count, and a missing count is handled before the count is read.
QString calendarStatus(CalendarAuthorization status, const std::optional<CalendarFiles> &files, bool slow)
{
    // There is no default branch, so a compiler that checks enum switches can point out a status
    // added later. Until it gets a case, such a value would fall through to the "Not asked yet"
    // text at the end.
    switch (status) {
    case CalendarAuthorization::fullAccess:
        // A folder on a slow disk is not a forbidden one: it is still read when it answers.
        if (slow)
            return QStringLiteral("Allowed, but this folder is slow to answer");
        // No count is not the same as a count of zero: an empty optional gives plain "Allowed",
        // while zero files found says that there are none yet.
        if (!files)
            return QStringLiteral("Allowed");
        if (files->found <= 0)
            return QStringLiteral("Allowed, but no .ics files here yet");
        // Five found and three read gives "reading 3 of 5 .ics files". One found and none read
        // also ends here, as "0 of 1", so the singular text below is reached only once that one
        // file was read.
        if (files->read < files->found)
            return QStringLiteral("Allowed: reading ") + QString::number(files->read) + QStringLiteral(" of ")
                + QString::number(files->found) + QStringLiteral(" .ics files");
        if (files->found == 1)
            return QStringLiteral("Allowed: reading 1 .ics file");
        return QStringLiteral("Allowed: reading ") + QString::number(files->found) + QStringLiteral(" .ics files");
    case CalendarAuthorization::restricted:
    case CalendarAuthorization::denied:
        return QStringLiteral("Not allowed: can't read this folder");
    case CalendarAuthorization::writeOnly:
        return QStringLiteral("Write only (needs full access)");
    // Leaves the switch for the last return, which also gives the function a result for a value
    // outside the enum.
    case CalendarAuthorization::notDetermined:
        break;
    }
    return QStringLiteral("Not asked yet: no folder chosen");
}

// Shortens a long path to exactly maxShownFolder characters, the ellipsis included; a path of just
// that length stays whole. With a limit of 60, for example, it keeps the first 30, one ellipsis
// and the last 29.
QString shownFolder(const QString &folder)
{
    if (folder.size() <= maxShownFolder)
        return folder;
    // The start and the end, which name the place and the folder.
    const qsizetype head = maxShownFolder / 2;
    // The tail gives up one character for the ellipsis. Since it is counted from the head, an odd
    // limit works too: 61 makes 30 + 1 + 30.
    return folder.left(head) + QChar(0x2026) + folder.right(maxShownFolder - head - 1);
}

// Each entry pairs the shown text with the minutes stored for it, 0 meaning off. The picker is
// filled in this order, which is why a position in this list can serve as its row.
const QList<QPair<QString, int>> &checkInChoices()
{
    static const QList<QPair<QString, int>> choices { { QStringLiteral("Off"), 0 },
        { QStringLiteral("Every 15 min"), 15 }, { QStringLiteral("Every 30 min"), 30 },
        { QStringLiteral("Every 45 min"), 45 }, { QStringLiteral("Every 60 min"), 60 } };
    return choices;
}

// Finds the row by exact match, without rounding: 45 gives row 3, while 20 gives -1, which a combo
// box takes as no selection.
int checkInRow(int minutes)
{
    const auto &choices = checkInChoices();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices.at(i).second == minutes)
            return int(i);
    }
    return -1;
}

} // namespace WorkdayTexts

namespace {

// Holds the one replacement chooser shared by all panes. It starts out empty, and empty means that
// the real dialog is used; the reference returned lets the setter assign to it.
WorkdayPane::FolderChooser &folderChooser()
{
    static WorkdayPane::FolderChooser chooser;
    return chooser;
}

// Only builds the dialog, set to pick a single existing directory and to list no files. The parent
// owns it, so it is destroyed with the window at the latest.
QFileDialog *folderDialog(QWidget *parent, const QString &start)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("Choose the folder of your calendar files"), start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return dialog;
}

} // namespace

// Applies to every pane from the next folder request on. Passing an empty function brings the
// dialog back.
void WorkdayPane::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

// The pane keeps a reference to the model, so the model has to outlive it. Controls are built
// section by section, the signals that call refresh are connected after them, and the first
// refresh comes last.
WorkdayPane::WorkdayPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("workdayPane"));
    SettingsStore &store = model.settings();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(18);

    // Adds one switch tied to a stored setting and returns it for callers that need the row later.
    // Inside the constructor this name hides the member function feature(), which looks a switch
    // up instead of making one.
    const auto feature = [&store](QVBoxLayout *rows, QWidget *box, const QString &title, const QString &text,
                             bool (SettingsStore::*get)() const, void (SettingsStore::*set)(const bool &),
                             void (SettingsStore::*changed)(bool)) {
        auto *row = SettingSwitch::bind(store, get, set, changed, title, text, box);
        rows->addWidget(row);
        return row;
    };

    // The header and the mode switch.
    column->addWidget(new PaneHeader(QStringLiteral("Workday"),
        QStringLiteral("For lazy days. Tell me your hours once and I'll do the asking: what you're on, whether "
                       "you're working, and when to stop. No session needed."),
        this));
    QWidget *top = nullptr;
    // The same rows variable is pointed at each new section in turn, so a switch lands in the
    // section made most recently. Moving a call across one of these assignments moves its row to
    // another group.
    QVBoxLayout *rows = FormStyle::groupedSection(column, QString(), this, &top);
    feature(rows, top, QStringLiteral("Work hours mode"),
        QStringLiteral("During your hours I look at the front app even without a session, exactly like I do during "
                       "one. Nothing extra is stored."),
        &SettingsStore::workHours, &SettingsStore::setStoredWorkHours, &SettingsStore::storedWorkHoursChanged);

    // Hours.
    rows = FormStyle::groupedSection(column, QStringLiteral("Hours"), this, &m_hours);
    // Kept as a member because refresh hides the lunch rows through the form, which takes each
    // label away together with its field.
    m_hoursForm = new QFormLayout;
    m_hoursForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    rows->addLayout(m_hoursForm);
    m_days = new WeekdayPicker(WeekdayPicker::mondayFirst(), m_hours);
    m_days->setDays(store.workDays());
    // A click on Saturday with days 2 to 6 chosen stores 2 to 7. The store's signal then calls
    // setDays, which redraws without emitting daysEdited, so the round ends there.
    connect(m_days, &WeekdayPicker::daysEdited, &store, [&store](const QList<int> &days) {
        if (store.workDays() != days)
            store.setWorkDays(days);
    });
    connect(&store, &SettingsStore::workDaysChanged, m_days, &WeekdayPicker::setDays);
    m_hoursForm->addRow(QStringLiteral("Days"), m_days);

    // Makes one time row, tied to the store in both directions. The title is the form label and
    // also the object name that timePicker() searches by, and refresh looks up "Lunch from" and
    // "Lunch until" by these exact words, so a title has to change in both places.
    const auto time = [this, &store](const QString &title, int (SettingsStore::*get)() const,
                          void (SettingsStore::*set)(const int &), void (SettingsStore::*changed)(int)) {
        auto *picker = new MinuteOfDayPicker(m_hours);
        picker->setObjectName(title);
        picker->setAccessibleName(title);
        picker->setMinutes((store.*get)());
        connect(&store, changed, picker, [picker](int minutes) { picker->setMinutes(minutes); });
        // get and set are captured by value because the connection outlives this call. The
        // comparison skips a write when the store already holds these minutes.
        connect(picker, &MinuteOfDayPicker::minutesEdited, &store, [&store, get, set](int minutes) {
            if ((store.*get)() != minutes)
                (store.*set)(minutes);
        });
        m_times << picker;
        m_hoursForm->addRow(title, picker);
        return picker;
    };
    time(QStringLiteral("Start"), &SettingsStore::workStart, &SettingsStore::setWorkStart,
        &SettingsStore::workStartChanged);
    time(QStringLiteral("End"), &SettingsStore::workEnd, &SettingsStore::setWorkEnd, &SettingsStore::workEndChanged);
    auto *lunch = new QCheckBox(QStringLiteral("Lunch break"), m_hours);
    StoreBinding::toggle(
        lunch, store, &SettingsStore::lunchBreak, &SettingsStore::setLunchBreak, &SettingsStore::lunchBreakChanged);
    m_hoursForm->addRow(lunch);
    time(QStringLiteral("Lunch from"), &SettingsStore::lunchStart, &SettingsStore::setLunchStart,
        &SettingsStore::lunchStartChanged);
    time(QStringLiteral("Lunch until"), &SettingsStore::lunchEnd, &SettingsStore::setLunchEnd,
        &SettingsStore::lunchEndChanged);

    auto *dayOffRow = new QHBoxLayout;
    m_dayOffLabel = FormStyle::caption(QString(), m_hours);
    m_dayOffButton = new QPushButton(m_hours);
    dayOffRow->addWidget(m_dayOffLabel, 1);
    dayOffRow->addWidget(m_dayOffButton);
    rows->addLayout(dayOffRow);
    // The click asks the model for the state instead of relying on the button's text, so it acts
    // on what holds at that moment.
    connect(m_dayOffButton, &QPushButton::clicked, this, [this] {
        if (m_model.isDayOff())
            m_model.backOnToday();
        else
            m_model.takeDayOff();
    });

    // During work hours.
    rows = FormStyle::groupedSection(column, QStringLiteral("During work hours"), this, &m_during);
    feature(rows, m_during, QStringLiteral("Morning check-in"),
        QStringLiteral("“What's first?” the first time you're at the computer. Pre-filled with what you wrote last "
                       "night or where you left off."),
        &SettingsStore::morningPrompt, &SettingsStore::setMorningPrompt, &SettingsStore::morningPromptChanged);
    feature(rows, m_during, QStringLiteral("Offer to watch when I'm already working"),
        QStringLiteral("After about three minutes in work apps with no session: “Working on ZU! in VS Code? I'll "
                       "keep an eye out.”"),
        &SettingsStore::offerSessions, &SettingsStore::setOfferSessions, &SettingsStore::offerSessionsChanged);
    // Kept because this switch has a meaning only while offers are made; refresh greys it out when
    // the switch above is off.
    m_autoStart = feature(rows, m_during, QStringLiteral("Start watching if I ignore the offer"),
        QStringLiteral("The offer counts down and starts the session by itself."), &SettingsStore::autoStartOffers,
        &SettingsStore::setAutoStartOffers, &SettingsStore::autoStartOffersChanged);
    // The left indent marks the row as belonging to the offer switch above it.
    m_autoStart->setContentsMargins(18, 0, 0, 0);
    feature(rows, m_during, QStringLiteral("Ask when I drift with no session"),
        QStringLiteral("Two minutes on a distracting site during work hours: “Are we working or on a break?”"),
        &SettingsStore::askWhenDrifting, &SettingsStore::setAskWhenDrifting, &SettingsStore::askWhenDriftingChanged);
    feature(rows, m_during, QStringLiteral("End-of-day wrap-up"),
        QStringLiteral("At the end of your hours: a short summary, one line for tomorrow's first thing, then I stop."),
        &SettingsStore::endOfDay, &SettingsStore::setEndOfDay, &SettingsStore::endOfDayChanged);
    // Built by hand since it holds a list box and not a switch, so feature() does not find this
    // row.
    auto *checkInRow = new QHBoxLayout;
    auto *checkInText = new QVBoxLayout;
    checkInText->setSpacing(1);
    auto *checkInTitle = new QLabel(QStringLiteral("“Still on it?” check-ins"), m_during);
    checkInTitle->setTextFormat(Qt::PlainText);
    checkInText->addWidget(checkInTitle);
    checkInText->addWidget(FormStyle::caption(
        QStringLiteral("Only in sessions you didn't type yourself: guessed, Just go, or started by the calendar."),
        m_during));
    m_checkIns = new QComboBox(m_during);
    m_checkIns->setAccessibleName(checkInTitle->text());
    // Screen readers name a list box by its label, on Linux.
    checkInTitle->setBuddy(m_checkIns);
    // The minutes travel with each row as item data, and the handler below reads them back from
    // there, not from the text.
    for (const auto &choice : WorkdayTexts::checkInChoices())
        m_checkIns->addItem(choice.first, choice.second);
    checkInRow->addLayout(checkInText, 1);
    checkInRow->addWidget(m_checkIns, 0, Qt::AlignTop);
    rows->addLayout(checkInRow);
    // Used both for the first display and for later changes in the store. Signals are blocked so
    // that showing a stored value is not announced as a change of selection.
    const auto showCheckIns = [this, &store] {
        const QSignalBlocker blocker(m_checkIns);
        // A value none of the choices holds stays stored; the picker then shows no choice.
        m_checkIns->setCurrentIndex(WorkdayTexts::checkInRow(store.checkInMinutes()));
    };
    showCheckIns();
    connect(&store, &SettingsStore::checkInMinutesChanged, m_checkIns, showCheckIns);
    ComboChoice::followList(m_checkIns);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so showing a
    // value never writes one. It also fires when the current row is picked again, which the
    // comparison turns into no write.
    connect(m_checkIns, &QComboBox::activated, &store, [this, &store](int row) {
        const int minutes = m_checkIns->itemData(row).toInt();
        if (store.checkInMinutes() != minutes)
            store.setCheckInMinutes(minutes);
    });

    // The Focus filter: the desktop's Do Not Disturb and scripts.
    QWidget *focusBox = nullptr;
    rows = FormStyle::groupedSection(column, QStringLiteral("Do Not Disturb"), this, &focusBox);
    feature(rows, focusBox, QStringLiteral("Follow Focus filters"),
        QStringLiteral("Use the desktop's Do Not Disturb and scripts as Focus filters (Do Not Disturb in GNOME or "
                       "Plasma; scripts through SetFocusFilter). “Treat as work hours” switches work mode on while "
                       "a script asks for it; “Keep ZU! quiet” silences the check-ins."),
        &SettingsStore::focusFilter, &SettingsStore::setStoredFocusFilter, &SettingsStore::storedFocusFilterChanged);
    // A widget around the layout, so that the status line can be hidden as one piece while the
    // focus filter is off.
    m_focusRow = new QWidget(focusBox);
    auto *focusRowLayout = new QHBoxLayout(m_focusRow);
    focusRowLayout->setContentsMargins(0, 0, 0, 0);
    m_focusStatus = FormStyle::caption(QString(), m_focusRow);
    focusRowLayout->addWidget(m_focusStatus, 1);
    rows->addWidget(m_focusRow);

    // The calendar: a folder of .ics files.
    QWidget *calendarBox = nullptr;
    rows = FormStyle::groupedSection(column, QStringLiteral("Calendar"), this, &calendarBox);
    feature(rows, calendarBox, QStringLiteral("Use my calendar"),
        QStringLiteral("Read locally from a folder of .ics files. Only event titles and times, never sent anywhere."),
        &SettingsStore::calendarSync, &SettingsStore::setStoredCalendarSync, &SettingsStore::storedCalendarSyncChanged);
    // Everything below the calendar switch lives in this one container, so a single call in
    // refresh shows or hides it all.
    m_calendarDetails = new QWidget(calendarBox);
    auto *details = new QVBoxLayout(m_calendarDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    auto *accessForm = new QFormLayout;
    auto *accessRow = new QHBoxLayout;
    m_calendarStatus = new QLabel(m_calendarDetails);
    m_calendarStatus->setTextFormat(Qt::PlainText);
    FormStyle::makeSecondary(m_calendarStatus);
    m_chooseFolder = new QPushButton(QStringLiteral("Choose folder…"), m_calendarDetails);
    accessRow->addWidget(m_calendarStatus, 1);
    accessRow->addWidget(m_chooseFolder);
    accessForm->addRow(QStringLiteral("Access"), accessRow);
    details->addLayout(accessForm);
    m_calendarFolder = FormStyle::caption(QString(), m_calendarDetails);
    details->addWidget(m_calendarFolder);
    auto *starts = new SettingSwitch(QStringLiteral("Focus blocks start a session"),
        QStringLiteral("An event whose title contains one of the words below starts a session that ends with the "
                       "event."),
        m_calendarDetails);
    StoreBinding::toggle(starts->box(), store, &SettingsStore::calendarStarts, &SettingsStore::setCalendarStarts,
        &SettingsStore::calendarStartsChanged);
    details->addWidget(starts);
    auto *keywords = new KeywordListEditor(m_calendarDetails);
    StoreBinding::list(keywords, &KeywordListEditor::setWords, &KeywordListEditor::wordsEdited, store,
        &SettingsStore::calendarKeywords, &SettingsStore::setCalendarKeywords, &SettingsStore::calendarKeywordsChanged);
    m_keywords = keywords;
    details->addWidget(m_keywords);
    auto *meetings = new SettingSwitch(QStringLiteral("Stay quiet in meetings"),
        QStringLiteral("While any other event marked Busy is on, I keep the timer going but stop checking for drift."),
        m_calendarDetails);
    StoreBinding::toggle(meetings->box(), store, &SettingsStore::calendarPausesMeetings,
        &SettingsStore::setCalendarPausesMeetings, &SettingsStore::calendarPausesMeetingsChanged);
    details->addWidget(meetings);
    rows->addWidget(m_calendarDetails);
    connect(m_chooseFolder, &QPushButton::clicked, this, &WorkdayPane::chooseCalendarFolder);
    column->addStretch(1);

    // Switching the calendar on before any folder was chosen asks for one, once per switch.
    connect(&store, &SettingsStore::storedCalendarSyncChanged, this, [this](bool on) {
        // The visibility check keeps a change made elsewhere from opening a dialog for a pane
        // nobody is looking at. Once the status is anything but undetermined, switching on asks
        // nothing.
        if (on && isVisible() && m_model.calendar().status() == CalendarAuthorization::notDetermined)
            chooseCalendarFolder();
    });

    // The braced list compiles only while all these signals have the same signature; one with
    // other arguments needs a connect of its own.
    for (auto changed : { &SettingsStore::storedWorkHoursChanged, &SettingsStore::lunchBreakChanged,
             &SettingsStore::offerSessionsChanged, &SettingsStore::storedFocusFilterChanged,
             &SettingsStore::storedCalendarSyncChanged, &SettingsStore::calendarStartsChanged })
        connect(&store, changed, this, &WorkdayPane::refresh);
    connect(&store, &SettingsStore::mutedDayChanged, this, &WorkdayPane::refresh);
    connect(&store, &SettingsStore::calendarFolderChanged, this, &WorkdayPane::refresh);
    // The clock ticks every second: only the day-off row follows it (a day off ends at midnight).
    connect(&model, &AppModel::nowChanged, this, [this] {
        const bool dayOff = m_model.isDayOff();
        m_dayOffLabel->setText(WorkdayTexts::dayOffText(dayOff));
        m_dayOffButton->setText(WorkdayTexts::dayOffButton(dayOff));
    });
    connect(&model, &AppModel::focusFilterWorkChanged, this, &WorkdayPane::refresh);
    connect(&model, &AppModel::focusFilterQuietChanged, this, &WorkdayPane::refresh);
    connect(&model.calendar(), &CalendarWatcher::statusChanged, this, &WorkdayPane::refresh);
    connect(&model.calendar(), &CalendarWatcher::filesChanged, this, &WorkdayPane::refresh);
    // Sets the first texts, visibility and enabled states. It uses controls from every section, so
    // it has to stay after the last of them is built.
    refresh();
}

// Compares the object names set in the constructor: "Start", "End", "Lunch from" and "Lunch
// until". Any other title gives null.
MinuteOfDayPicker *WorkdayPane::timePicker(const QString &title) const
{
    for (MinuteOfDayPicker *picker : m_times) {
        if (picker->objectName() == title)
            return picker;
    }
    return nullptr;
}

// Searches all descendants, so it also finds switches nested in the calendar details and ones that
// are hidden at the moment. The title has to match the check box's text exactly; null when none
// does.
SettingSwitch *WorkdayPane::feature(const QString &title) const
{
    for (SettingSwitch *row : findChildren<SettingSwitch *>()) {
        if (row->box()->text() == title)
            return row;
    }
    return nullptr;
}

// Has two ways to the same end in folderChosen: a replacement chooser answers before this returns,
// while the dialog answers later through a callback.
void WorkdayPane::chooseCalendarFolder()
{
    if (folderChooser()) {
        folderChosen(folderChooser()(window(), m_model.settings().calendarFolder()));
        return;
    }
    // The dialog opens once its folder answered, and this returns at once: the switch that
    // asked for it answers its click, or the accessibility bus, meanwhile.
    QPointer<QWidget> parent = window();
    // The stored path is copied into the first callback, so that callback needs neither the store
    // nor the pane. The window is held by a guarded pointer because it may be gone before the
    // dialog is made, in which case none is. An empty result list reaches folderChosen as an empty
    // string.
    FileDialogs::open(
        this,
        [stored = m_model.settings().calendarFolder()] {
            return QStringList { stored, QDir::homePath() };
        },
        [parent](const QString &start) { return parent ? folderDialog(parent, start) : nullptr; },
        [this](const QStringList &chosen) { folderChosen(chosen.value(0)); });
}

// An empty folder means nothing was chosen and leaves the stored one alone; choosing the same
// folder again writes nothing. A new path is stored before access is requested.
void WorkdayPane::folderChosen(const QString &folder)
{
    SettingsStore &store = m_model.settings();
    if (!folder.isEmpty() && folder != store.calendarFolder())
        store.setCalendarFolder(folder);
    // Read again whatever the outcome: the folder may have become readable meanwhile.
    m_model.calendar().requestAccess();
}

void WorkdayPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Files added or a folder made readable while the pane was away show at once.
    m_model.calendar().refreshStatus();
    refresh();
}

// Reads the store, the model and the calendar and writes only to widgets. That makes it repeatable
// and lets any change signal call it without setting off another round.
void WorkdayPane::refresh()
{
    const SettingsStore &store = m_model.settings();
    // Disabling a section's container disables everything inside it, so with work hours off the
    // day-off button cannot be clicked either.
    m_hours->setEnabled(store.workHours());
    m_during->setEnabled(store.workHours());
    m_hoursForm->setRowVisible(timePicker(QStringLiteral("Lunch from")), store.lunchBreak());
    m_hoursForm->setRowVisible(timePicker(QStringLiteral("Lunch until")), store.lunchBreak());
    const bool dayOff = m_model.isDayOff();
    m_dayOffLabel->setText(WorkdayTexts::dayOffText(dayOff));
    m_dayOffButton->setText(WorkdayTexts::dayOffButton(dayOff));
    // A child stays disabled while its parent is, so this switch is usable only with both work
    // hours and offers on.
    m_autoStart->setEnabled(store.offerSessions());

    m_focusRow->setVisible(store.focusFilter());
    m_focusStatus->setText(WorkdayTexts::focusStatus(m_model.focusFilterWork(), m_model.focusFilterQuiet()));

    m_calendarDetails->setVisible(store.calendarSync());
    // Read once for the label, the tooltip and the visibility below, so all three speak of the
    // same path.
    const QString folder = store.calendarFolder();
    // What the calendar's last look found: the pane itself never looks at the folder.
    m_calendarStatus->setText(WorkdayTexts::calendarStatus(
        m_model.calendar().status(), m_model.calendar().files(), m_model.calendar().slow()));
    m_calendarFolder->setText(WorkdayTexts::shownFolder(folder));
    // The path is the user's text: shown as it is, never read as markup.
    m_calendarFolder->setToolTip(Qt::convertFromPlainText(folder.left(WorkdayTexts::maxFolderTip)));
    // Without a chosen folder the empty caption is hidden, so it takes no space in the layout.
    m_calendarFolder->setVisible(!folder.isEmpty());
    // The words only decide which events start a session, so they can be edited only while that
    // switch is on.
    m_keywords->setEnabled(store.calendarStarts());
}
