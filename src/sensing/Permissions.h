#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>

class BrowserBridge;
class BrowserConsent;
class DesktopEntries;
class Trust;

// What Zy is allowed to see, shared by the views and the model: whether other programs' windows
// can be read, and each installed browser's consent to have its tabs read. Main thread only.
class Permissions : public QObject
{
    Q_OBJECT

public:
    // One installed browser whose tabs Zy can be allowed to read.
    struct BrowserInfo
    {
        QString id; // the browser's app id
        QString name; // its display name
        QString path; // the desktop file it is installed with
        // 0 allowed, -1743 refused, -1744 not asked yet, -600 not running; worded by
        // Automation::describe().
        qint32 status = 0;
        // Allowed and running, but started before tab reading was switched on: nothing can be
        // read until it is restarted.
        bool needsRestart = false;

        bool operator==(const BrowserInfo &) const = default;
    };

    // What settingsPageRequested() names.
    static constexpr const char *accessibilityPage = "accessibility";
    static constexpr const char *automationPage = "automation";

    // Reads the trust once; the browser list starts empty.
    Permissions(Trust &trust, BrowserConsent &consent, BrowserBridge &bridge, DesktopEntries &entries,
        QObject *parent = nullptr);

    bool accessibility() const { return m_accessibility; }
    // Written by the model, which re-reads the trust every few ticks. Announced only on a change.
    void setAccessibility(bool trusted);
    // Why windows cannot be read, for the views; empty when they can.
    QString accessibilityReason() const;

    // Ascending by id; empty until the first refresh.
    const QList<BrowserInfo> &browsers() const { return m_browsers; }

    // Reads the trust again and publishes it when it changed.
    void refreshAccessibility();
    // There is no system prompt to raise: reads the trust again, publishes a change, and when
    // windows still cannot be read asks for the page that explains why.
    void requestAccessibility();

    // Lists the installed browsers with their status. Nothing here blocks (the answers are the
    // user's own, kept in the settings), yet the list is delivered from the event loop like a
    // check that had to wait; the browser reader's cached statuses are neither used nor changed.
    void refreshBrowsers();

    // The user pressed Allow in Zy's consent row for this browser: the answer is kept and tab
    // reading switched on for the desktop session, then the list is refreshed and
    // onBrowserConsentChange called, from the event loop.
    void requestBrowser(const QString &id);
    // The user refused: the answer is kept, then the same as after Allow.
    void refuseBrowser(const QString &id);

    // Whether tab reading is on for the desktop session.
    bool readingEnabled() const;
    // Switches tab reading on when it is off; false when it stays off. Nothing is asked of the
    // desktop when it is on already.
    bool switchReadingOn();
    // At start-up: a browser allowed earlier needs reading on again, since the desktop session
    // may not have kept it. False only when it was needed and could not be switched on.
    bool restoreReading();

    // No system settings pages exist for these; the settings window shows its own.
    void openAccessibilitySettings();
    void openAutomationSettings();

    // Called after each consent request; the model empties the reader's consent cache here.
    std::function<void()> onBrowserConsentChange;

signals:
    void accessibilityChanged(bool trusted);
    // Every refresh replaces the list, even with an equal one.
    void browsersChanged();
    void settingsPageRequested(const QString &page);

private:
    QList<BrowserInfo> listBrowsers() const;
    void answered(const QString &id, bool allowed);

    Trust &m_trust;
    BrowserConsent &m_consent;
    BrowserBridge &m_bridge;
    DesktopEntries &m_entries;
    bool m_accessibility = false;
    QList<BrowserInfo> m_browsers;
};
