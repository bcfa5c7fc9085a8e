/*
 * Checks the pane of settings that decide how a session may start: its switches, preset picker,
 * capture wording and copyable links. Some tests call StartingPane's static functions directly.
 * Others build a pane over the settings of a ModelRig, change something from one side, by a click
 * or by a store setter, and look for it on the other, in the widgets or in the stored JSON. init()
 * and cleanup() give each test row a rig of its own. Panes are locals of a test, so they are gone
 * before cleanup() drops the settings they refer to.
 */
#include "settings/StartingPane.h"

#include "Looks.h"
#include "MetaTypes.h"
#include "settings/PresetPicker.h"
#include "settings/SettingSwitch.h"
#include "settings/SettingsView.h"
#include "settings/StoredSettings.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// QTest runs the private slots it finds here, so a new test has to be declared among them. A slot
// ending in _data fills the table for the slot of the same name.
class TestStartingPane : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row of a table as well as before each plain test. A _data() function is
    // called earlier, once for its whole table, so it can't use m_model.
    void init()
    {
        m_rig = std::make_unique<ModelRig>();
        m_model = &m_rig->build();
    }
    // m_model keeps its old address after this, so nothing may use it until the next init() sets
    // it again.
    void cleanup() { m_rig.reset(); }

    void captureDescription_data();
    void captureDescription();
    void links();

    void freshSettings();
    void eachSwitchStoresItsSetting_data();
    void eachSwitchStoresItsSetting();
    void switchesFollowTheStore();
    void aStartSwitchMakesTheMixCustom();
    void linksShowWhileAutomationIsOn();
    void copyPutsTheLinkOnTheClipboard();
    void theCaptureLineFollowsTheShortcut();
    void theWindowShowsThePane();
    void groupedLikeTheOtherPanes_data();
    void groupedLikeTheOtherPanes();

private:
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

void TestStartingPane::captureDescription_data()
{
    // An empty optional means that no shortcut is set. The sentence then names quick capture in
    // words where the keys would stand.
    QTest::addColumn<std::optional<KeyCombo>>("shortcut");
    QTest::addColumn<QString>("keys");
    // Alt+Space: key code 49 with the option bit.
    QTest::newRow("bound") << std::optional(KeyCombo { 49, KeyCombo::optionMask }) << "Alt+Space";
    QTest::newRow("unbound") << std::optional<KeyCombo>() << "quick capture";
}

// Compares the whole sentence, with only the keys varying. The bound row expects it to begin "When
// nothing is running, Alt+Space starts a session".
void TestStartingPane::captureDescription()
{
    QFETCH(std::optional<KeyCombo>, shortcut);
    QFETCH(QString, keys);
    QCOMPARE(StartingPane::captureDescription(shortcut),
        QStringLiteral("When nothing is running, ") + keys
            + QStringLiteral(" starts a session instead of filling the jar. End with a number for minutes: "
                             "“budget bug 45”. During a session it still goes in the jar."));
}

void TestStartingPane::links()
{
    QStringList urls;
    for (const StartingPane::Link &link : StartingPane::links())
        urls << link.url;
    QCOMPARE(urls,
        (QStringList { "zy://start?task=Budget%20bug&minutes=45", "zy://go", "zy://break", "zy://stop",
            "zy://jar?text=Check%20the%20Pi%20board" }));
    QCOMPARE(StartingPane::links().at(3).label, QStringLiteral("End the session or break"));
}

void TestStartingPane::freshSettings()
{
    // Taken before the pane exists, so a write made while building or showing it would change the
    // bytes compared at the end.
    const QByteArray before = storedBytes(*m_rig);
    StartingPane pane(m_model->settings());
    pane.show();
    for (const char *key : { "justGo", "guessTask", "askFirstStep", "dailyPlan", "captureStarts", "allowAutomation" })
        QVERIFY2(!pane.switchFor(key)->isChecked(), key);
    // The block has to be hidden in its own right, as the pane around it is already shown.
    QVERIFY(pane.linkBlock()->isHidden());
    QVERIFY(pane.presetPicker()->segment(UsagePreset::simple)->isChecked());
    // Opening the pane saves nothing.
    QCOMPARE(storedBytes(*m_rig), before);
}

