/*
 * Drives the Extras pane as a user would, with clicks and keys, and compares what it shows with
 * the settings store, the progress store and the JSON file on disk. init() builds a fresh rig for
 * each test and replaces the pane's confirmation question with a counted, preset answer; cleanup()
 * takes that answer away again. Most tests open a pane with openPane(), change a setting or press
 * a control, and check both directions: the control writes the setting, and the setting updates
 * the open pane. A few tests check the text functions alone, without a pane.
 */
#include "settings/ExtrasPane.h"

#include "Looks.h"
#include "engine/EngineFakes.h"
#include "settings/SettingSwitch.h"
#include "storage/Achievement.h"
#include "storage/ProgressStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <memory>

class TestExtrasPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stakeLabels_data();
    void stakeLabels();
    void counterTexts();
    void nextOccasionText();
    void soundTable();
    void switchesWriteTheirSetting_data();
    void switchesWriteTheirSetting();
    void valuesOutsideTheControlsSurviveOpening();
    void stakesLimitForfeitAndDebts();
    void paidAndForgive();
    void resetAsksFirstAndKeepsSettings();
    void streaksSectionAndPopoverPages();
    void surprisesSection();
    void praiseExampleDimsWhileOff();
    void resetIsDrawnDestructive();
    void wearingPicker();
    void ambientControls();

private:
    // Reads settings.json from the rig's folder at the time of the call.
    QJsonObject stored() const;
    std::unique_ptr<ExtrasPane> openPane();
    static void click(SettingSwitch *row);

    // Owns the model and the stores; the two pointers below lead into it and are valid only
    // between init() and cleanup().
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
    SettingsStore *m_settings = nullptr;
    // How often the confirmation was asked, which lets a test tell a refused reset from one that
    // never asked.
    int m_asked = 0;
    // The answer the replaced confirmation gives. It starts as a refusal, so a test that wants a
    // reset must set it first.
    bool m_answer = false;
};

// The rig is linked here as well as built; the popover test relies on this for the status item
// that records opened routes.
void TestExtrasPane::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
    m_rig->link();
    m_settings = &m_model->settings();
    m_asked = 0;
    m_answer = false;
    // The handler is set on the class and not on one pane, so it is in place before a pane exists.
    // It captures this test object.
    ExtrasPane::setConfirm([this](QWidget *) {
        ++m_asked;
        return m_answer;
    });
}

// The handler is static and points at this object, so it is cleared here instead of being left for
// whatever runs next.
void TestExtrasPane::cleanup()
{
    ExtrasPane::setConfirm({});
    m_rig.reset();
}

