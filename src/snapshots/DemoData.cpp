// The demo day the screenshot run shows: set straight into the stores, never saved.

#include "snapshots/StagedRun.h"

#include "engine/AppModel.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"

#include <QUuid>

namespace {

// The colleague of the done jar note and the done plan item.
const QString colleague = QStringLiteral("Sam");

DistractionStat tally(qint64 count, qint64 seconds, std::optional<QString> appId = std::nullopt)
{
    DistractionStat stat;
    stat.count = count;
    stat.seconds = seconds;
    stat.bundleID = std::move(appId);
    return stat;
}

// A busy day so far: five sessions, a good deal of Reddit. The drift seconds stay 0 on purpose;
// the tallies alone tell where the time went.
DayStats demoToday()
{
    DayStats day;
    day.focusSeconds = 8040;
    day.sessionsStarted = 5;
    day.sessionsCompleted = 4;
    day.breaks = 3;
    day.escapes = 7;
    day.caught = 7;
    day.longestRabbitHole = 252;
    day.fastestRecovery = 11;
    day.justChecking = 1;
    day.distractions = {
        { QStringLiteral("Reddit"), tally(12, 1122) },
        { QStringLiteral("YouTube"), tally(5, 640) },
        { QStringLiteral("X"), tally(4, 210) },
        { QStringLiteral("Hacker News"), tally(3, 190) },
        { QStringLiteral("Slack"), tally(3, 95, QStringLiteral("slack")) },
    };
    return day;
}

// An earlier day `back` days ago: mornings of steady focus, a sagging mid-afternoon. Only the
// focus seconds change from day to day, so the patterns read the same shape every week.
DayStats earlierDay(int back)
{
    DayStats day;
    day.focusSeconds = 11100 + 300 * (back - 1);
    day.driftSeconds = 1700;
    day.distractions = {
        { QStringLiteral("Reddit"), tally(4, 900) },
        { QStringLiteral("YouTube"), tally(2, 400) },
    };
    day.hourFocus = { { QStringLiteral("9"), 3000 }, { QStringLiteral("10"), 3100 }, { QStringLiteral("11"), 2400 },
        { QStringLiteral("14"), 1600 }, { QStringLiteral("15"), 1500 } };
    day.hourDrift = { { QStringLiteral("15"), 1300 }, { QStringLiteral("14"), 300 }, { QStringLiteral("11"), 100 } };
    day.deepFocus = { { QStringLiteral("9"), 2400 }, { QStringLiteral("10"), 2500 } };
    day.deepDrift = { { QStringLiteral("10"), 60 } };
    day.gateways = { { QStringLiteral("Slack"), 1 } };
    return day;
}

JarItem note(const QString &text, const QDateTime &createdAt, bool done = false)
{
    return JarItem { QUuid::createUuid(), text, createdAt, done };
}

PlanItem planned(const QString &text, qint64 estimate, TaskKind kind, const QString &day, bool done, qint64 spent)
{
    return PlanItem { QUuid::createUuid(), text, estimate, kind, day, done, spent };
}

} // namespace

void Snapshotter::seed(AppModel &model)
{
    HistoryFile history;
    history.days.insert(HistoryStore::dayKey(model.clock().now()), demoToday());
    history.recentTasks = { QStringLiteral("Fix the budget calculation bug"), QStringLiteral("Finish pitch deck"),
        QStringLiteral("Research ESP32 MQTT") };
    model.history().setFile(history);

    const QDateTime now = model.clock().now();
    model.jar().setItems({
        note(QStringLiteral("check new Raspberry Pi board"), now.addSecs(-300)),
        note(QStringLiteral("look up domain name"), now.addSecs(-1400)),
        note(QStringLiteral("Amazon printer"), now.addSecs(-2600)),
        note(QStringLiteral("iPhone teardown"), now.addSecs(-4100)),
        note(QStringLiteral("reply to ") + colleague + QStringLiteral(" about the thing"), now.addSecs(-6000), true),
    });
}

void Snapshotter::seedRoutine(AppModel &model)
{
    const QString planDay = HistoryStore::dayKey(model.clock().now());
    PlanFile plan;
    plan.items = {
        planned(QStringLiteral("Fix the budget calculation bug"), 45, TaskKind::deep, planDay, false, 1900),
        planned(QStringLiteral("Pricing page copy"), 60, TaskKind::deep, planDay, false, 0),
        planned(QStringLiteral("Reply to ") + colleague, 25, TaskKind::shallow, planDay, true, 1320),
    };
    Breadcrumb crumb;
    crumb.task = QStringLiteral("Write the quarterly report");
    crumb.outcome = Outcome::partly;
    crumb.next = QStringLiteral("Draft the risks section");
    crumb.at = model.clock().now().addSecs(-3600);
    plan.crumbs = { crumb };
    model.plan().setFile(plan);

    // Earlier days replace whatever was filed under their keys; today only gains its two
    // routine counters when it is there already.
    HistoryFile history = model.history().file();
    for (int back = 1; back <= 9; ++back)
        history.days.insert(HistoryStore::dayKey(model.clock().now().addSecs(-qint64(back) * 86400)), earlierDay(back));
    const auto today = history.days.find(HistoryStore::dayKey(model.clock().now()));
    if (today != history.days.end()) {
        today->screenBreaks = 1;
        today->stuckMoments = 2;
    }
    model.history().setFile(history);
}
