#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Whether Qt will find somewhere to show windows, asked before QApplication exists: without one
// Qt aborts the process (a core dump) instead of saying what is missing.
namespace DisplayProbe {

enum class Status {
    platformChosen, // QT_QPA_PLATFORM or -platform names an installed platform other than X11
    platformMissing, // the platforms named are not installed (and X11, if named, has no display)
    reachable, // an X server answers at the display
    noDisplay, // DISPLAY is not set
    unreachable // DISPLAY is set but no X server answers there
};

struct Result
{
    Status status = Status::noDisplay;
    QString display; // the display tried, as given
    QString platform; // the platform named first, for platformMissing

    bool usable() const { return status == Status::platformChosen || status == Status::reachable; }
};

// Reads the platform Qt would be told to use from the arguments (`-platform`, `-display`) and the
// environment (QT_QPA_PLATFORM, DISPLAY), and for X11 opens the display and closes it again. A
// list of platforms is tried in order, as Qt does; any other platform counts when Qt has its
// plugin (Qt aborts on one it cannot load).
Result probe(const QStringList &arguments, const QProcessEnvironment &environment);

// Whether one of the folders Qt loads platforms from (`-platformpluginpath`,
// QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH and Qt's own) has a plugin for this platform. Only
// the plugins' descriptions are read; nothing is loaded.
bool hasPlugin(const QString &platform, const QStringList &arguments, const QProcessEnvironment &environment);

// Connects to the X server at the display ("" for $DISPLAY) and hangs up; false when none answers.
bool canConnect(const QString &display);

// The one line that says why Zy cannot start; empty for a usable result.
QString problem(const Result &result);

} // namespace DisplayProbe