// Going to the file shows that a change was really written, not just held in memory. A file that
// cannot be opened gives an empty object, whose values read as false, 0 or an empty string, so an
// expected false alone does not prove a write.
QJsonObject TestExtrasPane::stored() const
{
    QFile file(m_rig->storage.configFolder() + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The pane is shown because isVisible() is true only when a widget's ancestors are shown as well.
// The caller owns it and lets it go before cleanup() destroys the model.
std::unique_ptr<ExtrasPane> TestExtrasPane::openPane()
{
    auto pane = std::make_unique<ExtrasPane>(*m_model);
    pane->resize(560, 2400);
    pane->show();
    return pane;
}

// Aims four pixels from the left edge at half height, instead of the middle of the widget where
// QTest clicks by default.
void TestExtrasPane::click(SettingSwitch *row)
{
    QTest::mouseClick(row->box(), Qt::LeftButton, {}, QPoint(4, row->box()->height() / 2));
}

void TestExtrasPane::stakeLabels_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");
    // One is the only singular here, "1 catch"; two is the first plural.
    QTest::newRow("one") << 1 << "Every 1 catch in a day…";
    QTest::newRow("two") << 2 << "Every 2 catches in a day…";
    QTest::newRow("twenty") << 20 << "Every 20 catches in a day…";
}

void TestExtrasPane::stakeLabels()
{
    QFETCH(int, limit);
    QFETCH(QString, text);
    QCOMPARE(ExtrasTexts::stakeLabel(limit), text);
}

// Covers the short texts built from numbers. The forfeit holds markup, and the expected debt line
// shows that only the day and the count go into it.
void TestExtrasPane::counterTexts()
{
    Debt debt;
    debt.forfeit = QStringLiteral("<b>20</b> push-ups");
    debt.day = QStringLiteral("2025-03-04");
    debt.catches = 6;
    QCOMPARE(ExtrasTexts::debtLine(debt), QStringLiteral("2025-03-04 · 6 catches"));
    QCOMPARE(ExtrasTexts::streak(4, 9), QStringLiteral("4, best 9"));
    QCOMPARE(ExtrasTexts::streak(0, 0), QStringLiteral("0, best 0"));
    QCOMPARE(ExtrasTexts::trophies(5, 17), QStringLiteral("5 of 17"));
    // Ties the real number of achievements to the 17 written out in the reset test. A new
    // achievement fails here first, and those texts need changing with it.
    QCOMPARE(Achievement::all().size(), 17);
}

// Both calls pass a locale, so the result does not depend on the machine's language. The order of
// day and month follows it: "February 14" in American English, "31. Oktober" in German.
void TestExtrasPane::nextOccasionText()
{
    QCOMPARE(ExtrasTexts::nextOccasion(
                 Occasion::valentines, QDate(2026, 2, 14), QLocale(QLocale::English, QLocale::UnitedStates)),
        QStringLiteral("Valentine's Day, February 14"));
    const QString german = ExtrasTexts::nextOccasion(
        Occasion::halloween, QDate(2026, 10, 31), QLocale(QLocale::German, QLocale::Germany));
    // Only the end is compared, which leaves the occasion's name before the date out of this
    // check.
    QVERIFY2(german.endsWith(QStringLiteral("31. Oktober")), qPrintable(german));
}

// Samples entries from the sound and accessory tables, including a label with an accent that a
// wrong source encoding would spoil.
void TestExtrasPane::soundTable()
{
    QCOMPARE(ExtrasTexts::soundLabel(AmbientSound::off), QStringLiteral("Off"));
    QCOMPARE(ExtrasTexts::soundDescription(AmbientSound::off), QStringLiteral("Silence."));
    QCOMPARE(ExtrasTexts::soundLabel(AmbientSound::cafe), QStringLiteral("Café"));
    QCOMPARE(ExtrasTexts::soundDescription(AmbientSound::pink), QStringLiteral("Brighter, like steady rain."));
    QCOMPARE(ExtrasTexts::accessoryName(EyeAccessory::headband), QStringLiteral("Sweatband"));
}

namespace {

// Looks up a switch's current value by its JSON key. The table is built anew on each call, so it
// shows the store as it is now. An unknown key gives false without complaint, so a new row in the
// data table needs its getter added here.
bool flag(const SettingsStore &settings, const QString &key)
{
    const QHash<QString, bool> values { { "surprises", settings.surprises() },
        { "rememberThings", settings.rememberThings() }, { "praise", settings.praise() },
        { "livelyEyes", settings.livelyEyes() }, { "achievements", settings.achievements() },
        { "receipt", settings.receipt() }, { "stakes", settings.stakes() },
        { "ambientDucks", settings.ambientDucks() } };
    return values.value(key);
}

} // namespace

// The title finds the row in the pane; the key serves both flag() and the JSON file, so it must
// match the stored name exactly.
void TestExtrasPane::switchesWriteTheirSetting_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::newRow("surprises") << "Surprises"
                               << "surprises";
    QTest::newRow("remember") << "Remember things"
                              << "rememberThings";
    QTest::newRow("praise") << "Praise clean sessions"
                            << "praise";
    QTest::newRow("lively eyes") << "Lively eyes"
                                 << "livelyEyes";
    QTest::newRow("achievements") << "Streaks and trophies"
                                  << "achievements";
    QTest::newRow("receipt") << "End-of-day receipt"
                             << "receipt";
    QTest::newRow("stakes") << "Stakes you set yourself"
                            << "stakes";
    QTest::newRow("ducks") << "Go quiet when I drift"
                           << "ambientDucks";
}

