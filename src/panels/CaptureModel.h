#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The state of quick capture: what is typed, whether it was handed over, and whether it started
// a session. One lives as long as the program; the panel coordinator wires its two callbacks.
class CaptureModel : public QObject
{
    Q_OBJECT

public:
    // How long the confirmation shows before the panel closes.
    static constexpr int confirmMs = 850;

    using QObject::QObject;

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // A capture was handed over: the confirmation shows.
    bool confirmed() const { return m_confirmed; }
    // Bumped on every reset; each change puts the keyboard into the field.
    int focusToken() const { return m_focusToken; }
    // This capture starts a session instead of going to the jar (set by the opener).
    bool startsSession() const { return m_startsSession; }
    void setStartsSession(bool starts);
    // The last capture did start a session.
    bool startedSession() const { return m_startedSession; }
    void setStartedSession(bool started);

    // Receives the trimmed text of a capture.
    std::function<void(const QString &text)> onSubmit;
    // Closes the panel.
    std::function<void()> onFinish;
    // The confirmation's time; tests shorten it.
    int confirmDelayMs = confirmMs;

    // A fresh capture: no text, nothing confirmed or started, the focus asked for anew.
    void reset();
    // Return: blanks only close the panel; anything else is handed over trimmed, confirmed, and
    // the panel closes after the confirmation's time unless another capture began meanwhile.
    void submit();
    // Escape: closes the panel whatever was typed.
    void finish();

signals:
    void changed();
    void focusRequested();

private:
    QString m_text;
    bool m_confirmed = false;
    int m_focusToken = 0;
    bool m_startsSession = false;
    bool m_startedSession = false;
};
