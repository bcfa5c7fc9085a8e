// The X resources' reading for the pointer's library, apart from the rest: Xlib's headers define
// names (None, Status, Bool...) that no other file may see, so this file is compiled on its own.
#include "platform/PointerThemes.h"

#include "platform/ForeignFile.h"
#include "platform/XdgFolders.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <sys/utsname.h>

#include <X11/Xlib.h>
#include <X11/Xresource.h>

namespace {

// A database read on another thread, destroyed unless it was handed to the display.
struct ReadDatabase
{
    XrmDatabase database = nullptr;
    ~ReadDatabase()
    {
        if (database)
            XrmDestroyDatabase(database);
    }
};

// The display's database, kept reachable for the run: the display never owns one given to it.
XrmDatabase keptDatabase = nullptr;

} // namespace

namespace PointerThemes {

void readResourcesInBackground()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display || XrmGetDatabase(display))
        return;
    // What Xlib would read, in its order: the server's database (in hand already, from the
    // connection's start) or else ~/.Xdefaults, then the file of this host's resources.
    const char *server = XResourceManagerString(display);
    XrmInitialize();
    keptDatabase = XrmGetStringDatabase(server ? server : "");
    if (!keptDatabase)
        return;
    XrmSetDatabase(display, keptDatabase);
    const std::string home = QFile::encodeName(XdgFolders::home()).toStdString();
    std::string host = home + "/.Xdefaults-";
    if (const char *named = std::getenv("XENVIRONMENT"); named && *named) {
        host = named;
    } else {
        struct utsname name = {};
        if (::uname(&name) == 0)
            host += name.nodename;
    }
    const std::string defaults = server ? std::string() : home + "/.Xdefaults";
    const auto read = std::make_shared<ReadDatabase>();
    ForeignFile::run(
        [read, defaults, host] {
            XrmDatabase database = defaults.empty() ? nullptr : XrmGetFileDatabase(defaults.c_str());
            if (XrmDatabase own = XrmGetFileDatabase(host.c_str()))
                XrmMergeDatabases(own, &database);
            read->database = database;
            return true;
        },
        qGuiApp,
        [read, display](std::optional<bool>) {
            if (!read->database || XrmGetDatabase(display) != keptDatabase)
                return;
            // The files' values over the server's, as Xlib merges them.
            XrmMergeDatabases(std::exchange(read->database, nullptr), &keptDatabase);
            XrmSetDatabase(display, keptDatabase);
        });
}

} // namespace PointerThemes
