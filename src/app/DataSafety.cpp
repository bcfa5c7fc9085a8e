/*
 * Puts failed saves and unreadable files into words for the user, and connects Storage's reports
 * to desktop notifications. prepare() readies the folders and then registers two handlers; when
 * one is called, the title and body are built here and postNotice() delivers them. An errno is
 * sorted into a Cause and a file name becomes a phrase through subject(), and the one-line answer
 * from saveFailure() uses the same two steps, so it names a failure in the same words as the
 * notification.
 */
#include "app/DataSafety.h"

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
#include <QHash>
#include <QThread>

#include <cerrno>

namespace DataSafety {

QStringList storeFileNames()
{
    // prepare() passes these names when it clears temporary copies from the data folder, so a new
    // store has to be added here to be covered. The settings file is missing on purpose: it is in
    // the config folder and is named separately there.
    return { HistoryStore::fileName, JarStore::fileName, PlanStore::fileName, ProgressStore::fileName,
        LearnedRules::fileName, QStringLiteral("buddies.json") };
}

QString noticeTitle(const QString &fileName)
{
    return QStringLiteral("ZU! could not save ") + fileName;
}

namespace {

// Wording and advice are both chosen from this sorting, so they cannot disagree about what an
// errno means.
enum class Cause { noSpace, readOnly, ioError, permission, tooLarge, other };

Cause causeOf(int systemError)
{
    // A used-up quota counts as a full disk, since freeing space helps with both. A value not
    // listed, 0 included, becomes other and is explained by the system's own text.
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return Cause::noSpace;
    case EROFS:
        return Cause::readOnly;
    case EIO:
        return Cause::ioError;
    case EACCES:
    case EPERM:
        return Cause::permission;
    case EFBIG:
        return Cause::tooLarge;
    default:
        return Cause::other;
    }
}

} // namespace

QString cause(int systemError, const QString &error)
{
    switch (causeOf(systemError)) {
    case Cause::noSpace:
        return QStringLiteral("no space left on the disk");
    case Cause::readOnly:
        return QStringLiteral("the disk is read-only");
    case Cause::ioError:
        return QStringLiteral("the disk reported an input/output error");
    case Cause::permission:
        return QStringLiteral("ZU! is not allowed to write there");
    case Cause::tooLarge:
        // Whole megabytes by integer division: a limit of 4194304 bytes reads as 4.
        return QStringLiteral("it would be larger than the ") + QString::number(Storage::maxFileBytes / (1024 * 1024))
            + QStringLiteral(" MB ZU! keeps in one file");
    // Leaves the switch for the fallback below. With no default label, a compiler can warn when a
    // new Cause has no wording.
    case Cause::other:
        break;
    }
    // The caller's text wins over the one looked up from the errno. Its first letter is lowered
    // because it follows a colon in saveFailure(): "Permission denied" becomes "permission
    // denied". The empty check has to come first, as front() needs a character.
    const QString text = error.isEmpty() ? qt_error_string(systemError) : error;
    return text.isEmpty() ? text : text.front().toLower() + text.mid(1);
}

QString subject(const QString &fileName)
{
    static const QHash<QString, QString> subjects {
        { JarStore::fileName, QStringLiteral("the jar") },
        { HistoryStore::fileName, QStringLiteral("the history") },
        { PlanStore::fileName, QStringLiteral("the plan") },
        { ProgressStore::fileName, QStringLiteral("the trophies and streaks") },
        { LearnedRules::fileName, QStringLiteral("the learned rules") },
        { UserDefaults::standardFileName, QStringLiteral("the settings") },
        { QStringLiteral("buddies.json"), QStringLiteral("the remembered buddies") },
    };
    // A file without an entry is called by its own name, so the sentences built around it still
    // read.
    return subjects.value(fileName, fileName);
}

QString notSavedAtTheEndBody(const QStringList &fileNames)
{
    QString what;
    for (qsizetype i = 0; i < fileNames.size(); ++i) {
        // The separator goes before each name but the first, and the last one gets "and": three
        // files give "the jar, the history and the plan", two give "the jar and the history".
        if (i > 0)
            what += i + 1 == fileNames.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        what += subject(fileNames.at(i));
    }
    return QStringLiteral("The disk was too slow: ZU! had to quit before it could save the latest changes to ") + what
        + QStringLiteral(", and they are lost.");
}

QString saveFailure(const QString &fileName, int systemError, const QString &error)
{
    return QStringLiteral("ZU! could not save ") + subject(fileName) + QStringLiteral(": ") + cause(systemError, error)
        + QLatin1Char('.');
}

