#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/DataSafety.h"
#include "app/ZyIcon.h"
#include "companion/views/AccessibleEvents.h"
#include "companion/views/AccessiblePopups.h"
#include "companion/views/AccessibleWindows.h"
#include "companion/views/AppIcon.h"
#include "companion/views/FileDialogs.h"
#include "engine/AppModel.h"
#include "platform/AppInstance.h"
#include "platform/AudioOut.h"
#include "platform/AudioStream.h"
#include "platform/ComposeTable.h"
#include "platform/FontLibrary.h"
#include "platform/MediaDevicesInUse.h"
#include "platform/NotificationSink.h"
#include "platform/Platform.h"
#include "platform/PointerThemes.h"
#include "platform/XdgFolders.h"
#include "platform/linux/BrowserBridgeLinux.h"
#include "platform/linux/DisplayProbe.h"
#include "platform/linux/IcsCalendarSource.h"
#include "storage/SaveWriter.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace {

// The platform's facilities the model runs on. Built only when the launch gets as far as the
// model, and kept until the model is gone.
struct LiveFacilities
{
    explicit LiveFacilities(SettingsStore &settings)
        : calendarSource(settings.calendarFolder())
    {
        QObject::connect(&settings, &SettingsStore::calendarFolderChanged, &calendarSource,
            [this](const QString &folder) { calendarSource.setFolder(folder); });
    }
    // The recordings' output first: it picks the media backend before anything else uses sound.
    std::unique_ptr<AudioOut> audioOut = AudioOut::create();
    std::unique_ptr<NotificationSink> notifications = NotificationSink::create();
    std::unique_ptr<MediaDevicesInUse> mediaInUse = MediaDevicesInUse::create();
    Platform platform = Platform::create();
    BrowserBridgeLinux browserBridge;
    IcsCalendarSource calendarSource;
};