void TestExtrasPane::switchesWriteTheirSetting()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    m_settings->setStoredAmbient(AmbientSound::brown);
    auto pane = openPane();
    SettingSwitch *row = pane->feature(title);
    QVERIFY(row);
    QVERIFY(row->isEnabled());
    // The starting value is read and not assumed, so the test holds for settings that begin on as
    // well as off.
    const bool before = flag(*m_settings, key);
    QCOMPARE(row->box()->isChecked(), before);
    click(row);
    QCOMPARE(flag(*m_settings, key), !before);
    QCOMPARE(stored().value(key).toBool(), !before);
    // The second click covers the other direction and must bring the file back to the starting
    // value.
    click(row);
    QCOMPARE(stored().value(key).toBool(), before);
}

// A stake limit, a volume and an accessory that no control offers stay stored as they are.
void TestExtrasPane::valuesOutsideTheControlsSurviveOpening()
{
    // Each value lies outside what its control offers: the limit stops at 20, the volume slider
    // starts at 5 percent, and the picker has no such accessory.
    m_settings->setStakeLimit(25);
    m_settings->setAmbientVolume(0.02);
    m_settings->setEyeAccessory(QStringLiteral("monocle"));
    m_settings->setStoredAmbient(AmbientSound::pink);
    // Starts counting after the setup writes, so from here on the count should hold the test's own
    // changes and nothing from the pane.
    QSignalSpy writes(m_settings, &SettingsStore::settingChanged);
    auto pane = openPane();
    // Switching the features on makes the pane refresh their controls while the odd values are
    // stored, which is when a clamped control could write its own value back.
    m_settings->setStoredStakes(true);
    m_settings->setStoredAchievements(true);
    m_settings->setStoredLivelyEyes(true);
    // Three setter calls, three signals. A fourth would mean that opening or refreshing the pane
    // had written something.
    QCOMPARE(writes.count(), 3);
    QCOMPARE(stored().value("stakeLimit").toInt(), 25);
    QCOMPARE(stored().value("ambientVolume").toDouble(), 0.02);
    QCOMPARE(stored().value("eyeAccessory").toString(), QStringLiteral("monocle"));
    // The controls show the nearest value they have, 20 and 5, and the picker shows no choice at
    // all, while the stored values above stay untouched.
    QCOMPARE(pane->stakeLimit()->value(), 20);
    QCOMPARE(pane->volume()->value(), 5);
    QCOMPARE(pane->wearing()->currentIndex(), -1);
    // The same for values that arrive while the pane is open.
    m_settings->setStakeLimit(5);
    // The limit was just set to 5, within range, so the control really has to move to its end at
    // 20 for this 30.
    m_settings->setStakeLimit(30);
    m_settings->setAmbientVolume(0.5);
    m_settings->setAmbientVolume(0.01);
    QCOMPARE(stored().value("stakeLimit").toInt(), 30);
    QCOMPARE(stored().value("ambientVolume").toDouble(), 0.01);
    QCOMPARE(pane->stakeLimit()->value(), 20);
    QCOMPARE(pane->volume()->value(), 5);
    // The three switches and the four values set since make seven, again with none from the pane.
    QCOMPARE(writes.count(), 7);
}

