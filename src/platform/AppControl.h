#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// One top-level window as the app controller sees it when deciding whether to touch it. The
// texts and the pid come from the window's owner and are taken as claims, not facts.
struct ControlledWindow
{
    quint64 windowId = 0;
    qint32 pid = 0; // 0 when the window names none
    QString appId; // as resolved from the window's hints; empty when unknown
    QString wmInstance;
    QString wmClass;
    QString executable; // name of the process's program file; empty when unknown
    bool desktopOrDock = false; // the desktop, a panel or a dock
    bool acceptsDelete = false; // lists WM_DELETE_WINDOW, so it can be asked to close
};

// Hides or politely closes another application's windows. Never sends a signal, never forces:
// an application that ignores the request simply stays.
class AppControl : public QObject
{
    Q_OBJECT

public:
    enum class Action { hide, close };

    using QObject::QObject;
    ~AppControl() override = default;

    // Iconifies every window of the application. Returns whether any window was asked.
    virtual bool hide(const QString &appId, qint32 pid) = 0;
    // Asks every window of the application to close, the way its close button would. Returns
    // whether any window was asked.
    virtual bool closePolitely(const QString &appId, qint32 pid) = 0;

    // Desktop shells, panels, file managers, window managers and Zy itself: never hidden or
    // closed. Compared without regard to case against app ids, WM_CLASS names and programs.
    static const QStringList &protectedNames();
    static bool isProtectedName(const QString &name);

    // Whether `window` belongs to the application (appId, pid) and may be hidden or closed.
    // An application known only by its pid goes by the id "pid.<pid>".
    static bool mayActOn(
        const ControlledWindow &window, Action action, const QString &appId, qint32 pid, qint32 ownPid);
};
