#include "settings/GeneralPane.h"

#include "engine/EngineFakes.h"
#include "platform/fake/FakeLoginItem.h"
#include "settings/SettingsFacilities.h"
#include "settings/SettingsView.h"

#include <QAccessible>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// The autostart entry on a disk that answers when the test says: each reading and change waits
// until it is answered.
class LateLoginItem : public FakeLoginItem
{
public:
    using FakeLoginItem::FakeLoginItem;

    void readEnabled(QObject *, std::function<void(std::optional<bool>)> done) override
    {
        readings.append(std::move(done));
    }
    void changeEnabled(bool on, QObject *, std::function<void(const std::optional<QString> &)> done) override
    {
        calls.append(on);
        changes.append(std::move(done));
    }

    QList<std::function<void(std::optional<bool>)>> readings;
    QList<std::function<void(const std::optional<QString> &)>> changes;
};

} // namespace

class TestGeneralPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freshInstallation();
    void opensWithTheSystemsState();
    void readsTheSystemEachTimeItIsShown();
    void switchesWriteTheFile_data();
    void switchesWriteTheFile();
    void switchesFollowTheStore();
    void aRefusalIsShownAndTheSwitchPutBack();
    void anEntryNotReadIsNeverShownOff_data();
    void anEntryNotReadIsNeverShownOff();
    void leavingThePaneForgetsTheError();

private:
    QJsonObject stored() const;

    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
    FakeLoginItem m_login;
};

void TestGeneralPane::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
    m_login.enabled = false;
    m_login.failure.reset();
    m_login.calls.clear();
    SettingsFacilities::setLoginItem(&m_login);
}

void TestGeneralPane::cleanup()
{
    SettingsFacilities::setLoginItem(nullptr);
    m_rig.reset();
}

