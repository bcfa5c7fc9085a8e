/*
 * Runs the staged part of the pictures: it empties a settings domain, builds one model on it and
 * passes that model through the steps in a fixed order. Each step changes the model and hands a
 * view to shoot(), which renders it at once, so a picture shows the state at that moment. open()
 * has to succeed before anything else, because the accessors and setNow() dereference the model it
 * creates. Names drawn and the first failed file gather in the run and are reported at the end.
 */
#include "snapshots/StagedRun.h"

#include "snapshots/Snapshotter.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUuid>
#include <QWidget>

const QString StagedRun::budgetTask = QStringLiteral("Fix the budget calculation bug");
const QString StagedRun::siteKey = QStringLiteral("domain:reddit.com");
const QString StagedRun::demoProject = QStringLiteral("atlas");
const QString StagedRun::demoAddress = QStringLiteral("127.0.0.1");

StagedRun::StagedRun(const QString &directory)
    : m_folder(directory)
{
}

bool StagedRun::open()
{
    // Nothing of an earlier run is kept: the domain starts empty. If its file cannot be written,
    // the run stops rather than let a setting land anywhere else.
    const QString file = UserDefaults::folder() + QLatin1Char('/') + QLatin1String(settingsDomain)
        + QStringLiteral(".json");
    QDir().mkpath(UserDefaults::folder());
    if (QFile::exists(file) && !QFile::remove(file)) {
        m_problem = QStringLiteral("Cannot empty the screenshot settings \"") + file + QStringLiteral("\".");
        return false;
    }
    // An empty object is written at once, which proves the file can be written before the settings
    // open on it. This comes before StagedModel switches Storage off.
    if (!Storage::writeAtomically(file, QByteArrayLiteral("{}\n"))) {
        m_problem = QStringLiteral("Cannot write the screenshot settings \"") + file + QStringLiteral("\".");
        return false;
    }
    std::unique_ptr<UserDefaults> defaults = UserDefaults::suite(QLatin1String(settingsDomain));
    m_start = QDateTime::currentDateTime();
    m_staged = std::make_unique<StagedModel>(std::move(defaults), m_start);
    settings().setPersonality(Personality::passiveAggressive);
    Snapshotter::seed(model());
    // start() is taken from the staged clock, and setNow() gives the model the same moment, so
    // times counted back from start() agree with both.
    m_start = m_staged->clock().now();
    setNow(m_start);
    model().setPhase(Phase::idle);
    return true;
}

void StagedRun::setNow(const QDateTime &now)
{
    m_staged->clock().set(now);
    model().setNow(now);
}

// Owns the view and destroys it on return, before the next state is staged. A null view is passed
// over and counts neither as written nor as failed.
void StagedRun::shoot(const QString &name, std::unique_ptr<QWidget> view)
{
    if (!view)
        return;
    const QString file = m_folder.filePath(name + QStringLiteral(".png"));
    if (Snapshotter::render(*view, file))
        m_written << name;
    else if (m_unwritten.isEmpty())
        m_unwritten = file;
}

// The focused seconds are given apart from the start time, so they may differ: 02-focus starts 61
// seconds back with 58 focused. The status seed is drawn anew for each session, from 0 to 999.
FocusSession StagedRun::session(const QString &task, int minutes, const QDateTime &startedAt, qint64 focusedSeconds)
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.task = task;
    session.minutes = minutes;
    session.startedAt = startedAt;
    session.focusedSeconds = focusedSeconds;
    session.statusSeed = int(QRandomGenerator::global()->bounded(1000));
    session.origin = SessionOrigin::typed;
    return session;
}

CompletedSession StagedRun::completed(const QString &task, int minutes, qint64 focusedSeconds, int caught)
{
    CompletedSession done;
    done.task = task;
    done.minutes = minutes;
    done.focusedSeconds = focusedSeconds;
    done.caught = caught;
    done.origin = SessionOrigin::typed;
    return done;
}

ActivitySnapshot StagedRun::editorSnapshot()
{
    ActivitySnapshot editor;
    editor.bundleID = QStringLiteral("code");
    editor.appName = QStringLiteral("VS Code");
    // The project name stands in both title and path, so the two agree.
    editor.windowTitle = QStringLiteral("smart_search.py \u2014 ") + demoProject;
    editor.documentPath = QStringLiteral("file:///home/me/") + demoProject + QStringLiteral("/smart_search.py");
    editor.isBrowser = false;
    return editor;
}

namespace Snapshotter {

QString stagedRun(const QString &directory, QStringList *written)
{
    StagedRun run(directory);
    // On this early return `written` is left untouched; the caller takes an empty list together
    // with a problem as a run that drew nothing.
    if (!run.open())
        return run.problem();
    StagedSteps::idleAndFocus(run);
    StagedSteps::driftAndInterventions(run);
    StagedSteps::breaks(run);
    StagedSteps::pagesAndDrawings(run);
    StagedSteps::workdayRoutine(run);
    StagedSteps::nudges(run);
    StagedSteps::captureAndPanes(run);
    // The rewards go before the buddies although their file names carry higher numbers; they end
    // by putting the extras, the progress and the clock back for the steps that follow.
    StagedSteps::rewards(run);
    StagedSteps::buddies(run);
    StagedSteps::surprises(run);
    if (written)
        *written = run.written();
    if (run.unwritten().isEmpty())
        return {};
    return QStringLiteral("Cannot write the picture \"") + run.unwritten() + QStringLiteral("\".");
}

} // namespace Snapshotter