// Follows stakes from switched off to on, then edits the limit and the forfeit through their
// controls.
void TestExtrasPane::stakesLimitForfeitAndDebts()
{
    m_settings->setStakeLimit(2);
    auto pane = openPane();
    // With stakes off, the limit and the forfeit are disabled but the limit stays in view. The
    // list of debts below behaves differently and is hidden.
    QVERIFY(!pane->stakeLimit()->isEnabled());
    QVERIFY(!pane->forfeit()->isEnabled());
    QVERIFY(pane->stakeLimit()->isVisible());
    QCOMPARE(pane->stakeLimitLabel()->text(), QStringLiteral("Every 2 catches in a day…"));

    // The debt goes straight into the progress store, which takes it although the switch is off.
    // The pane must then hold the list back until stakes are on.
    m_model->progress().noteCatch(3, 3, QStringLiteral("<i>10 squats</i>"), QStringLiteral("2026-03-08"));
    QCOMPARE(m_model->progress().unpaid().size(), 1);
    QVERIFY(!pane->debts()->isVisible());

    m_settings->setStoredStakes(true);
    QVERIFY(pane->debts()->isVisible());
    const QList<QLabel *> texts = pane->debts()->findChildren<QLabel *>();
    QStringList shown;
    for (QLabel *label : texts)
        shown << label->text();
    QVERIFY(shown.contains(QStringLiteral("<i>10 squats</i>")));
    QVERIFY(shown.contains(QStringLiteral("2026-03-08 · 3 catches")));
    // A label left on automatic format would render the tags in the forfeit. Plain text shows what
    // was typed, character for character.
    for (QLabel *label : texts)
        QCOMPARE(label->textFormat(), Qt::PlainText);

    pane->stakeLimit()->setFocus();
    // The first press takes the limit from 2 to 1 and the label to the singular; the second finds
    // the lower end and changes nothing.
    QTest::keyClick(pane->stakeLimit(), Qt::Key_Down);
    QCOMPARE(stored().value("stakeLimit").toInt(), 1);
    QCOMPARE(pane->stakeLimitLabel()->text(), QStringLiteral("Every 1 catch in a day…"));
    QTest::keyClick(pane->stakeLimit(), Qt::Key_Down);
    QCOMPARE(m_settings->stakeLimit(), 1);

    // Selecting the old text first makes the typed words replace it. The file is checked with the
    // field still being edited, so storing does not wait for Return or loss of focus.
    pane->forfeit()->selectAll();
    QTest::keyClicks(pane->forfeit(), QStringLiteral("a walk"));
    QCOMPARE(stored().value("stakeForfeit").toString(), QStringLiteral("a walk"));
    QCOMPARE(m_settings->stakeForfeit(), QStringLiteral("a walk"));
}

// Settles one debt by its own button, then the rest with the button that forgives everything.
void TestExtrasPane::paidAndForgive()
{
    m_settings->setStoredStakes(true);
    m_settings->setStoredAchievements(true);
    ProgressStore &progress = m_model->progress();
    progress.noteCatch(3, 3, QStringLiteral("first"), QStringLiteral("2026-03-07"));
    progress.noteCatch(3, 3, QStringLiteral("second"), QStringLiteral("2026-03-08"));
    auto pane = openPane();
    QList<QPushButton *> paid;
    // Each debt has its own "Paid" button, so they are collected by text. The count is checked
    // before first() is used, which must not be called on an empty list.
    for (QPushButton *button : pane->debts()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Paid"))
            paid << button;
    }
    QCOMPARE(paid.size(), 2);
    QTest::mouseClick(paid.first(), Qt::LeftButton);
    // Polls instead of comparing at once, so a payment carried out through the event loop is given
    // time to arrive.
    QTRY_COMPARE(progress.unpaid().size(), 1);
    QCOMPARE(progress.unpaid().first().forfeit, QStringLiteral("second"));
    // The trophy comes with the first payment, although the second debt is still open.
    QVERIFY(progress.isUnlocked(QStringLiteral("paidUp")));

    // Six is the second multiple of three, so the same day that already has a debt at three
    // catches gets another one.
    progress.noteCatch(6, 3, QStringLiteral("third"), QStringLiteral("2026-03-08"));
    QCOMPARE(progress.unpaid().size(), 2);
    auto *forgive = pane->debts()->findChild<QPushButton *>(QStringLiteral("forgiveEverything"));
    QVERIFY(forgive);
    QTest::mouseClick(forgive, Qt::LeftButton);
    QTRY_VERIFY(progress.unpaid().isEmpty());
    QTRY_VERIFY(!pane->debts()->isVisible());
}