QJsonObject TestGeneralPane::stored() const
{
    QFile file(m_rig->storage.configFolder() + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TestGeneralPane::freshInstallation()
{
    GeneralPane pane(*m_model);
    QVERIFY(!pane.launchAtLogin()->isChecked());
    // Zy stays in the tray, so there is no taskbar switch.
    QVERIFY(!pane.findChild<QCheckBox *>("showDockIcon"));
    QCOMPARE(pane.findChildren<QCheckBox *>().size(), 4);
    QVERIFY(pane.findChild<QCheckBox *>("showTimerInMenuBar")->isChecked());
    QVERIFY(!pane.findChild<QCheckBox *>("notificationsEnabled")->isChecked());
    QVERIFY(pane.findChild<QCheckBox *>("sessionSounds")->isChecked());
    QVERIFY(pane.launchError()->isHidden());
    // Building the pane asks the system nothing but its state.
    QVERIFY(m_login.calls.isEmpty());
}

void TestGeneralPane::opensWithTheSystemsState()
{
    m_login.enabled = true;
    GeneralPane pane(*m_model);
    QVERIFY(pane.launchAtLogin()->isChecked());
    QVERIFY(m_login.calls.isEmpty());
}

void TestGeneralPane::readsTheSystemEachTimeItIsShown()
{
    SettingsView view(*m_model);
    view.show();
    auto *pane = qobject_cast<GeneralPane *>(view.form());
    QVERIFY(pane);
    QVERIFY(!pane->launchAtLogin()->isChecked());
    // Settings closed, the autostart entry changed meanwhile, Settings opened again on the same
    // form: it shows the system's state now.
    for (const bool enabled : { true, false }) {
        view.hide();
        m_login.enabled = enabled;
        view.show();
        QVERIFY(view.form() == pane);
        QCOMPARE(pane->launchAtLogin()->isChecked(), enabled);
    }
    // Reading is no request: the system was asked to change nothing.
    QVERIFY(m_login.calls.isEmpty());
}

void TestGeneralPane::switchesWriteTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("after");
    QTest::newRow("timer") << "showTimerInMenuBar" << false;
    QTest::newRow("notifications") << "notificationsEnabled" << true;
    QTest::newRow("sounds") << "sessionSounds" << false;
}

void TestGeneralPane::switchesWriteTheFile()
{
    QFETCH(QString, name);
    QFETCH(bool, after);
    GeneralPane pane(*m_model);
    pane.show();
    auto *toggle = pane.findChild<QCheckBox *>(name);
    QVERIFY(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
    QCOMPARE(toggle->isChecked(), after);
    QCOMPARE(stored().value(name).toBool(!after), after);
}

void TestGeneralPane::switchesFollowTheStore()
{
    GeneralPane pane(*m_model);
    auto *timer = pane.findChild<QCheckBox *>("showTimerInMenuBar");
    QSignalSpy writes(&m_model->settings(), &SettingsStore::settingChanged);
    m_model->settings().setShowTimerInMenuBar(false);
    QVERIFY(!timer->isChecked());
    // The store's own change only: the switch wrote nothing back.
    QCOMPARE(writes.size(), 1);
}

void TestGeneralPane::aRefusalIsShownAndTheSwitchPutBack()
{
    GeneralPane pane(*m_model);
    pane.show();
    m_login.failure = QStringLiteral("Permission denied");
    pane.launchAtLogin()->click();
    QCOMPARE(pane.launchError()->text(), QStringLiteral("Permission denied"));
    QVERIFY(!pane.launchError()->isHidden());
    QVERIFY(!pane.launchAtLogin()->isChecked());
    // Putting the switch back did not ask the system to switch off what it never switched on.
    QCOMPARE(m_login.calls, QList<bool> { true });

    m_login.failure.reset();
    pane.launchAtLogin()->click();
    QVERIFY(pane.launchAtLogin()->isChecked());
    QVERIFY(m_login.enabled);
    QVERIFY(pane.launchError()->isHidden());
    QCOMPARE(m_login.calls, (QList<bool> { true, true }));

    pane.launchAtLogin()->click();
    QVERIFY(!m_login.enabled);
}

void TestGeneralPane::leavingThePaneForgetsTheError()
{
    SettingsView view(*m_model);
    view.show();
    auto *pane = qobject_cast<GeneralPane *>(view.form());
    QVERIFY(pane);
    m_login.failure = QStringLiteral("No autostart folder");
    pane->launchAtLogin()->click();
    QVERIFY(!pane->launchError()->isHidden());

    m_model->setSettingsPane(SettingsPane::focus);
    m_login.enabled = true; // changed behind Zy's back meanwhile
    m_model->setSettingsPane(SettingsPane::general);
    pane = qobject_cast<GeneralPane *>(view.form());
    QVERIFY(pane);
    QVERIFY(pane->launchError()->isHidden());
    QVERIFY(pane->launchAtLogin()->isChecked());
}

void TestGeneralPane::anEntryNotReadIsNeverShownOff_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// While the entry's reading waits, the switch shows that it is not known yet, never "off"; a
// change refused meanwhile puts it back to not known, and the reading that comes late, asked
// before the change, is taken then (the refused change altered nothing).
void TestGeneralPane::anEntryNotReadIsNeverShownOff()
{
    QFETCH(bool, enabled);
    LateLoginItem login;
    SettingsFacilities::setLoginItem(&login);
    GeneralPane pane(*m_model);
    pane.show();
    // Read as it is made and as it shows.
    QCOMPARE(login.readings.size(), 2);
    QCOMPARE(pane.launchAtLogin()->checkState(), Qt::PartiallyChecked);
    // Its screen reader's state says the same: neither checked nor unchecked.
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(pane.launchAtLogin());
    QVERIFY(box && box->state().checkStateMixed);

    pane.launchAtLogin()->click();
    QCOMPARE(pane.launchAtLogin()->checkState(), Qt::Checked);
    QCOMPARE(login.calls, QList<bool> { true });
    login.changes.takeFirst()(QStringLiteral("Input/output error"));
    QVERIFY(!pane.launchError()->isHidden());
    QCOMPARE(pane.launchAtLogin()->checkState(), Qt::PartiallyChecked);

    // The first reading answers at last, then the others, the one the failure asked for last.
    QCOMPARE(login.readings.size(), 3);
    login.readings.takeFirst()(enabled);
    QCOMPARE(pane.launchAtLogin()->checkState(), enabled ? Qt::Checked : Qt::Unchecked);
    while (!login.readings.isEmpty()) {
        login.readings.takeFirst()(enabled);
        QCOMPARE(pane.launchAtLogin()->checkState(), enabled ? Qt::Checked : Qt::Unchecked);
    }
    // An ordinary switch from then on: a click turns it over, never to "not known".
    pane.launchAtLogin()->click();
    QCOMPARE(pane.launchAtLogin()->checkState(), enabled ? Qt::Unchecked : Qt::Checked);
    QCOMPARE(login.calls, (QList<bool> { true, !enabled }));
    login.changes.takeFirst()(std::nullopt);
    QVERIFY(pane.launchError()->isHidden());
    SettingsFacilities::setLoginItem(&m_login);
}

QTEST_MAIN(TestGeneralPane)
#include "TestGeneralPane.moc"
