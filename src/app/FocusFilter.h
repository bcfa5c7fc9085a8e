#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AppModel;
class DesktopQuiet;

// Where the desktop's "do not disturb" and a script's work/quiet request meet the model. Both
// end in AppModel::applyFocusFilter, which follows them only while the user's Focus-filter
// setting is on.
//
// The current filter is one pair: work hours as the script last asked, quiet as the script last
// asked or while the desktop's Do Not Disturb is on. Each change of either input applies that
// pair once; so does switching the setting (on applies it, off clears the model's values).
class FocusFilter : public QObject
{
    Q_OBJECT

public:
    explicit FocusFilter(AppModel &model, QObject *parent = nullptr);
    ~FocusFilter() override;

    // A script's request (the automation service's SetFocusFilter): work hours and quiet as asked.
    void applyFromScript(bool workHours, bool quiet);

    // What a configured filter is called: "Quiet", "Work hours" or "No change".
    static QString displayTitle(bool workHours, bool quiet);

    // The launch read: takes the desktop's Do Not Disturb over and follows it from now on. Its
    // first reading is applied when the setting is on and something could be read; otherwise it
    // touches nothing. Returns at once. A null desktop leaves scripts as the only source.
    void syncCurrent(std::unique_ptr<DesktopQuiet> desktop);

    // The pair applied now: work hours, and quiet from either source.
    bool workHours() const { return m_scriptWork; }
    bool quiet() const;

signals:
    // The pair was handed to the model (which keeps it only while the setting is on).
    void applied(bool workHours, bool quiet);

private:
    void firstReading();
    void desktopChanged();
    void apply();

    QPointer<AppModel> m_model;
    std::unique_ptr<DesktopQuiet> m_desktop;
    bool m_scriptWork = false;
    bool m_scriptQuiet = false;
    // The desktop's Do Not Disturb as last taken in; unknown counts as off.
    bool m_desktopQuiet = false;
};
