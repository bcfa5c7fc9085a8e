// The launch hands scripts' actions and Focus-filter requests from the single-instance service
// to the gate and the Focus filter.

#include "Launcher.h"

#include "storage/JarStore.h"

#include <QTest>

// Each test runs a real launch over the launcher's rig, then plays the outside caller through its
// fake instance and reads the effect from the delegate's model. The setting under test is stored
// before the launch, and the model is fetched only after the launch reports that it is running.
// Both tests run once with their setting on and once with it off.
class TestAutomationWiring : public QObject
{
    Q_OBJECT

private slots:
    void actionsPassTheGate_data();
    void actionsPassTheGate();
    void focusFilterFollowsItsSettingNotTheGate_data();
    void focusFilterFollowsItsSettingNotTheGate();
};

void TestAutomationWiring::actionsPassTheGate_data()
{
    QTest::addColumn<bool>("automation");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestAutomationWiring::actionsPassTheGate()
{
    QFETCH(bool, automation);
    Launcher launcher;
    launcher.rig.makeSettings().setStoredAllowAutomation(automation);
    AppDelegate &delegate = launcher.delegate();
    QVERIFY(delegate.applicationDidFinishLaunching() == AppDelegate::Outcome::running);
    AppModel &model = *delegate.model();

    // An accepted action answers with an empty string. The comparisons wrap it in an optional, so
    // a command that got no answer at once fails even in the "on" row.
    const QString refusal = automation
        ? QString()
        : QStringLiteral("Turn on “Shortcuts and zy:// links” in ZU! Settings → Starting first.");
    QCOMPARE(
        launcher.instance->command(ExternalCommand::start(QStringLiteral("Write\nintro"), 25)), std::optional(refusal));
    QCOMPARE(launcher.instance->command(ExternalCommand::jar(QStringLiteral("milk"))), std::optional(refusal));
    if (automation) {
        QVERIFY(model.phase() == Phase::focus);
        // The line break sent in the task arrives as one space, so the text was cleaned on this
        // path too.
        QCOMPARE(model.session()->task, QStringLiteral("Write intro"));
        QCOMPARE(model.jar().open().size(), qsizetype(1));
    } else {
        // The refusal text alone would not show that neither command was carried out.
        QVERIFY(model.phase() == Phase::idle);
        QVERIFY(model.jar().open().isEmpty());
    }
}

void TestAutomationWiring::focusFilterFollowsItsSettingNotTheGate_data()
{
    QTest::addColumn<bool>("filterSetting");
    QTest::newRow("filter on") << true;
    QTest::newRow("filter off") << false;
}

void TestAutomationWiring::focusFilterFollowsItsSettingNotTheGate()
{
    QFETCH(bool, filterSetting);
    Launcher launcher;
    // Automation stays off: it has no say over the filter.
    launcher.rig.makeSettings().setStoredFocusFilter(filterSetting);
    AppDelegate &delegate = launcher.delegate();
    QVERIFY(delegate.applicationDidFinishLaunching() == AppDelegate::Outcome::running);
    AppModel &model = *delegate.model();

    launcher.instance->setFocusFilter(true, true);
    QCOMPARE(model.focusFilterWork(), filterSetting);
    QCOMPARE(model.focusFilterQuiet(), filterSetting);
    // Dropping only the first switch tells the two apart: with the setting on, (false, true) must
    // give work off and quiet still on, which swapped arguments would fail.
    launcher.instance->setFocusFilter(false, true);
    QCOMPARE(model.focusFilterWork(), false);
    QCOMPARE(model.focusFilterQuiet(), filterSetting);
}

QTEST_MAIN(TestAutomationWiring)
#include "TestAutomationWiring.moc"