void TestStartingPane::eachSwitchStoresItsSetting_data()
{
    QTest::addColumn<QString>("key");
    // Each row pairs a stored key with the getter for the same setting, so a switch wired to the
    // wrong setting fails on one or the other.
    QTest::addColumn<bool (SettingsStore::*)() const>("read");
    QTest::newRow("justGo") << "justGo" << &SettingsStore::justGo;
    QTest::newRow("guessTask") << "guessTask" << &SettingsStore::guessTask;
    QTest::newRow("askFirstStep") << "askFirstStep" << &SettingsStore::askFirstStep;
    QTest::newRow("dailyPlan") << "dailyPlan" << &SettingsStore::dailyPlan;
    QTest::newRow("captureStarts") << "captureStarts" << &SettingsStore::captureStarts;
    QTest::newRow("allowAutomation") << "allowAutomation" << &SettingsStore::allowAutomation;
}

void TestStartingPane::eachSwitchStoresItsSetting()
{
    using Read = bool (SettingsStore::*)() const;
    QFETCH(QString, key);
    // The alias is needed because QFETCH writes the type in front of the variable name, which a
    // member function pointer's own syntax doesn't allow.
    QFETCH(Read, read);
    StartingPane pane(m_model->settings());
    QCheckBox *box = pane.switchFor(key)->box();

    box->click();
    QCOMPARE(storedSettings(*m_rig).value(key), QJsonValue(true));
    QVERIFY((m_model->settings().*read)());
    // The second click has to store an explicit false. A key that was merely removed would read as
    // undefined, which is not equal to QJsonValue(false).
    box->click();
    QCOMPARE(storedSettings(*m_rig).value(key), QJsonValue(false));
    QVERIFY(!(m_model->settings().*read)());
}

// A preset chosen elsewhere moves the boxes, and moving them writes nothing back.
void TestStartingPane::switchesFollowTheStore()
{
    StartingPane pane(m_model->settings());
    QSignalSpy written(&m_model->settings(), &SettingsStore::settingChanged);
    m_model->settings().apply(UsagePreset::coach);
    const int applied = written.count();
    // Coach turns on all five start switches and leaves allowAutomation off, as it was.
    for (const char *key : { "justGo", "guessTask", "askFirstStep", "dailyPlan", "captureStarts" })
        QVERIFY2(pane.switchFor(key)->isChecked(), key);
    QVERIFY(!pane.switchFor("allowAutomation")->isChecked());
    QCOMPARE(written.count(), applied);
}

void TestStartingPane::aStartSwitchMakesTheMixCustom()
{
    StartingPane pane(m_model->settings());
    QVERIFY(pane.presetPicker()->segment(UsagePreset::simple)->isChecked());
    // The daily plan is off in a fresh store, which matches the simple preset, so this one click
    // is enough to leave it.
    pane.switchFor("dailyPlan")->box()->click();
    // A mix that matches no preset lights no segment beside its "Custom:" caption.
    for (UsagePreset preset : { UsagePreset::simple, UsagePreset::workday, UsagePreset::coach })
        QVERIFY(!pane.presetPicker()->segment(preset)->isChecked());
    QVERIFY(pane.presetPicker()->captionLabel()->text().startsWith(QStringLiteral("Custom:")));
}

void TestStartingPane::linksShowWhileAutomationIsOn()
{
    StartingPane pane(m_model->settings());
    // Without this the block could never pass isVisible(), which is false for a child while its
    // window isn't shown.
    pane.show();
    pane.switchFor("allowAutomation")->box()->click();
    QVERIFY(pane.linkBlock()->isVisible());
    QList<QPushButton *> buttons = pane.linkBlock()->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 5);
    for (QPushButton *button : buttons)
        QCOMPARE(button->text(), QStringLiteral("Copy"));
    QVERIFY(!pane.linkBlock()->findChildren<QLabel *>(Qt::FindChildrenRecursively).isEmpty());

    // Turned off through the store, not the box, so the block has to follow the setting itself.
    m_model->settings().setStoredAllowAutomation(false);
    QVERIFY(!pane.linkBlock()->isVisible());
}

