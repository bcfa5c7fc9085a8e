#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;

// Opens the desktop's own settings pages and starts installed applications, always from an
// argument list. Which program shows a page depends on the desktop the session runs
// (XDG_CURRENT_DESKTOP); where none matches, the page cannot be opened and the views leave
// its button out. Main thread only.
class DesktopLauncher
{
public:
    // The desktop pages Zy points to.
    enum class Page {
        // Where assistive technologies, and with them the accessibility bus that browser tabs
        // are read through, are switched on.
        accessibility
    };

    struct Command
    {
        QString program;
        QStringList arguments;

        bool operator==(const Command &) const = default;
    };

    // The command that opens the page for XDG_CURRENT_DESKTOP's value: a colon-separated list,
    // most specific first ("ubuntu:GNOME"), compared without regard to case; the first name
    // known here wins. None for a desktop without such a page, or for an empty value.
    static std::optional<Command> command(Page page, const QString &currentDesktop);

    virtual ~DesktopLauncher() = default;

    // Whether open() has a program to run on this desktop.
    virtual bool canOpen(Page page) = 0;
    // Starts the page's program and lets it go; false when it could not be started.
    virtual bool open(Page page) = 0;
    // Starts the application a desktop entry describes (its program, without arguments) without
    // waiting for the entry or the program to be found, and tells `done` on `context`'s thread
    // whether it started: false when the entry cannot be read or the program not started.
    virtual void startApplication(
        const QString &desktopFile, QObject *context, std::function<void(bool started)> done = {})
        = 0;

    // The session's desktop, with programs looked up on PATH.
    static std::unique_ptr<DesktopLauncher> create();
};