QString noticeBody(int systemError, const QString &error)
{
    QString advice;
    // Each advice is an imperative without a full stop, because " before you quit ZU!" is appended
    // to it below.
    switch (causeOf(systemError)) {
    case Cause::noSpace:
        advice = QStringLiteral("Free some disk space");
        break;
    case Cause::readOnly:
        advice = QStringLiteral("Make the disk writable again");
        break;
    case Cause::ioError:
        advice = QStringLiteral("Check the disk");
        break;
    case Cause::permission:
        advice = QStringLiteral("Give ZU! back the right to write in its folders");
        break;
    case Cause::tooLarge:
        advice = QStringLiteral("Take out what you no longer need (old thoughts in the jar, for one)");
        break;
    case Cause::other:
        advice = QStringLiteral("Make sure ZU! can write its files");
        break;
    }
    const QString reason = cause(systemError, error);
    // cause() gives a phrase meant for the middle of a sentence; here it opens the body, so its
    // first letter is raised again.
    return reason.front().toUpper() + reason.mid(1)
        + QStringLiteral(". ZU! keeps what it has and tries again with every change. ") + advice
        + QStringLiteral(" before you quit ZU!, or what was not saved is lost.");
}

QString readNoticeTitle(const Storage::ReadProblem &problem)
{
    // An empty keptAs means the file was not moved aside but could not be read and stays where it
    // is; readNoticeBody() makes the same distinction, so title and body agree.
    return (problem.keptAs.isEmpty() ? QStringLiteral("ZU! could not read ") : QStringLiteral("ZU! set aside "))
        + problem.fileName;
}

QString readNoticeBody(const Storage::ReadProblem &problem)
{
    const QString what = subject(problem.fileName);
    if (!problem.keptAs.isEmpty())
        return QStringLiteral("ZU! could not use it and starts ") + what
            + QStringLiteral(" afresh. The file is kept as “") + problem.keptAs + QStringLiteral("” in ")
            + problem.folder + QLatin1Char('.');
    QString reason;
    QString advice;
    // cause() is not used here because its phrases speak of writing. Only the causes with a
    // wording for reading have a case; the rest, a full disk included, take the reported text.
    switch (causeOf(problem.systemError)) {
    case Cause::ioError:
        reason = QStringLiteral("The disk reported an input/output error");
        advice = QStringLiteral("Check the disk");
        break;
    case Cause::permission:
        reason = QStringLiteral("ZU! is not allowed to read it");
        advice = QStringLiteral("Give ZU! back the right to read its files");
        break;
    default:
        reason = problem.error.isEmpty() ? qt_error_string(problem.systemError) : problem.error;
        advice = QStringLiteral("Make sure ZU! can read it");
        break;
    }
    return reason + QStringLiteral(". ZU! leaves the file as it is and saves nothing into it until it starts again: ")
        + QStringLiteral("what changes in ") + what + QStringLiteral(" meanwhile is lost when ZU! quits. ") + advice
        + QStringLiteral(", then start ZU! again.");
}

namespace {

// A file may fail before the notifications are set up, or off the main thread: then the notice
// waits for the event loop.
void postNotice(const QString &title, const QString &body)
{
    // Title and body are captured by value, since a queued call runs after this function has
    // returned.
    auto post = [title, body] { Notifier::post(title, body); };
    QCoreApplication *app = QCoreApplication::instance();
    // Posting directly needs both a sink and the application's own thread. Otherwise the call is
    // queued to that thread, where the sink may be set by the time it runs. Without an application
    // object there is nothing to queue on and no notice is posted.
    if (Notifier::sink() && app && QThread::currentThread() == app->thread())
        post();
    else if (app)
        QMetaObject::invokeMethod(app, post, Qt::QueuedConnection);
}

} // namespace

void prepare()
{
    // Returning here also leaves both handlers unregistered, so no notices come from them.
    if (Storage::disabled())
        return;
    Storage::makePrivate({ UserDefaults::folder(), Storage::directory() });
    // Each folder is given only the names of the files kept in it, so the cleanup is limited to
    // temporary copies of those.
    Storage::removeTemporaryFiles(UserDefaults::folder(), { UserDefaults::standardFileName });
    Storage::removeTemporaryFiles(Storage::directory(), storeFileNames());

    // Nothing here counts calls: one notice per file depends on how often Storage calls the
    // handler. The lambdas capture nothing, so they stay valid however long Storage holds them.
    Storage::setWriteFailureHandler([](const QString &fileName, const QString &error, int systemError) {
        postNotice(noticeTitle(fileName), noticeBody(systemError, error));
    });
    Storage::setReadProblemHandler(
        [](const Storage::ReadProblem &problem) { postNotice(readNoticeTitle(problem), readNoticeBody(problem)); });
}

} // namespace DataSafety
