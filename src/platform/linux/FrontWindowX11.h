#pragma once

#include "platform/FrontWindow.h"

#include <QDeadlineTimer>
#include <QString>

#include <memory>
#include <vector>

class DesktopEntries;
class XConnection;
struct ResolvedApp;
struct XWindowFacts;

// The active window through EWMH: _NET_ACTIVE_WINDOW, followed through property changes on the
// root window so that every switch is seen, and the window in front followed through its own
// property changes and its end. While the same window stays in front with the same title a poll
// sends nothing; a new title is read in one round trip, a new window whole in two.
class FrontWindowX11 : public FrontWindow
{
    Q_OBJECT

public:
    FrontWindowX11(std::shared_ptr<XConnection> x, std::shared_ptr<DesktopEntries> entries, QObject *parent = nullptr);
    ~FrontWindowX11() override;

    FrontWindowInfo current() override;
    std::optional<QRect> appFrame() override;
    QList<quint64> clientList() override;
    bool raise(quint64 windowId, qint32 pid = 0) override;
    bool activateApp(const QString &appId, qint32 pid) override;

    // The same reading as current(), one request at a time, each waiting for its answer: the
    // slow way, kept to measure the pipelined reading against and to check it.
    FrontWindowInfo currentOneRequestAtATime();

private:
    // The window in front as last read, valid while the active window is not set again.
    struct KnownWindow
    {
        quint32 window = 0; // 0: none, or a window that was gone when read
        quint64 activeChanges = 0; // XConnection::activeWindowChanges() when it was read
        quint64 follow = 0; // XConnection::followWindow() of it; 0 when not followed
        // Its notes (XConnection::WindowNotes) that the titles below already take in.
        quint64 netNameChanges = 0;
        quint64 nameChanges = 0;
        quint64 unmaps = 0;
        // What stays the same for a window's life, from its whole reading.
        qint32 pid = 0;
        QString appId;
        QString appName;
        QString netWmName, wmName;
    };
    // A resolved application by what it was resolved from, so that going back to a window
    // reads no /proc link and matches no desktop entries again.
    struct ResolvedWindow
    {
        quint32 window = 0;
        qint32 pid = 0;
        QString gtkApplicationId, kdeDesktopFile, wmInstance, wmClass;
        QString appId;
        QString appName;
    };

    FrontWindowInfo read(bool oneAtATime);
    FrontWindowInfo readWhole(bool oneAtATime);
    // Reads again the titles that changed since (or, for a window whose properties are not
    // followed, the one that names it); false without an answer: the window is gone, or the
    // deadline passed.
    bool readTitles(const QDeadlineTimer &deadline, bool oneAtATime);
    FrontWindowInfo known() const;
    void forgetFront();
    ResolvedApp resolve(const XWindowFacts &facts);
    void followActiveWindow(bool announce);
    bool requestActivation(quint32 window);

    std::shared_ptr<XConnection> m_x;
    std::shared_ptr<DesktopEntries> m_entries;
    quint64 m_lastWindow = 0;
    QString m_lastAppKey;
    std::optional<KnownWindow> m_front;
    std::vector<ResolvedWindow> m_resolved; // most recent first, a few at most
    quint64 m_entriesGeneration = 0; // the reading of the entries m_resolved comes from
};