// Runs the reset twice, refused and then accepted, and checks that it clears progress but leaves
// settings alone.
void TestExtrasPane::resetAsksFirstAndKeepsSettings()
{
    m_settings->setStoredAchievements(true);
    m_settings->setStakeLimit(4);
    ProgressStore &progress = m_model->progress();
    QVERIFY(progress.grant(QStringLiteral("first"), std::nullopt, m_rig->clock.now()));
    progress.noteCatch(4, 4, QStringLiteral("a walk"), QStringLiteral("2026-03-09"));
    // Without this check, the file's absence at the end could just mean that it was never written.
    QVERIFY(m_rig->storage.exists(QStringLiteral("progress.json")));
    auto pane = openPane();
    QCOMPARE(pane->trophiesValue()->text(), QStringLiteral("1 of 17"));

    m_answer = false;
    // A refusal still counts as asked, and it must leave both the unlocked trophy and the file in
    // place.
    QTest::mouseClick(pane->resetButton(), Qt::LeftButton);
    QCOMPARE(m_asked, 1);
    QVERIFY(progress.isUnlocked(QStringLiteral("first")));
    QVERIFY(m_rig->storage.exists(QStringLiteral("progress.json")));

    m_answer = true;
    QTest::mouseClick(pane->resetButton(), Qt::LeftButton);
    QCOMPARE(m_asked, 2);
    // The store must equal a newly made ProgressFile, which covers the debt and the trophy
    // together.
    QCOMPARE(progress.file(), ProgressFile());
    QVERIFY(!m_rig->storage.exists(QStringLiteral("progress.json")));
    // The pane has been open since before the reset, so these texts show that it follows the
    // progress store.
    QCOMPARE(pane->trophiesValue()->text(), QStringLiteral("0 of 17"));
    QCOMPARE(pane->streakValue()->text(), QStringLiteral("0, best 0"));
    QCOMPARE(m_settings->stakeLimit(), 4);
    QVERIFY(m_settings->achievements());
}

// Checks that the details appear with their settings, and that the two buttons ask the status item
// for the right page.
void TestExtrasPane::streaksSectionAndPopoverPages()
{
    auto pane = openPane();
    QVERIFY(!pane->progressDetails()->isVisible());
    QVERIFY(!pane->receiptButton()->isVisible());
    m_settings->setStoredAchievements(true);
    QVERIFY(pane->progressDetails()->isVisible());
    QCOMPARE(pane->streakValue()->text(), QStringLiteral("0, best 0"));
    QTest::mouseClick(pane->cabinetButton(), Qt::LeftButton);
    m_settings->setReceipt(true);
    QVERIFY(pane->receiptButton()->isVisible());
    QTest::mouseClick(pane->receiptButton(), Qt::LeftButton);
    // The list is compared in order, so each button must open its own route and open it once.
    QVERIFY(m_rig->statusItem.opened == QList<Route>({ Route::trophies, Route::receipt }));

    // Without a status item the buttons do nothing.
    m_model->setStatusItem(nullptr);
    QTest::mouseClick(pane->receiptButton(), Qt::LeftButton);
    // The count stays at two, so the click without a status item neither reached the old one nor
    // crashed.
    QCOMPARE(m_rig->statusItem.opened.size(), 2);
}