void TestStartingPane::copyPutsTheLinkOnTheClipboard()
{
    m_model->settings().setStoredAllowAutomation(true);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object, so the test doesn't delete it. The HTML is
    // there to show that a copy replaces the whole content: if it stayed, a rich text editor would
    // still paste "before".
    auto *old = new QMimeData;
    old->setText(QStringLiteral("before"));
    old->setHtml(QStringLiteral("<b>before</b>"));
    clipboard->setMimeData(old);

    StartingPane pane(m_model->settings());
    QCOMPARE(pane.copied(), QString());
    pane.copyButton(1)->click();
    QCOMPARE(clipboard->text(), QStringLiteral("zy://go"));
    QVERIFY(!clipboard->mimeData()->hasHtml());
    QCOMPARE(pane.copyButton(1)->text(), QStringLiteral("Copied"));
    // Each button is heard with the link it copies and what the link does.
    const auto heard = [&pane](int row) {
        // Reads what a screen reader gets. The visible text is just "Copy" or "Copied", so the
        // accessible name has to add the link for the five buttons to be told apart.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(pane.copyButton(row));
        return face->text(QAccessible::Name) + QStringLiteral(" | ") + face->text(QAccessible::Description);
    };
    QCOMPARE(heard(1), QStringLiteral("Copied zy://go | Just go"));
    QCOMPARE(heard(3), QStringLiteral("Copy zy://stop | End the session or break"));
    QCOMPARE(heard(4), QStringLiteral("Copy zy://jar?text=Check%20the%20Pi%20board | Throw a thought in the jar"));

    // The mark moves with the latest copy: row 1 goes back to "Copy" as row 3 becomes "Copied".
    pane.copyButton(3)->click();
    QCOMPARE(heard(1), QStringLiteral("Copy zy://go | Just go"));
    QCOMPARE(heard(3), QStringLiteral("Copied zy://stop | End the session or break"));
    QCOMPARE(clipboard->text(), QStringLiteral("zy://stop"));
    QCOMPARE(pane.copyButton(1)->text(), QStringLiteral("Copy"));
    QCOMPARE(pane.copyButton(3)->text(), QStringLiteral("Copied"));

    // Hidden and shown again while the pane lives, the last copy still shows.
    m_model->settings().setStoredAllowAutomation(false);
    m_model->settings().setStoredAllowAutomation(true);
    QCOMPARE(pane.copyButton(3)->text(), QStringLiteral("Copied"));
}

void TestStartingPane::theCaptureLineFollowsTheShortcut()
{
    SettingsStore &settings = m_model->settings();
    settings.setShortcut(KeyCombo { 49, KeyCombo::optionMask }, ShortcutAction::capture);
    StartingPane pane(settings);
    // Fetched once and read again after the shortcut changes, so the pane has to update this same
    // label.
    QLabel *line = pane.switchFor("captureStarts")->description();
    QVERIFY(line->text().startsWith(QStringLiteral("When nothing is running, Alt+Space starts")));
    settings.setShortcut(std::nullopt, ShortcutAction::capture);
    QVERIFY(line->text().startsWith(QStringLiteral("When nothing is running, quick capture starts")));
}

void TestStartingPane::theWindowShowsThePane()
{
    // The window builds a pane's form when the pane comes on screen.
    m_model->setSettingsPane(SettingsPane::starting);
    SettingsView view(*m_model);
    QVERIFY(qobject_cast<StartingPane *>(view.form()));
    QCOMPARE(view.page(SettingsPane::starting)->findChildren<StartingPane *>().size(), 1);
}

void TestStartingPane::groupedLikeTheOtherPanes_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("section");
    // The presets stand in a box with no title, so their expected section is empty.
    QTest::newRow("presets") << "presets"
                             << "";
    for (const char *key : { "justGo", "guessTask", "askFirstStep", "dailyPlan", "captureStarts" })
        QTest::newRow(key) << key << "Starting a session";
    QTest::newRow("allowAutomation") << "allowAutomation"
                                     << "Other apps";
    QTest::newRow("links") << "links"
                           << "Other apps";
}

// Every row stands in the box of its section, like the rows of the other panes.
void TestStartingPane::groupedLikeTheOtherPanes()
{
    QFETCH(QString, row);
    QFETCH(QString, section);
    m_model->settings().setStoredAllowAutomation(true);
    StartingPane pane(m_model->settings());
    // The presets and the links have widgets of their own, and any other row name is a switch's
    // key. The cast gives the branches a common type.
    const QWidget *widget = row == QStringLiteral("presets") ? static_cast<QWidget *>(pane.presetPicker())
        : row == QStringLiteral("links")                     ? pane.linkBlock()
                                                             : pane.switchFor(row);
    QVERIFY(widget);
    const QString found = Looks::sectionOf(widget);
    // Must come before the comparison. QString treats null and empty as equal, so a preset picker
    // outside any box would otherwise pass as one in an untitled section.
    QVERIFY2(!found.isNull(), "not in a section's box");
    QCOMPARE(found, section);
}

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it for
// the test to link.
QTEST_MAIN(TestStartingPane)
#include "TestStartingPane.moc"
