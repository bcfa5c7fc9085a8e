/*
 * Pictures the panels that step in when the user drifts. All shots but the hint start from
 * stage(), which gives the model a running session, a distraction and a way back; the shot then
 * adds its own settings, present() names the kind of intervention and root() builds the panel. The
 * order matters: the panel is built last, over a model that already holds the whole scene. The
 * shots work only on the staged model, apart from the editor's desktop entry, which is a real file
 * in a temporary folder.
 */
#include "snapshots/Shots.h"

#include "companion/Memory.h"
#include "companion/Voice.h"
#include "panels/HintBubble.h"
#include "panels/InterventionRoot.h"
#include "snapshots/StagedModel.h"
#include "storage/HistoryStore.h"
#include "storage/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// The desktop entry of the editor the user was working in: written for the picture, with the
// icon theme's editor icon by path where the system has one (else the card's neutral icon).
std::optional<QString> editorEntry()
{
    // Static, so the folder and the entry in it last until the program ends; as a local it would
    // be removed on return and the path handed out would point at nothing.
    static QTemporaryDir folder;
    const QString entry = folder.filePath(QStringLiteral("org.example.Editor.desktop"));
    // Written on the first call only; later shots find the file and reuse it.
    if (!QFileInfo::exists(entry)) {
        // The plain theme name stays in use when neither path below exists. Otherwise the first
        // file found wins, so the order of the paths is their preference.
        QString icon = QStringLiteral("accessories-text-editor");
        for (const QString &path :
            { QStringLiteral("/usr/share/icons/Adwaita/48x48/legacy/accessories-text-editor.png"),
                QStringLiteral("/usr/share/icons/hicolor/48x48/apps/accessories-text-editor.png") }) {
            if (QFileInfo(path).isFile()) {
                icon = path;
                break;
            }
        }
        QFile file(entry);
        if (file.open(QIODevice::WriteOnly))
            file.write("[Desktop Entry]\nType=Application\nName=Text Editor\nIcon=" + icon.toUtf8() + "\n");
    }
    return entry;
}

// A session on the budget bug, drifted onto Reddit for a while, the editor saved as the way back.
void stage(StagedModel &staged)
{
    AppModel &model = staged.model();
    model.startSession(QStringLiteral("Fix the budget calculation bug"), 50, std::nullopt, std::nullopt,
        SessionOrigin::typed, std::nullopt);
    // The model keeps its own present time, which is brought in line with the staged clock here
    // before the rest of the scene is set.
    model.setNow(staged.clock().now());

    ActivitySnapshot reddit;
    reddit.bundleID = QStringLiteral("firefox-esr");
    reddit.appName = QStringLiteral("Firefox");
    reddit.windowTitle = QStringLiteral("r/personalfinance — Reddit");
    reddit.domain = QStringLiteral("reddit.com");
    reddit.isBrowser = true;
    model.setContext(reddit);
    // The key carries the same domain as the snapshot above, with the prefix \"domain:\". The
    // allowed-times shot repeats this key as its target, so the two have to change together.
    model.setRelevance(Relevance::distracting(QStringLiteral("Reddit"), QStringLiteral("domain:reddit.com")));

    RestorePoint point;
    point.snapshot.bundleID = QStringLiteral("org.gnome.TextEditor");
    point.snapshot.appName = QStringLiteral("Text Editor");
    point.snapshot.windowTitle = QStringLiteral("budget.py — ~/work/ledger");
    point.snapshot.documentPath = QStringLiteral("file:///home/sam/work/ledger/budget.py");
    // The documents and titles are invented, but this path leads to an existing entry, so the name
    // and icon can be read from it.
    point.appPath = editorEntry();
    model.setRestorePoint(point);
    // In seconds: 134 is 2 minutes 14 seconds.
    model.setDistractionStreak(134);

    model.history().updateToday([](DayStats &day) {
        // The index operator adds an empty entry when Reddit has none yet, so this works on a
        // blank day too. Both figures are assigned, not added, and so come out the same whatever
        // the day held before.
        day.distractions[QStringLiteral("Reddit")].count = 3;
        day.caught = 2;
    });
}

void present(StagedModel &staged, InterventionKind kind)
{
    // The model holds the intervention and the one on show separately. Both get the same kind
    // here, as no other code in the shot carries the first over to the second.
    staged.model().setIntervention(kind);
    staged.model().setShownIntervention(kind);
}

std::unique_ptr<QWidget> root(StagedModel &staged)
{
    auto view = std::make_unique<InterventionRoot>(staged.model());
    view->setAttribute(Qt::WA_TranslucentBackground);
    return view;
}

} // namespace

QList<Shot> InterventionShots::shots()
{
    return {
        { QStringLiteral("04-caught"),
            [](StagedModel &staged) {
                stage(staged);
                staged.settings().setStoredStakes(true);
                staged.settings().setStakeForfeit(QStringLiteral("20 push-ups"));
                MemoryFacts facts;
                // Matches the three Reddit visits that stage() files for today, so the remembered
                // line and the day's tally agree. Change both together.
                facts.todayCount = 3;
                facts.daysInARow = 4;
                // Speaks as the personality the staged model has active, so the memory line fits
                // the voice of the rest of the panel.
                const Voice voice { staged.model().activePersonality(), false };
                staged.model().setMemoryLine(voice.memory(facts, QStringLiteral("Reddit")));
                present(staged, InterventionKind::caught);
                return root(staged);
            } },
        { QStringLiteral("05-explain-yourself"),
            [](StagedModel &staged) {
                stage(staged);
                present(staged, InterventionKind::strong);
                return root(staged);
            } },
        { QStringLiteral("06-restore"),
            [](StagedModel &staged) {
                stage(staged);
                present(staged, InterventionKind::restore);
                return root(staged);
            } },
        { QStringLiteral("07-chaos"),
            [](StagedModel &staged) {
                stage(staged);
                // The setting goes on before the chaos intervention is presented and the panel is
                // built.
                staged.settings().setChaosMode(true);
                present(staged, InterventionKind::chaos);
                return root(staged);
            } },
        { QStringLiteral("08-hint"),
            [](StagedModel &staged) {
                // The one shot without stage(): the bubble is built on the model as it arrives,
                // with no session or distraction added here.
                auto view = std::make_unique<HintBubble>(staged.model());
                view->setAttribute(Qt::WA_TranslucentBackground);
                return std::unique_ptr<QWidget>(std::move(view));
            } },
        { QStringLiteral("49-caught-allowed-later"),
            [](StagedModel &staged) {
                stage(staged);
                AllowedWindow lunch;
                // A version 5 id is computed from its namespace and name, so this slot has the
                // same id in every run, where createUuid() would give a new one each time.
                lunch.id = QUuid::createUuidV5(QUuid(), QStringLiteral("lunch"));
                lunch.target = QStringLiteral("domain:reddit.com");
                lunch.label = QStringLiteral("Reddit");
                // Times of day are minutes since midnight: 12:30 is 750 and 13:00 is 780.
                lunch.start = 12 * 60 + 30;
                lunch.end = 13 * 60;
                staged.settings().setAllowedWindows({ lunch });
                staged.settings().setStoredAllowedWindowsOn(true);
                present(staged, InterventionKind::caught);
                return root(staged);
            } },
    };
}
