#include "Launcher.h"

#include "app/FocusFilter.h"
#include "engine/EngineFakes.h"
#include "platform/fake/FakeDesktopQuiet.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// -1 for "nothing could be read", else off (0) or on (1).
std::optional<bool> reading(int value)
{
    return value < 0 ? std::nullopt : std::optional<bool>(value != 0);
}

// The model's pair as "wq" digits, e.g. "01" for quiet without work hours, and an "s" after them
// when only a script asks for the quiet.
QString state(const AppModel &model)
{
    return QString::number(int(model.focusFilterWork())) + QString::number(int(model.focusFilterQuiet()))
        + (model.focusFilterQuietByScript() ? QStringLiteral("s") : QString());
}

struct FilterRig
{
    explicit FilterRig(bool followed)
    {
        rig.makeSettings().setStoredFocusFilter(followed);
        rig.build();
        filter = std::make_unique<FocusFilter>(*rig.model);
    }
    // Hands the filter a desktop it keeps; returns it for the test to move.
    FakeDesktopQuiet *desktop(std::optional<bool> answer, bool answeredFirst)
    {
        auto made = std::make_unique<FakeDesktopQuiet>();
        FakeDesktopQuiet *fake = made.get();
        if (answeredFirst)
            fake->answer(answer);
        filter->syncCurrent(std::move(made));
        if (!answeredFirst)
            fake->answer(answer);
        return fake;
    }

    ModelRig rig;
    std::unique_ptr<FocusFilter> filter;
};

} // namespace

class TestFocusFilter : public QObject
{
    Q_OBJECT

private slots:
    void displayTitle_data();
    void displayTitle();
    void launchRead_data();
    void launchRead();
    void desktopAndScriptCombined_data();
    void desktopAndScriptCombined();
    void settingSwitchedLater();
    void withoutModelNothingHappens();
    void delegateReadsAtLaunchWithoutWaiting();
};

void TestFocusFilter::displayTitle_data()
{
    QTest::addColumn<bool>("work");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("title");
    QTest::newRow("both off") << false << false << QStringLiteral("No change");
    QTest::newRow("work hours") << true << false << QStringLiteral("Work hours");
    QTest::newRow("quiet") << false << true << QStringLiteral("Quiet");
    QTest::newRow("both on") << true << true << QStringLiteral("Quiet");
}

void TestFocusFilter::displayTitle()
{
    QFETCH(bool, work);
    QFETCH(bool, quiet);
    QFETCH(QString, title);
    QCOMPARE(FocusFilter::displayTitle(work, quiet), title);
}

void TestFocusFilter::launchRead_data()
{
    QTest::addColumn<bool>("followed");
    QTest::addColumn<int>("dnd");
    QTest::addColumn<bool>("answeredFirst");
    QTest::addColumn<QString>("after");

    // The model starts with both values set (say by an earlier script), so that a launch read
    // that touches it shows, also when it applies "off".
    QTest::newRow("followed, quiet") << true << 1 << false << QStringLiteral("01");
    QTest::newRow("followed, quiet, answered before the read began") << true << 1 << true << QStringLiteral("01");
    QTest::newRow("followed, not quiet: the model is cleared") << true << 0 << false << QStringLiteral("00");
    QTest::newRow("followed, nothing readable: nothing changes") << true << -1 << false << QStringLiteral("11");
    QTest::newRow("followed, nothing readable, answered first") << true << -1 << true << QStringLiteral("11");
    QTest::newRow("not followed, quiet: nothing at all") << false << 1 << false << QStringLiteral("11");
    QTest::newRow("not followed, not quiet: nothing at all") << false << 0 << true << QStringLiteral("11");
}

void TestFocusFilter::launchRead()
{
    QFETCH(bool, followed);
    QFETCH(int, dnd);
    QFETCH(bool, answeredFirst);
    QFETCH(QString, after);

    FilterRig f(followed);
    AppModel &model = *f.rig.model;
    model.setFocusFilterWork(true);
    model.setFocusFilterQuiet(true);
    QSignalSpy applied(f.filter.get(), &FocusFilter::applied);

    f.desktop(reading(dnd), answeredFirst);
    QCOMPARE(state(model), after);
    QCOMPARE(applied.size(), after == QLatin1String("11") ? 0 : 1);
}

