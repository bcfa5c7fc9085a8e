#pragma once

#include <QWidget>

#include <optional>

class AppModel;
class QCheckBox;
class QLabel;

// The switches about the program as a whole: launch at login (held by the desktop's autostart,
// not the settings), the timer next to the eyes, notifications and the
// session sounds. The login switch reads the system's state each time the form is shown, since
// the autostart entry may change while Settings is closed. The entry is a file in the user's
// home, which may stand on a slow disk: it is read and written on another thread, and the switch
// follows the answers (one change at a time; a toggle meanwhile is made when the change before
// it has answered). Until the first answer the switch is neither on nor off (not known yet), and
// an answer that comes late is still taken while nothing newer is known. A failed login change
// shows the system's message in red under its switch and puts the switch back to what the system
// was known to have, without asking the system to change it again. The message lasts as long as this form: the window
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
    void launchChanged(int state);
    void change(bool on);
    // Puts the switch to what the system has, quietly: no request of the user's.
    void readLaunch();
    // On, off, or not known yet (neither: the entry is not read yet), quietly.
    void showLaunch(std::optional<bool> on);

    QCheckBox *m_launch = nullptr;
    // A change asked of the system and not answered yet; what the user wants once it has.
    bool m_changing = false;
    bool m_wanted = false;
    // Counts the changes asked for, so that a reading older than one is not shown.
    int m_changes = 0;
    // What the system was last known to have: a reading's answer or a change made. Nothing until
    // the entry is read.
    std::optional<bool> m_system;
    QLabel *m_error = nullptr;
};