// The example line is painted at half strength while praise is off, inside its section's box.
void TestExtrasPane::praiseExampleDimsWhileOff()
{
    m_settings->setStoredPraise(true);
    auto pane = openPane();
    QCOMPARE(Looks::paintedText(pane->example()).alphaF(), 1.0);
    m_settings->setStoredPraise(false);
    // Half strength need not be exact once alpha is kept in eight bits: 127 of 255 is about 0.498,
    // which the tolerance of 0.01 accepts.
    QVERIFY2(qAbs(Looks::paintedText(pane->example()).alphaF() - 0.5) < 0.01,
        qPrintable(QString::number(Looks::paintedText(pane->example()).alphaF())));
    m_settings->setStoredPraise(true);
    QCOMPARE(Looks::paintedText(pane->example()).alphaF(), 1.0);
}

// Looks at the colour actually painted. The cabinet button is the counterexample: it must not be
// red, or the red of the reset button would tell the user nothing.
void TestExtrasPane::resetIsDrawnDestructive()
{
    m_settings->setStoredAchievements(true);
    auto pane = openPane();
    QVERIFY(pane->resetButton()->isVisible());
    QVERIFY2(Looks::isRed(Looks::paintedText(pane->resetButton())),
        qPrintable(Looks::paintedText(pane->resetButton()).name()));
    QVERIFY(!Looks::isRed(Looks::paintedText(pane->cabinetButton())));
}

// Goes through the occasion row, the preview menu and the paperclip, in that order, with one pane
// open throughout.
void TestExtrasPane::surprisesSection()
{
    auto pane = openPane();
    QVERIFY(!pane->surpriseDetails()->isVisible());
    m_settings->setSurprises(true);
    QVERIFY(pane->surpriseDetails()->isVisible());
    // Monday 9 March 2026: the next occasion is Friday the 13th.
    QCOMPARE(pane->occasionLabel()->text(), QStringLiteral("Next"));
    // Only the name and the comma are compared, because the date after them is written in a
    // locale's own way.
    QVERIFY2(pane->occasionValue()->text().startsWith(title(Occasion::friday13) + QStringLiteral(", ")),
        qPrintable(pane->occasionValue()->text()));
    QCOMPARE(pane->paperclipValue()->text(), QStringLiteral("Not found yet"));
    QVERIFY(pane->hint()->isVisible());

    QMenu *menu = pane->previewMenu()->menu();
    QStringList items;
    // Hidden actions and separators are skipped, so the list holds what a user would see. The
    // paperclip entry is hidden until it is found.
    for (QAction *action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator())
            items << action->text();
    }
    QCOMPARE(items.size(), int(allCases<Occasion>().size()) + 1);
    QCOMPARE(items.last(), QStringLiteral("Monday morning"));
    // The occasions fill the menu from index 0. One entry that the filter above left out comes
    // after them, so "Monday morning" is at the count plus one.
    menu->actions().at(allCases<Occasion>().size() + 1)->trigger();
    QVERIFY(m_model->nudge());
    QCOMPARE(m_model->nudge()->visit.headline, QStringLiteral("MONDAY."));

    // The action's index is the enum value, so the menu has to keep the occasions in the order
    // they are declared.
    menu->actions().at(int(Occasion::halloween))->trigger();
    QCOMPARE(pane->occasionLabel()->text(), QStringLiteral("Today"));
    QCOMPARE(pane->occasionValue()->text(), title(Occasion::halloween));
    // When the preview is over the row goes back to the next occasion by itself.
    m_rig->run(int(AppModel::previewSeconds) + 1);
    // The run goes one second past the preview's length, so the preview is over by the time the
    // row is read.
    QCOMPARE(pane->occasionLabel()->text(), QStringLiteral("Next"));

    m_settings->setPaperclipFound(true);
    QCOMPARE(pane->paperclipValue()->text(), QStringLiteral("Found"));
    QVERIFY(!pane->hint()->isVisible());
    // The entry appears in the same menu without opening the pane again, and it comes after
    // "Monday morning" as the last action.
    QVERIFY(menu->actions().last()->isVisible());
    QCOMPARE(menu->actions().last()->text(), QStringLiteral("Paperclip"));
}

