#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zy"));
    QApplication::setOrganizationName(QStringLiteral("Zy"));
    // A tray program: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    SettingsStore &settings = SettingsStore::shared();
    HistoryStore history;
    PlanStore plan;
    JarStore jar;
    ProgressStore progress;

    history.setPersist(settings.keepHistory());
    QObject::connect(&settings, &SettingsStore::keepHistoryChanged, &history, [&history](bool keep) {
        history.setPersist(keep);
        if (!keep)
            Storage::deleteFile(HistoryStore::fileName);
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] {
        history.saveIfNeeded();
        plan.saveIfNeeded();
        jar.saveIfNeeded();
        progress.saveIfNeeded();
    });

    return app.exec();
}
