#include "engine/AppModel.h"
#include "platform/AudioOut.h"
#include "platform/AudioStream.h"
#include "platform/MediaDevicesInUse.h"
#include "platform/NotificationSink.h"
#include "platform/Platform.h"
#include "platform/linux/BrowserBridgeLinux.h"
#include "platform/linux/IcsCalendarSource.h"
#include "storage/SettingsStore.h"

#include <QApplication>

// Builds the platform facilities, the settings and the model with every store and engine, and
// runs the event loop. The tray icon, the popover and the rest of the launch sequence come with
// the application shell.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zy"));
    QApplication::setOrganizationName(QStringLiteral("Zy"));
    // A tray program: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    SettingsStore &settings = SettingsStore::shared();

    // The recordings' output first: it picks the media backend before anything else uses sound.
    const std::unique_ptr<AudioOut> audioOut = AudioOut::create();
    const std::unique_ptr<NotificationSink> notifications = NotificationSink::create();
    const std::unique_ptr<MediaDevicesInUse> mediaInUse = MediaDevicesInUse::create();
    Platform platform = Platform::create();
    BrowserBridgeLinux browserBridge;
    IcsCalendarSource calendarSource(settings.calendarFolder());
    QObject::connect(&settings, &SettingsStore::calendarFolderChanged, &calendarSource,
        [&calendarSource](const QString &folder) { calendarSource.setFolder(folder); });

    AppModel::Facilities facilities;
    facilities.frontWindow = platform.frontWindow.get();
    facilities.trust = platform.trust.get();
    facilities.idleMonitor = platform.idleMonitor.get();
    facilities.appControl = platform.appControl.get();
    facilities.browserBridge = &browserBridge;
    facilities.calendarSource = &calendarSource;
    facilities.audioOut = audioOut.get();
    facilities.notifications = notifications.get();
    facilities.mediaInUse = mediaInUse.get();

    AppModel model(settings, std::move(facilities));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &model, [&model] { model.persistAll(); });
    model.start();

    return app.exec();
}