// Covers when the picker is usable, how a locked accessory looks, and what a reset does to the
// stored choice.
void TestExtrasPane::wearingPicker()
{
    auto pane = openPane();
    QComboBox *wearing = pane->wearing();
    QVERIFY(!wearing->isEnabled());
    QVERIFY(pane->accessoryNote()->isVisible());
    // Lively eyes alone is not enough; the picker needs streaks and trophies as well.
    m_settings->setStoredLivelyEyes(true);
    QVERIFY(!wearing->isEnabled());
    m_settings->setStoredAchievements(true);
    QVERIFY(wearing->isEnabled());
    QVERIFY(!pane->accessoryNote()->isVisible());
    QCOMPARE(wearing->itemText(2), QStringLiteral("Party hat (locked)"));
    auto *items = qobject_cast<QStandardItemModel *>(wearing->model());
    // The lock sits on the single item, not on the picker: the hat at index 2 is disabled while
    // the item at index 1 can be chosen.
    QVERIFY(!items->item(2)->isEnabled());
    QVERIFY(items->item(1)->isEnabled());

    // Granting this trophy unlocks the hat in the open pane, which drops "(locked)" from its text
    // and enables the item.
    QVERIFY(m_model->progress().grant(QStringLiteral("first"), std::nullopt, m_rig->clock.now()));
    QCOMPARE(wearing->itemText(2), QStringLiteral("Party hat"));
    QVERIFY(items->item(2)->isEnabled());
    wearing->setFocus();
    // Two presses go from the first item through index 1 to the hat at index 2.
    QTest::keyClick(wearing, Qt::Key_Down);
    QTest::keyClick(wearing, Qt::Key_Down);
    QCOMPARE(stored().value("eyeAccessory").toString(), QStringLiteral("partyHat"));

    // A locked choice stays the stored choice after a reset.
    m_answer = true;
    pane->resetProgress();
    QCOMPARE(wearing->currentText(), QStringLiteral("Party hat (locked)"));
    QCOMPARE(m_settings->eyeAccessory(), QStringLiteral("partyHat"));
}

// Starts with no sound, where the volume, the quiet switch and the preview are disabled, then
// picks a sound by keyboard.
void TestExtrasPane::ambientControls()
{
    auto pane = openPane();
    QCOMPARE(pane->soundDescription()->text(), QStringLiteral("Silence."));
    QVERIFY(!pane->volume()->isEnabled());
    QVERIFY(!pane->feature("Go quiet when I drift")->isEnabled());
    QVERIFY(!pane->previewSound()->isEnabled());

    pane->sound()->setFocus();
    QTest::keyClick(pane->sound(), Qt::Key_Down);
    QCOMPARE(stored().value("ambient").toString(), QStringLiteral("brown"));
    QVERIFY(m_settings->ambient() == AmbientSound::brown);
    QCOMPARE(pane->soundDescription()->text(), QStringLiteral("Deep, soft rumble. Like a distant waterfall."));
    QVERIFY(pane->volume()->isEnabled());
    QVERIFY(pane->previewSound()->isEnabled());

    // The slider counts in percent and the setting is a fraction, so 80 is stored as 0.8.
    pane->volume()->setValue(80);
    QCOMPARE(stored().value("ambientVolume").toDouble(), 0.8);
    // The slider stops at 5, so asking for 1 stores 0.05. This differs from a low volume already
    // in the store, which is left as it is.
    pane->volume()->setValue(1);
    QCOMPARE(m_settings->ambientVolume(), 0.05);

    // A running focus phase disables the preview even though a sound is chosen.
    m_model->setPhase(Phase::focus);
    QVERIFY(!pane->previewSound()->isEnabled());
}

QTEST_MAIN(TestExtrasPane)
#include "TestExtrasPane.moc"
