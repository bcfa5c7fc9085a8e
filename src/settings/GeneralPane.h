#pragma once

#include <QWidget>

class AppModel;
class QCheckBox;
class QLabel;

// The switches about the program as a whole: launch at login (held by the desktop's autostart,
// not the settings), the timer next to the eyes, notifications and the
// session sounds. The login switch reads the system's state each time the form is shown, since
// the autostart entry may change while Settings is closed. The entry is a file in the user's
// home, which may stand on a slow disk: it is read and written on another thread, and the switch
// follows the answers (one change at a time; a toggle meanwhile is made when the change before
// it has answered). A failed login change shows the
// system's message in red under its switch and puts the switch back to what the system really
// has, without asking the system again. The message lasts as long as this form: the window
// builds a new one each time another pane was chosen in between.
class GeneralPane : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralPane(AppModel &model, QWidget *parent = nullptr);

    QCheckBox *launchAtLogin() const { return m_launch; }
    QLabel *launchError() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void launchChanged(bool on);
    void change(bool on);
    // Puts the switch to what the system has, quietly: no request of the user's.
    void readLaunch();
    void showLaunch(bool on);

    QCheckBox *m_launch = nullptr;
    // A change asked of the system and not answered yet; what the user wants once it has.
    bool m_changing = false;
    bool m_wanted = false;
    // Counts the changes asked for, so that a reading older than one is not shown.
    int m_changes = 0;
    QLabel *m_error = nullptr;
};