// One line on the terminal, for a launch that ends without running.
void say(const QString &line)
{
    std::fputs((QStringLiteral("zy: ") + line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

// The writer while its saves may still need the quit's wait. Set once the launch holds its lock.
SaveWriter *writerToFinish = nullptr;

// Ends the process here, with `code`: no exit handler and no static destructor runs. Libraries
// keep threads and global objects of their own whose teardown at the process's end may wait
// forever or crash (the sound server's client stopping its loop while the server goes, a stream
// that still plays); nothing of Zy's is left to them. When a write is still under way the lock
// goes with the process: that write can never land after another Zy took the lock and read the
// file.
[[noreturn]] void endNow(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// Where the user is told what the end of this Zy left unsaved. Set once the facilities are made.
NotificationSink *endNotices = nullptr;
// The part of the quit's bound kept for telling the user what was not saved.
constexpr int noticeMs = 500;

// Gives what is still to be written what is left of the quit's bound but the moment to tell the
// user what did not make it (the log names it too); answers whether all of it did.
bool finishSaves(const QDeadlineTimer &bound)
{
    SaveWriter *writer = std::exchange(writerToFinish, nullptr);
    if (!writer)
        return true;
    QStringList notSaved;
    if (writer->finish(int(std::max<qint64>(0, bound.remainingTime() - noticeMs)), &notSaved))
        return true;
    if (endNotices && !notSaved.isEmpty()) {
        endNotices->postBeforeTheEnd(DataSafety::noticeTitle(notSaved.join(QStringLiteral(", "))),
            DataSafety::notSavedAtTheEndBody(notSaved), int(bound.remainingTime()));
    }
    return false;
}

// The display's end: Qt ends the process with 1 when the display's connection breaks, from inside
// its event loop. The saves get the same bound as at a quit and the user is told what did not
// make it, before anything else of the end runs; then the process ends as Qt would have it end.
[[noreturn]] void endWithTheDisplay()
{
    finishSaves(QDeadlineTimer(SaveWriter::quitBoundMs));
    endNow(1);
}

// Any other end that does not come back through main (exit() called elsewhere): the same bounded
// saves, once the exit handlers registered after this one have run.
void finishSavesAtExit()
{
    if (!finishSaves(QDeadlineTimer(SaveWriter::quitBoundMs)))
        endNow(1);
}

} // namespace

// The writer's log category, made before the exit hook is registered.
Q_DECLARE_LOGGING_CATEGORY(lcStorage)

int main(int argc, char *argv[])
{
    // Before anything reads a folder from the environment, while Zy is one thread: a relative
    // XDG folder names nothing (Zy leaves its working folder for the root), and neither Zy, its
    // libraries nor the programs it starts may use one.
    const QStringList ignoredFolders = XdgFolders::dropRelative();
    // The subcommands only talk to the Zy that runs: no display, no settings, no second Zy.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const CommandLine line = CommandLine::parse(arguments);
        switch (line.kind) {
        case CommandLine::Kind::help:
            std::fputs(CommandLine::help().toLocal8Bit().constData(), stdout);
            return 0;
        case CommandLine::Kind::usage:
            say(line.error);
            return CommandLine::badUsage;
        case CommandLine::Kind::send: {
            QCoreApplication core(argc, argv);
            const AppInstance::Sent sent = AppInstance::sendToRunning(line.command);
            if (sent.result != AppInstance::Sent::Result::done)
                say(sent.message);
            else if (!sent.message.isEmpty())
                std::fputs((sent.message + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
            // Straight out: Qt's bus thread may still be reading a message from the bus when the
            // static teardown starts, and then warns on stderr. Nothing is left to save.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(sent.result == AppInstance::Sent::Result::done ? 0 : CommandLine::failed);
        }
        case CommandLine::Kind::launch:
            break;
        }
    }
    // Said by the Zy that runs alone: a command line's answer stays the command's.
    XdgFolders::logIgnored(ignoredFolders);

    // Without a display Qt aborts with a core dump; find out first and say what is missing. The
    // screenshots need no display: they are drawn off screen when there is none. What fails
    // Qt's own start after all is said the same way (StartGuard), never an abort.
    std::optional<DisplayProbe::StartGuard> starting;
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const DisplayProbe::Result display = DisplayProbe::probe(arguments, QProcessEnvironment::systemEnvironment());
        if (!display.usable()) {
            if (AppDelegate::snapshotFolder(arguments).isEmpty()) {
                say(DisplayProbe::problem(display));
                return 1;
            }
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        starting.emplace(display, say);
    }

    // While Zy is still one thread: the environment must not change once threads may start
    // processes.
    AudioOut::chooseBackend();
    // Qt's compose table is read on the first key press, and each pointer shape the first time
    // a window shows it, on the main thread: from outside the home, made ready on another thread.
    // Each thread starts only once the environment is set, and touches no Qt: the first thread to
    // make a Qt object would be taken for Qt's main thread.
    std::function<void()> composing = ComposeTable::prepare();
    std::function<void()> linking = PointerThemes::prepare();
    // A disk that never answers holds these threads alone; nothing waits for them.
    for (std::function<void()> *work : { &composing, &linking }) {
        if (*work)
            std::thread(std::move(*work)).detach();
    }
    // Zy keeps no settings of Qt's, and nothing of the process writes or reads any: every QSettings
    // points where no file can be. Qt's file dialog would keep its last folders in Qt's own file
    // (QtProject.conf in the user's configuration folder), read on the main thread when a dialog
    // is made and written when it goes; each dialog starts afresh instead.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QApplication app(argc, argv);
    starting.reset();
    // The font folders are read once, on a thread of their own while the start goes on (the first
    // text waits for them), and never looked at again while Zy runs: the font library would
    // otherwise look at them all again on the main thread every half minute. Only now: the
    // reading reads the environment, which the application object's making changes (Qt's X11
    // connection takes the launcher's DESKTOP_STARTUP_ID out of it).
    FontLibrary::readInBackground();
    // The X resources the pointer's library asks for at the first shape: read on another thread,
    // never by Xlib on the main thread (at the first window that shows a shape of its own).
    PointerThemes::readResourcesInBackground();
    // Qt draws no picture from the user's icon themes: Zy looks those up itself.
    AppIcon::keepQtToOwnIcons();
    // Before anything asks for the application's accessible interface: open menus are on the
    // accessibility bus.
    exposePopupsToAccessibility();
    // Before any window is made: each reads as a frame, and the boxes inside it do not.
    exposeWindowsToAccessibility();
    // Before any window is made: what is built unseen says nothing until it shows, and a field's
    // caret and text reach screen readers only once its focus has.
    filterAccessibleEvents();
    QApplication::setApplicationName(QStringLiteral("Zy"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZU!"));
    QApplication::setOrganizationName(QStringLiteral("Zy"));
#ifdef ZY_VERSION
    QApplication::setApplicationVersion(QStringLiteral(ZY_VERSION));
#endif
    // Every window carries Zy's icon, and desktops match the windows to zy.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("zy"));
    QGuiApplication::setWindowIcon(ZyIcon::windowIcon());
    // A tray program: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Torn down in the reverse order: the delegate with the model, the writer of the saves, then
    // the facilities the model ran on, and only then the single instance, whose lock says that
    // this Zy still runs.
    std::unique_ptr<AppInstance> instance;
    std::unique_ptr<LiveFacilities> live;
    std::unique_ptr<SaveWriter> writer;
    AppDelegate::Launch launch = AppDelegate::Launch::live(QApplication::arguments());
    launch.makeModel = [&live, &writer] {
        // This Zy holds the lock: from here on its files are written on a thread of their own,
        // so that a slow disk never holds up the main thread.
        writer = std::make_unique<SaveWriter>();
        Storage::setWriter(writer.get());
        writerToFinish = writer.get();
        DataSafety::prepare();
        SettingsStore &settings = SettingsStore::shared();
        live = std::make_unique<LiveFacilities>(settings);
        endNotices = live->notifications.get();
        AppModel::Facilities facilities;
        facilities.frontWindow = live->platform.frontWindow.get();
        facilities.trust = live->platform.trust.get();
        facilities.idleMonitor = live->platform.idleMonitor.get();
        facilities.appControl = live->platform.appControl.get();
        facilities.browserBridge = &live->browserBridge;
        facilities.calendarSource = &live->calendarSource;
        facilities.audioOut = live->audioOut.get();
        facilities.notifications = live->notifications.get();
        facilities.mediaInUse = live->mediaInUse.get();
        return std::make_unique<AppModel>(settings, std::move(facilities));
    };

    auto owned = std::make_unique<AppDelegate>(std::move(launch));
    AppDelegate &delegate = *owned;
    switch (delegate.applicationDidFinishLaunching()) {
    case AppDelegate::Outcome::snapshot: {
        const QString folder = AppDelegate::snapshotFolder(QApplication::arguments());
        const QByteArray line = "Snapshots written to " + QFileInfo(folder).absoluteFilePath().toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        return 0;
    }
    case AppDelegate::Outcome::forwarded:
        return 0;
    case AppDelegate::Outcome::snapshotFailed:
    case AppDelegate::Outcome::alreadyRunning:
    case AppDelegate::Outcome::notAnswering:
    case AppDelegate::Outcome::lockFailed:
    case AppDelegate::Outcome::forwardedInPart:
        say(delegate.failure());
        return 1;
    case AppDelegate::Outcome::testHost:
    case AppDelegate::Outcome::running:
        break;
    }
    // Out of the home the desktop started Zy in, once the command line was read.
    FileDialogs::leaveTheWorkingFolder();
    // Registered once everything the saves' answers reach is made: what is made after the hook is
    // destroyed before it runs.
    if (writerToFinish) {
        lcStorage();
        std::atexit(&finishSavesAtExit);
        DisplayProbe::whenLost(&endWithTheDisplay);
    }
    app.exec();
    // Quit, a termination signal or the session's end: what is still to be written and the lock
    // share one bound, and the lock goes only after the saves. Nothing else here touches the
    // disk on this thread: on a slow one every call would come on top of the bound.
    const QDeadlineTimer bound(SaveWriter::quitBoundMs);
    const bool saved = finishSaves(bound);
    instance = delegate.releaseInstance();
    if (!saved) {
        // A write the disk still holds: everything else is taken down as at any quit, but the
        // lock stays until the process is gone, and with it that write.
        owned.reset();
        live.reset();
        endNow(1);
    }
    if (instance)
        instance->letGo(int(bound.remainingTime()));
    // Zy's own objects go (the programs it started end with them); the libraries' teardown is
    // left out, as at every end of a Zy that ran.
    owned.reset();
    live.reset();
    endNow(0);
}
