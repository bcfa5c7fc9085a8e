#include "app/DataSafety.h"

#include "companion/CueSounds.h"
#include "companion/Notifier.h"
#include "sensing/LearnedRules.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/ProgressStore.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace DataSafety {

QStringList storeFileNames()
{
    return { HistoryStore::fileName, JarStore::fileName, PlanStore::fileName, ProgressStore::fileName,
        LearnedRules::fileName, QStringLiteral("buddies.json") };
}

QString noticeTitle(const QString &fileName)
{
    return QStringLiteral("Zy could not save ") + fileName;
}

QString noticeBody(const QString &error)
{
    return error
        + QStringLiteral(". Zy keeps what it has and tries again with every change. Free some disk space before "
                         "you quit Zy, or what was not saved is lost.");
}

void prepare()
{
    if (Storage::disabled())
        return;
    const QString soundCache = CueSounds::folder();
    Storage::makePrivate({ UserDefaults::folder(), Storage::directory(), QFileInfo(soundCache).path(), soundCache });
    Storage::removeTemporaryFiles(UserDefaults::folder(), { UserDefaults::standardFileName });
    Storage::removeTemporaryFiles(Storage::directory(), storeFileNames());
    Storage::removeTemporaryFiles(soundCache, CueSounds::fileNames());

    Storage::setWriteFailureHandler([](const QString &fileName, const QString &error) {
        auto post = [title = noticeTitle(fileName), body = noticeBody(error)] { Notifier::post(title, body); };
        // A save may fail before the notifications are set up, or off the main thread: then the
        // notice waits for the event loop.
        QCoreApplication *app = QCoreApplication::instance();
        if (Notifier::sink() && app && QThread::currentThread() == app->thread())
            post();
        else if (app)
            QMetaObject::invokeMethod(app, post, Qt::QueuedConnection);
    });
}

} // namespace DataSafety
