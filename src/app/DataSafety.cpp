#include "app/DataSafety.h"

#include "companion/CueSounds.h"
#include "companion/Notifier.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace DataSafety {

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
    Storage::removeTemporaryFiles({ UserDefaults::folder(), Storage::directory(), soundCache });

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
