#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class BrowserBridge;
class SettingsStore;

// Why the tabs of a browser the user allowed still cannot be read.
struct ReadingTrouble
{
    enum class Kind {
        // The browser started before reading was switched on and shows nothing until restarted.
        restart,
        // Reading could not be switched on for the desktop session.
        switchedOff,
    };

    QString appId;
    Kind kind = Kind::restart;

    bool operator==(const ReadingTrouble &) const = default;
};

// Whether the user lets Zy read and close a browser's tabs, one answer per browser app id.
// The answer is the user's own, given in Zy's consent row, and kept in the settings under
// "browserConsent" (app id to status), so it survives restarts and follows a settings file.
class BrowserConsent
{
public:
    explicit BrowserConsent(SettingsStore &settings);

    // The remembered answer: allowed (0) or refused (-1743); nothing when never asked. A stored
    // value that is neither counts as never asked.
    std::optional<qint32> remembered(const QString &appId) const;

    // The automation status of a browser right now: not running (-600), else the remembered
    // answer, else not asked (-1744).
    qint32 status(const QString &appId, BrowserBridge &bridge) const;

    // What keeps an allowed, running browser's tabs out of reach: reading switched off for the
    // session, else a browser started before it was switched on; nothing when neither.
    static std::optional<ReadingTrouble> trouble(const QString &appId, BrowserBridge &bridge);

    // Whether the user allowed any browser, under any of its ids.
    bool anyAllowed() const;

    // Records the user's answer.
    void setConsent(const QString &appId, bool allowed);
    // Forgets the answer, so the browser counts as never asked again.
    void forget(const QString &appId);

private:
    SettingsStore &m_settings;
};
