#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Whether Qt will find somewhere to show windows, asked before QApplication exists: without one
// Qt aborts the process (a core dump) instead of saying what is missing.
namespace DisplayProbe {

enum class Status {
    platformChosen, // QT_QPA_PLATFORM or -platform names a platform other than X11: its business
    reachable, // an X server answers at the display
    noDisplay, // DISPLAY is not set
    unreachable // DISPLAY is set but no X server answers there
};

struct Result
{
    Status status = Status::noDisplay;
    QString display; // the display tried, as given

    bool usable() const { return status == Status::platformChosen || status == Status::reachable; }
};

// Reads the platform Qt would be told to use from the arguments (`-platform`, `-display`) and the
// environment (QT_QPA_PLATFORM, DISPLAY), and for X11 opens the display and closes it again.
Result probe(const QStringList &arguments, const QProcessEnvironment &environment);

// Connects to the X server at the display ("" for $DISPLAY) and hangs up; false when none answers.
bool canConnect(const QString &display);

// The one line that says why Zy cannot start; empty for a usable result.
QString problem(const Result &result);

} // namespace DisplayProbe
