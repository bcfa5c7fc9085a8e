#pragma once

#include "storage/KeyCombo.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>

class AppModel;
class QKeyEvent;
class QMouseEvent;

// The field that shows one action's global shortcut and records a new one from the keyboard.
// It never stores anything: it shows the combo it is given and reports what was pressed.
//
// A click starts recording. While it records, the model's recordingShortcut is true (so the
// shell holds no global hot key and a bound combo arrives here as an ordinary press) and an
// application event filter takes every key and modifier change before any window, control or
// shortcut sees it: Backspace or Delete alone clears, Esc alone cancels, anything else becomes a
// combo that KeyCombo::problem accepts or refuses. A left click anywhere ends recording. Hiding
// or destroying the recorder ends it too, so the hot keys are never left unregistered.
class ShortcutRecorder : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ShortcutRecorder(AppModel &model, QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    // The combo bound now; none when the action has no shortcut.
    void setCombo(const std::optional<KeyCombo> &combo);
    std::optional<KeyCombo> combo() const { return m_combo; }

    // What the shortcut does ("Quick capture"): it leads what screen readers call the field, so
    // each field of a list says which shortcut it sets.
    void setSubject(const QString &subject);

    bool isRecording() const { return m_recording; }
    // The modifiers held, as a stored mask, as of the last modifier change while recording.
    quint32 held() const { return m_held; }
    // The text shown: the held modifiers, "Type shortcut…", the combo or "Record shortcut".
    QString label() const;

    // Starts recording (stopping any other recorder first); does nothing while recording.
    void start();
    // Ends recording and gives the hot keys back; harmless when not recording.
    void stop();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // After recording stopped: the new combo, or none when the user cleared the binding.
    void recorded(const std::optional<KeyCombo> &combo);
    // A refused combo's text; an empty text once each time recording starts.
    void problem(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool keyPressed(QKeyEvent *event);
    bool mousePressed(QMouseEvent *event);
    bool over(const QMouseEvent *event) const;
    void listen(bool on);
    void refresh();

    QPointer<AppModel> m_model;
    QString m_subject;
    std::optional<KeyCombo> m_combo;
    bool m_recording = false;
    quint32 m_held = 0;
    // The click that ended recording on this field: its release and double click are eaten too,
    // so that the button does not start recording again.
    bool m_eatingClick = false;
    bool m_listening = false;
};
