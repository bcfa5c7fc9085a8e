#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// Whether Qt will find somewhere to show windows, asked before QApplication exists: without one
// Qt aborts the process (a core dump) instead of saying what is missing.
namespace DisplayProbe {

enum class Status {
    platformChosen, // QT_QPA_PLATFORM or -platform names the off-screen platform, and it is installed
    platformMissing, // the platforms named are not installed (and X11, if named, has no display)
    platformUnsupported, // Qt would load an installed platform Zy does not run on (eglfs, wayland…)
    reachable, // an X server answers at the display
    noDisplay, // DISPLAY is not set
    unreachable // DISPLAY is set but no X server answers there
};

struct Result
{
    Status status = Status::noDisplay;
    QString display; // the display tried, as given
    QString platform; // the platform named first for platformMissing, the one Qt would load for
                      // platformUnsupported

    // The probe's connection to the X server for `reachable`, open while a copy of the result
    // lives. An X server that has no other client resets when its last one leaves, and drops a
    // connection that comes in meanwhile, such as Qt's own right after the probe: keep the
    // result until QApplication is made.
    std::shared_ptr<void> connection;

    bool usable() const { return status == Status::platformChosen || status == Status::reachable; }
};

// Reads the platform Qt would be told to use from the arguments (`-platform`, `-display`) and the
// environment (QT_QPA_PLATFORM, DISPLAY), and for X11 opens the display and closes it again. A
// list of platforms is tried in order, as Qt does, skipping those without a plugin. Zy runs on
// X11 and, for the screenshots and tests, off screen; the first other platform that is installed
// is what Qt would load (and abort on when it cannot start), so it ends the search unusable.
Result probe(const QStringList &arguments, const QProcessEnvironment &environment);

// Whether one of the folders Qt loads platforms from (`-platformpluginpath`,
// QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH and Qt's own) has a plugin for this platform. Only
// the plugins' descriptions are read; nothing is loaded.
bool hasPlugin(const QString &platform, const QStringList &arguments, const QProcessEnvironment &environment);

// Connects to the X server at the display ("" for $DISPLAY) and hangs up; false when none answers.
bool canConnect(const QString &display);

// The one line that says why Zy cannot start; empty for a usable result.
QString problem(const Result &result);

// Made just before QApplication, dropped once it is made. Qt's own start can still fail where the
// probe did not (a server that reached its limit of clients, or went away in between), and Qt
// then aborts the process: while this lives, that failure ends the launch with the one line that
// says why, handed to `say`, and exit code 1. Other messages go where they went before. Keeps the
// probe's connection open meanwhile.
class StartGuard
{
public:
    StartGuard(Result probed, void (*say)(const QString &line));
    ~StartGuard();
    StartGuard(const StartGuard &) = delete;
    StartGuard &operator=(const StartGuard &) = delete;

private:
    Result m_probed;
    QtMessageHandler m_previous = nullptr;
};

// Qt ends the process with exit(1) when its connection to the display breaks (the X server ended:
// a logout, a dropped `ssh -X`), from inside its event loop, after saying so in the log. From
// this call on, `last` runs at that moment instead, on the thread that noticed, before any exit
// handler and any other library's teardown; it must end the process itself. Qt's line is
// written first, where it went before. The first call wins; later ones change nothing.
void whenLost(void (*last)());

} // namespace DisplayProbe