void TestFocusFilter::desktopAndScriptCombined_data()
{
    // Steps: "s<w><q>" a script asks for work hours and quiet, "d<q>" the desktop's Do Not
    // Disturb moves (d- stops being readable). After each step, the model's "wq", or "=" when
    // the step must not reach the model at all ("s" after it: only the script asks for quiet).
    // Every change of an input reaches it once, also when the other input already held the pair
    // where it was.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("desktop on and off") << QStringList { "d1", "d0" } << QStringList { "01", "00" };
    QTest::newRow("script keeps quiet after the desktop lets go")
        << QStringList { "s01", "d1", "d0", "s00" } << QStringList { "01s", "01", "01s", "00" };
    QTest::newRow("desktop keeps quiet after the script lets go")
        << QStringList { "d1", "s10", "s00", "d0" } << QStringList { "01", "11", "01", "00" };
    QTest::newRow("both on: quiet and work hours both kept")
        << QStringList { "s11", "d1", "d0" } << QStringList { "11s", "11", "11s" };
    QTest::newRow("both off from the script clears") << QStringList { "s11", "s00" } << QStringList { "11s", "00" };
    // The desktop no longer answering counts as not quiet.
    QTest::newRow("desktop becomes unreadable") << QStringList { "d1", "d-" } << QStringList { "01", "00" };
    QTest::newRow("unreadable then quiet") << QStringList { "d-", "d1" } << QStringList { "=", "01" };
    // A script's request is carried out each time, even when it repeats itself.
    QTest::newRow("script repeated") << QStringList { "s10", "s10" } << QStringList { "10", "10" };
}

void TestFocusFilter::desktopAndScriptCombined()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);

    FilterRig f(true);
    AppModel &model = *f.rig.model;
    FakeDesktopQuiet *desktop = f.desktop(false, true);
    QSignalSpy applied(f.filter.get(), &FocusFilter::applied);
    QCOMPARE(state(model), QStringLiteral("00"));

    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        const qsizetype before = applied.size();
        if (step.startsWith(QLatin1Char('s')))
            f.filter->applyFromScript(step.at(1) == QLatin1Char('1'), step.at(2) == QLatin1Char('1'));
        else
            desktop->setQuiet(step.at(1) == QLatin1Char('-') ? std::nullopt : reading(step.at(1).digitValue()));
        const QByteArray where = step.toUtf8();
        if (after.at(i) == QLatin1String("=")) {
            QVERIFY2(applied.size() == before, where);
            continue;
        }
        // Each change reaches the model exactly once, with both values.
        QVERIFY2(applied.size() == before + 1, where);
        QCOMPARE(state(model), after.at(i));
        const QString sent
            = QString::number(int(applied.last().at(0).toBool())) + QString::number(int(applied.last().at(1).toBool()));
        QCOMPARE(sent, after.at(i).left(2));
    }
}

void TestFocusFilter::settingSwitchedLater()
{
    FilterRig f(false);
    AppModel &model = *f.rig.model;
    SettingsStore &settings = *f.rig.settings;
    model.setFocusFilterWork(true);
    model.setFocusFilterQuiet(true);
    FakeDesktopQuiet *desktop = f.desktop(true, false);
    f.filter->applyFromScript(true, false);
    // Not followed: the script's request reaches the model, which clears both.
    QCOMPARE(state(model), QStringLiteral("00"));

    // Switched on: what is asked for now (work hours from the script, quiet from the desktop).
    settings.setStoredFocusFilter(true);
    QCOMPARE(state(model), QStringLiteral("11"));

    // Switched off: cleared, and a desktop change keeps it so.
    settings.setStoredFocusFilter(false);
    QCOMPARE(state(model), QStringLiteral("00"));
    model.setFocusFilterQuiet(true);
    desktop->setQuiet(false);
    QCOMPARE(state(model), QStringLiteral("00"));

    // On again: the desktop's latest, read while not followed.
    desktop->setQuiet(true);
    settings.setStoredFocusFilter(true);
    QCOMPARE(state(model), QStringLiteral("11"));
}

void TestFocusFilter::withoutModelNothingHappens()
{
    FilterRig f(true);
    QSignalSpy applied(f.filter.get(), &FocusFilter::applied);
    f.rig.model.reset();

    FakeDesktopQuiet *desktop = f.desktop(true, false);
    desktop->setQuiet(false);
    f.filter->applyFromScript(true, true);
    f.rig.settings->setStoredFocusFilter(false);
    QCOMPARE(applied.size(), 0);
    // The script's values are still taken: they are what a later filter is made of.
    QVERIFY(f.filter->workHours());
}

void TestFocusFilter::delegateReadsAtLaunchWithoutWaiting()
{
    Launcher launcher;
    launcher.rig.makeSettings().setStoredFocusFilter(true);
    FakeDesktopQuiet *desktop = nullptr;
    launcher.launch.makeDesktopQuiet = [&desktop] {
        auto made = std::make_unique<FakeDesktopQuiet>();
        desktop = made.get();
        return made;
    };
    AppDelegate &delegate = launcher.delegate();
    QCOMPARE(delegate.applicationDidFinishLaunching(), AppDelegate::Outcome::running);
    QVERIFY(desktop);
    QVERIFY(delegate.focusFilter());
    // The launch is done before the desktop has answered.
    QVERIFY(!delegate.model()->focusFilterQuiet());

    desktop->answer(true);
    QVERIFY(delegate.model()->focusFilterQuiet());
    delegate.focusFilter()->applyFromScript(true, false);
    QVERIFY(delegate.model()->focusFilterWork());
    QVERIFY(delegate.model()->focusFilterQuiet());
}

QTEST_MAIN(TestFocusFilter)
#include "TestFocusFilter.moc"
