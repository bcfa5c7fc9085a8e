// One judging step of a running session, as the one-second tick does it: classify the front
// window against the factory lists and the keys learned for the task, one drift step, one
// break step. Aim: well under 10 µs a step.
#include "sensing/BreakEngine.h"
#include "sensing/Classifier.h"
#include "sensing/DriftDetector.h"
#include "sensing/LearnedRules.h"
#include "storage/Defaults.h"
#include "storage/Storage.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QSet>

namespace {

// Judges one window snapshot over and over, passing the classifier's verdict on to the drift
// detector and then stepping the break engine. A Step keeps the detector, the break engine and the
// clock between passes, so each pass goes on from the state the last one left. Every judging case
// builds its own Step before its loop, which keeps the loading of the rules out of the timing and
// one case's state out of another's. The last case needs no Step: it times the lookup of learned
// keys alone.
struct Step
{
    Classifier classifier = Classifier::fromLists(Defaults::relevantApps(), Defaults::distractingApps(),
        Defaults::relevantDomains(), Defaults::distractingDomains());
    QSet<QString> allowed;
    QString task = QStringLiteral("Fix the API docs for Q3 launch ");
    DriftThresholds thresholds = DriftThresholds::fromSettings(0.5, 12, 40, false);
    DriftDetector detector;
    BreakEngine breaks;
    // The model keeps time in UTC: local-time arithmetic would cost more than the whole step.
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);

    Step()
    {
        // 200 learned rules, some of which share a word with the task.
        Storage::setDisabled(true);
        LearnedRules learned;
        for (int i = 0; i < 200; ++i) {
            const QString key = QStringLiteral("domain:site%1.example").arg(i);
            // Titles with i = 0, 4, ... 196 hold "launch", as the task does: 50 of the 200. The
            // other 150 have no word in common with it.
            learned.learn(key, i % 4 == 0 ? QStringLiteral("launch notes %1").arg(i) : QStringLiteral("other %1 thing").arg(i));
        }
        // Looked up once for the fixed task, so a step's time leaves this out;
        // learnedContextsForTask measures it.
        allowed = learned.contexts(task);
    }

    void run(const ActivitySnapshot &snapshot)
    {
        const Relevance verdict = classifier.classify(snapshot, task, allowed);
        benchmark::DoNotOptimize(detector.tick(verdict, 2, thresholds, now));
        benchmark::DoNotOptimize(breaks.tick(true, 1, 50));
        // Moves on one second a pass, from 10:00:00 to 10:00:01 and so on; 3,600 passes make an
        // hour for the detector.
        now = now.addSecs(1);
    }
};

ActivitySnapshot editor()
{
    ActivitySnapshot s;
    s.bundleID = QStringLiteral("code");
    s.appName = QStringLiteral("Visual Studio Code");
    s.pid = 4242;
    s.windowTitle = QStringLiteral("main.cpp — zy");
    return s;
}

ActivitySnapshot distractingSite()
{
    ActivitySnapshot s;
    s.bundleID = QStringLiteral("google-chrome");
    s.appName = QStringLiteral("Google Chrome");
    s.pid = 4343;
    s.windowTitle = QStringLiteral("Funny cats - YouTube - Google Chrome");
    s.domain = QStringLiteral("m.youtube.com");
    s.isBrowser = true;
    return s;
}

// The domain is left unset, unlike in distractingSite(), so only the title tells which site is
// open.
ActivitySnapshot titleOnlyBrowser()
{
    ActivitySnapshot s;
    s.bundleID = QStringLiteral("firefox");
    s.appName = QStringLiteral("Firefox");
    s.pid = 4444;
    s.windowTitle = QStringLiteral("(3) Home / X — Mozilla Firefox");
    s.isBrowser = true;
    return s;
}

void judgeEditor(benchmark::State &state)
{
    Step step;
    const ActivitySnapshot snapshot = editor();
    for (auto _ : state)
        step.run(snapshot);
}

void judgeDistractingSite(benchmark::State &state)
{
    Step step;
    const ActivitySnapshot snapshot = distractingSite();
    for (auto _ : state)
        step.run(snapshot);
}

void judgeTitleOnlyBrowser(benchmark::State &state)
{
    Step step;
    const ActivitySnapshot snapshot = titleOnlyBrowser();
    for (auto _ : state)
        step.run(snapshot);
}

// All 200 titles hold "report" and "quarterly", both words of the task but for the capital,
// against 50 sharing a word in Step.
void learnedContextsForTask(benchmark::State &state)
{
    Storage::setDisabled(true);
    LearnedRules learned;
    for (int i = 0; i < 200; ++i)
        learned.learn(QStringLiteral("app:app%1").arg(i), QStringLiteral("report %1 quarterly").arg(i));
    const QString task = QStringLiteral("Quarterly report draft");
    for (auto _ : state)
        benchmark::DoNotOptimize(learned.contexts(task));
}

constexpr int repetitions = 9;
// Nine runs a case, printed only as their mean, median and spread.
BENCHMARK(judgeEditor)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(judgeDistractingSite)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(judgeTitleOnlyBrowser)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(learnedContextsForTask)->Repetitions(repetitions)->ReportAggregatesOnly(true);

} // namespace


BENCHMARK_MAIN();
