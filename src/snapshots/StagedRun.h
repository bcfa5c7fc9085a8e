#pragma once

#include "snapshots/StagedModel.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class AppModel;
class SettingsStore;
class QWidget;

// The screenshot run's main road: one private model filled with the demo day, staged screen after
// screen in a fixed order and drawn after each step. Staging is cumulative: every picture sees
// what the steps before it set, until a later step changes it. The settings live in their own
// domain, "zy.snapshot", emptied at the start; the model is never started, so no timer, tray,
// hot key, sound, discovery or calendar runs.
class StagedRun
{
public:
    // The private settings domain's name and the demo values the steps share.
    static constexpr const char *settingsDomain = "zy.snapshot";
    static const QString budgetTask; // "Fix the budget calculation bug"
    static const QString siteKey; // "domain:reddit.com"
    static const QString demoProject; // the project in the editor's title and path
    // Every nearby room of the pictures lies here; nothing ever connects to it.
    static const QString demoAddress; // "127.0.0.1"
    static constexpr quint16 demoPort = 1;

    explicit StagedRun(const QString &directory);
    StagedRun(const StagedRun &) = delete;
    StagedRun &operator=(const StagedRun &) = delete;

    // Empties the private settings domain and builds the model on it, seeded with the demo day,
    // with the clock read once into start(). False, with problem() saying why, when the domain's
    // file cannot be written: the run then draws nothing rather than write elsewhere.
    bool open();
    const QString &problem() const { return m_problem; }

    StagedModel &staged() { return *m_staged; }
    AppModel &model() { return m_staged->model(); }
    SettingsStore &settings() { return m_staged->settings(); }
    // T: the moment the run stands at; every staged time is counted from it.
    const QDateTime &start() const { return m_start; }
    // Moves the model's clock and its `now` together.
    void setNow(const QDateTime &now);

    // Draws the view into "<name>.png" in the folder. A file that cannot be written is noted and
    // the run goes on.
    void shoot(const QString &name, std::unique_ptr<QWidget> view);
    // Every file name written, in order, without ".png".
    const QStringList &written() const { return m_written; }
    // The first file that could not be written, or empty.
    const QString &unwritten() const { return m_unwritten; }

    // A staged session: a new id, nothing drifted or caught, typed; the caller sets the rest.
    static FocusSession session(const QString &task, int minutes, const QDateTime &startedAt, qint64 focusedSeconds);
    static CompletedSession completed(const QString &task, int minutes, qint64 focusedSeconds, int caught);
    // What the editor in front looks like while the demo session runs.
    static ActivitySnapshot editorSnapshot();

private:
    QDir m_folder;
    QString m_problem;
    std::unique_ptr<StagedModel> m_staged;
    QDateTime m_start;
    QStringList m_written;
    QString m_unwritten;
};

// The steps of the run, in the order run() takes them; each stages and shoots its pictures.
namespace StagedSteps {
void idleAndFocus(StagedRun &run); // 01-idle … 02-focus
void driftAndInterventions(StagedRun &run); // 03-suspicious … 08-hint
void breaks(StagedRun &run); // 09-break … 12-break-over
void pagesAndDrawings(StagedRun &run); // 13-done … 24-settings-shortcuts
void workdayRoutine(StagedRun &run); // 30-idle-everything … 39-today-extras
void nudges(StagedRun &run); // 40-nudge-morning … 47-nudge-calendar
void captureAndPanes(StagedRun &run); // 48-quick-capture-start … 53-onboarding-mode
void rewards(StagedRun &run); // 80-idle-smug-hat-debt … 90-settings-extras
void buddies(StagedRun &run); // 60-buddies-intro … 69-settings-buddies
void surprises(StagedRun &run); // the surprise shots, then 105-paperclip-letter … 113-…
} // namespace StagedSteps

namespace Snapshotter {

// The demo day: today's statistics, the recent tasks and the jar.
void seed(AppModel &model);
// The routine: the day plan with its breadcrumb and nine earlier days for the patterns.
void seedRoutine(AppModel &model);

// The galleries of guests and costumes, the tray glyph in every costume and one guest card per
// occasion with a visit, in order, each with its file name (without ".png").
QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> surpriseShots(AppModel &model);

// Runs every step into the folder. The answer is what went wrong, in one line, or empty.
QString stagedRun(const QString &directory, QStringList *written = nullptr);

} // namespace Snapshotter
