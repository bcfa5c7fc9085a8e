/*
 * Checks the voice settings pane: the mode picker and its question before Filthy, the volume and
 * quiet switch, the line about calls, and the part where recordings can be tried. Tests that need
 * a model call build(), which can first lay a small voice pack in the rig's folder, and then
 * usually openPane(). They change the store or the rig's media state and read the widgets, or
 * click and read the store and the rig's audio output. Calling poll() does at once what the pane's
 * timer would do later. A pane has to be destroyed before the rig whose model it uses.
 */
#include "settings/VoicePane.h"

#include "Looks.h"
#include "StoredSettings.h"
#include "UserActions.h"
#include "companion/VoiceLibrary.h"
#include "companion/views/AccessibleHidden.h"
#include "settings/PaneForms.h"
#include "settings/SettingSwitch.h"
#include "settings/SettingsPane.h"
#include "settings/SettingsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// A small installed voice pack: Grandpa speaks every tier but praise, Gremlin only brutal,
// Supportive only clean, Passive Aggressive clean and praise; Deadpan and the paperclip say nothing.
void writePack(const QString &folder)
{
    // Each entry is "tier:text". The numbering below runs on through a pack and doesn't restart at
    // a new tier, so Grandpa gets clean-1, clean-2, brutal-3 and filthy-4 to filthy-6. Tests
    // expect these ids by name, so an entry added in the middle shifts the ones after it.
    const QList<std::pair<QString, QStringList>> packs {
        { QStringLiteral("grandpa"),
            { "clean:[coughs] Back to it, sonny.", "clean:Eyes front.", "brutal:You absolute turnip.", "filthy:F1",
                "filthy:F2", "filthy:F3" } },
        { QStringLiteral("gremlin"), { "brutal:GOT YOU." } },
        { QStringLiteral("supportive"), { "clean:We've got this." } },
        { QStringLiteral("passiveAggressive"), { "clean:Oh. Again.", "praise:Well. Look at you." } },
    };
    QJsonArray lines;
    for (const auto &[pack, entries] : packs) {
        int n = 0;
        for (const QString &entry : entries) {
            const QString tier = entry.section(u':', 0, 0);
            const QString id = pack + u'-' + tier + u'-' + QString::number(++n);
            // The text is everything after the first colon, so a spoken line may hold colons of
            // its own. The id also names the recording, which is how a test can tell from the
            // played file which line was chosen.
            lines.append(QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("pack"), pack },
                { QStringLiteral("tier"), tier }, { QStringLiteral("text"), entry.section(u':', 1) } });
            QFile recording(folder + u'/' + id + QStringLiteral(".mp3"));
            recording.open(QIODevice::WriteOnly);
            // Three bytes are enough, as the tests look at which file is played and never at its
            // sound.
            recording.write("ID3");
        }
    }
    // The script ties ids, packs, tiers and texts together. QFile closes in its destructor, so it
    // and the recordings are fully written once this function returns.
    QFile script(folder + QStringLiteral("/script.json"));
    script.open(QIODevice::WriteOnly);
    script.write(QJsonDocument(QJsonObject { { QStringLiteral("lines"), lines } }).toJson());
}

} // namespace

// There is no init() here: a test calls build() itself, because some want an empty library and
// some need no model at all. A failed check in one of the private helpers returns from that helper
// only, and QTest still counts the test as failed.
class TestVoicePane : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void tierSummary_data();
    void tierSummary();
    void filthyNoteNamesWhatIsMissing_data();
    void filthyNoteNamesWhatIsMissing();
    void modeRow_data();
    void modeRow();
    void segmentsWriteTheModeAndCaption_data();
    void segmentsWriteTheModeAndCaption();
    void filthyAsksFirst();
    void filthyAsksWithoutWaiting_data();
    void filthyAsksWithoutWaiting();
    void offDisablesVolumeAndSwitch();
    void volumeSliderWritesOnlyAChange();
    void rightNow_data();
    void rightNow();
    void devicesAskedOnlyWhileShown();
    void opensOnTheStoredPersonality_data();
    void opensOnTheStoredPersonality();
    void tryItContents_data();
    void tryItContents();
    void praiseOnlyWithPraiseLines();
    void emptyLibrary();
    void playingOneLineAtATime();
    void playIgnoresModeAndCalls();
    void aMissingRecordingClearsAtTheNextPoll();
    void leavingSilences();
    void leavingInTheWindowSilences();
    void realCardAndRandom();
    void settingsWindowShowsThePane();

private:
    void build(bool withPack = true);
    std::unique_ptr<VoicePane> openPane();
    void chooseCharacter(VoicePane &pane, Personality personality);
    void chooseTier(VoicePane &pane, const QString &tier);

    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
    SettingsStore *m_settings = nullptr;
    int m_asked = 0;
    bool m_answer = false;
};

void TestVoicePane::build(bool withPack)
{
    m_rig = std::make_unique<ModelRig>();
    if (withPack)
        writePack(m_rig->voiceFolder());
    m_model = &m_rig->build();
    m_rig->link();
    m_settings = &m_model->settings();
    m_asked = 0;
    m_answer = false;
    VoicePane::setConfirm([this](QWidget *) {
        ++m_asked;
        return m_answer;
    });
}

// Also runs after tests that never called build(), where resetting the empty pointer does nothing.
// One test calls it halfway through to start over with another library, and must destroy its pane
// first.
void TestVoicePane::cleanup()
{
    VoicePane::setConfirm({});
    m_rig.reset();
}

// Returns the pane already shown. That matters twice: isVisible() is false for its parts until
// then, and the pane first checks the microphone and camera when it appears. The caller owns the
// pane, so a test can destroy it at a chosen moment.
std::unique_ptr<VoicePane> TestVoicePane::openPane()
{
    auto pane = std::make_unique<VoicePane>(*m_model);
    pane->resize(560, 1400);
    pane->show();
    return pane;
}

// Chooses as a user would. setCurrentIndex() alone doesn't emit activated(), which Qt keeps for
// choices made by the user, so the helper emits it by hand. The entry is found by the number of
// the personality; the paperclip has none and can't be chosen here.
void TestVoicePane::chooseCharacter(VoicePane &pane, Personality personality)
{
    const int index = pane.character()->findData(int(personality));
    QVERIFY(index >= 0);
    pane.character()->setCurrentIndex(index);
    emit pane.character()->activated(index);
}

// The praise segment exists only when the library holds praise lines, so asking for it with an
// empty library fails here.
void TestVoicePane::chooseTier(VoicePane &pane, const QString &tier)
{
    QPushButton *segment = pane.tierSegment(tier);
    QVERIFY(segment);
    QTest::mouseClick(segment, Qt::LeftButton);
}

// The middle part counts the lines the pack really has in that tier: 2 for Grandpa's clean ones, 3
// for his filthy ones. The word "lines" stays plural even for 1.
void TestVoicePane::tierSummary_data()
{
    QTest::addColumn<int>("pack");
    QTest::addColumn<QString>("tier");
    QTest::addColumn<QString>("summary");
    QTest::newRow("grandpa clean") << int(Personality::grandpa) << "clean"
                                   << "Clean · 2 lines · Walter";
    QTest::newRow("one line still 'lines'") << int(Personality::grandpa) << "brutal"
                                            << "Brutal · 1 lines · Walter";
    QTest::newRow("grandpa filthy") << int(Personality::grandpa) << "filthy"
                                    << "Filthy · 3 lines · Walter";
    QTest::newRow("praise") << int(Personality::passiveAggressive) << "praise"
                            << "Praise · 1 lines · Vivian";
    // A null string stands for having no tier. The test turns it into std::nullopt, while a named
    // tier without lines still gets a full summary with 0.
    QTest::newRow("no tier") << int(Personality::deadpan) << QString() << "Nothing to say";
    QTest::newRow("paperclip tier") << int(Personality::paperclip) << "clean"
                                    << "Clean · 0 lines · No voice";
}

void TestVoicePane::tierSummary()
{
    QFETCH(int, pack);
    QFETCH(QString, tier);
    QFETCH(QString, summary);
    build();
    // The table can't tell a missing tier from a named one except by null, so a row without a tier
    // needs QString() and not an empty literal.
    const std::optional<QString> given = tier.isNull() ? std::nullopt : std::optional<QString>(tier);
    QCOMPARE(VoiceTexts::tierSummary(given, Personality(pack), m_model->voices()), summary);
}

// Two reasons lead to a note. Grandpa and Drill Sergeant do have filthy lines, so theirs are
// reported as not installed; Gremlin has none by nature, so the note points to the personalities
// that do.
void TestVoicePane::filthyNoteNamesWhatIsMissing_data()
{
    QTest::addColumn<int>("personality");
    QTest::addColumn<QString>("tier"); // null: nothing to say at all
    QTest::addColumn<QString>("note");
    QTest::newRow("grandpa falls to brutal")
        << int(Personality::grandpa) << "brutal"
        << "Grandpa's filthy recordings aren't installed on this computer, so you'll hear Brutal ones.";
    QTest::newRow("drill sergeant with nothing") << int(Personality::drillSergeant) << QString()
                                                 << "No recordings of Drill Sergeant are installed on this computer.";
    QTest::newRow("gremlin never had any")
        << int(Personality::gremlin) << "brutal"
        << "Gremlin has no filthy lines, so you'll hear Brutal ones. Switch to Grandpa, Drill Sergeant or The "
           "Duchess in the Personality pane for the full experience.";
}

// Needs no build(): the note is made from the personality and the tier to be heard instead,
// without looking at a library.
void TestVoicePane::filthyNoteNamesWhatIsMissing()
{
    QFETCH(int, personality);
    QFETCH(QString, tier);
    QFETCH(QString, note);
    const std::optional<QString> given = tier.isNull() ? std::nullopt : std::optional<QString>(tier);
    QCOMPARE(VoiceTexts::filthyNote(Personality(personality), given), note);
}

// Covers the row that tells what the chosen personality will say in the chosen mode. Filthy falls
// back to the nearest milder tier with lines: Gremlin has only brutal and gets that, Supportive
// has only clean and gets that, Deadpan gets nothing.
void TestVoicePane::modeRow_data()
{
    QTest::addColumn<int>("personality");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("paperclipNote");
    QTest::addColumn<QString>("orangeNote"); // empty: not shown
    const QString fallsBack
        = " has no filthy lines, so you'll hear Brutal ones. Switch to Grandpa, Drill Sergeant or The Duchess in "
          "the Personality pane for the full experience.";
    QTest::newRow("off hides the row") << int(Personality::grandpa) << int(VoiceMode::off) << false << QString()
                                       << QString() << false << QString();
    QTest::newRow("grandpa clean") << int(Personality::grandpa) << int(VoiceMode::clean) << true << "With Grandpa"
                                   << "Clean · 2 lines · Walter" << false << QString();
    QTest::newRow("grandpa filthy") << int(Personality::grandpa) << int(VoiceMode::filthy) << true << "With Grandpa"
                                    << "Filthy · 3 lines · Walter" << false << QString();
    QTest::newRow("gremlin filthy falls to brutal")
        << int(Personality::gremlin) << int(VoiceMode::filthy) << true << "With Gremlin"
        << "Brutal · 1 lines · Skitter" << false << QString("Gremlin" + fallsBack);
    QTest::newRow("supportive filthy falls to clean")
        << int(Personality::supportive) << int(VoiceMode::filthy) << true << "With Supportive"
        << "Clean · 1 lines · Robin" << false << QString("Supportive" + fallsBack);
    QTest::newRow("deadpan filthy has nothing")
        << int(Personality::deadpan) << int(VoiceMode::filthy) << true << "With Deadpan"
        << "Nothing to say" << false << QString("Deadpan" + fallsBack);
    // Grandpa, Drill Sergeant and The Duchess do have filthy lines: missing, they are not installed.
    QTest::newRow("duchess filthy, nothing installed")
        << int(Personality::duchess) << int(VoiceMode::filthy) << true << "With The Duchess"
        << "Nothing to say" << false << QString("No recordings of The Duchess are installed on this computer.");
    // The same personality with nothing to say, but outside filthy mode: the orange note stays
    // away.
    QTest::newRow("deadpan brutal") << int(Personality::deadpan) << int(VoiceMode::brutal) << true << "With Deadpan"
                                    << "Nothing to say" << false << QString();
    QTest::newRow("gremlin brutal") << int(Personality::gremlin) << int(VoiceMode::brutal) << true << "With Gremlin"
                                    << "Brutal · 1 lines · Skitter" << false << QString();
    QTest::newRow("paperclip clean") << int(Personality::paperclip) << int(VoiceMode::clean) << true << "With Paperclip"
                                     << "Nothing to say" << true << QString();
    // The paperclip has no voice in any mode, so its own note is shown and the orange one is held
    // back even in filthy.
    QTest::newRow("paperclip filthy, no orange")
        << int(Personality::paperclip) << int(VoiceMode::filthy) << true << "With Paperclip"
        << "Nothing to say" << true << QString();
}

void TestVoicePane::modeRow()
{
    QFETCH(int, personality);
    QFETCH(int, mode);
    QFETCH(bool, shown);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(bool, paperclipNote);
    QFETCH(QString, orangeNote);
    build();
    auto pane = openPane();
    // Set after opening: the row follows the store while shown.
    m_settings->setPersonality(Personality(personality));
    m_settings->setVoiceMode(VoiceMode(mode));
    QCOMPARE(pane->withRow()->isVisible(), shown);
    // With the mode off the whole row is hidden, and its texts are not part of what the row
    // promises.
    if (!shown)
        return;
    QCOMPARE(pane->withLabel()->text(), label);
    QCOMPARE(pane->withValue()->text(), value);
    QCOMPARE(pane->paperclipNote()->isVisible(), paperclipNote);
    QCOMPARE(pane->filthyNote()->isVisible(), !orangeNote.isEmpty());
    if (!orangeNote.isEmpty()) {
        QCOMPARE(pane->filthyNote()->text(), orangeNote);
        // Painted orange inside the section's box, not only set for text on the window.
        QVERIFY2(Looks::isOrange(Looks::paintedText(pane->filthyNote())),
            qPrintable(Looks::paintedText(pane->filthyNote()).name()));
    }
}

void TestVoicePane::segmentsWriteTheModeAndCaption_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("caption");
    QTest::newRow("clean") << int(VoiceMode::clean) << "Clean"
                           << "Work-safe. Cheeky, never rude.";
    QTest::newRow("brutal") << int(VoiceMode::brutal) << "Brutal"
                            << "Properly rude insults. No swearing to speak of.";
    QTest::newRow("off") << int(VoiceMode::off) << "Off"
                         << "No voice. Just the usual sounds.";
}

// Starts from filthy so that each of the three segments is a real change, then checks the question
// count, the stored word, the checked segment and its caption.
void TestVoicePane::segmentsWriteTheModeAndCaption()
{
    QFETCH(int, mode);
    QFETCH(QString, segment);
    QFETCH(QString, caption);
    build();
    m_settings->setVoiceMode(VoiceMode::filthy);
    auto pane = openPane();
    QCOMPARE(pane->modeCaption()->text(),
        QStringLiteral("Explicit, vicious, full profanity. Grandpa, Drill Sergeant and The Duchess only."));
    // Leaving filthy for anything takes effect without a question.
    QPushButton *button = pane->modeSegment(VoiceMode(mode));
    QCOMPARE(button->text(), segment);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_asked, 0);
    QCOMPARE(storedSettings(*m_rig).value(QStringLiteral("voiceMode")).toString(), toString(VoiceMode(mode)));
    QVERIFY(button->isChecked());
    QCOMPARE(pane->modeCaption()->text(), caption);
    // The chosen segment stands out from the others at least 3:1.
    QPushButton *other = pane->modeSegment(VoiceMode(mode) == VoiceMode::off ? VoiceMode::clean : VoiceMode::off);
    const double ratio = Looks::segmentContrast(pane.get(), button, other);
    QVERIFY2(ratio >= 3.0, qPrintable(QString::number(ratio)));
}

// Goes through a refusal, an agreement and a repeat on one pane. The count of questions goes 1, 2
// and stays at 2, which shows that the segment already chosen doesn't ask again.
void TestVoicePane::filthyAsksFirst()
{
    build();
    m_settings->setVoiceMode(VoiceMode::brutal);
    auto pane = openPane();
    QCOMPARE(pane->modeSegment(VoiceMode::filthy)->text(), QStringLiteral("Filthy 18+"));

    // Refused: the stored mode and the picker stay on Brutal.
    m_answer = false;
    // A click on a checkable button would normally check it, so after a refusal the picker has to
    // be back on the stored mode.
    QTest::mouseClick(pane->modeSegment(VoiceMode::filthy), Qt::LeftButton);
    QCOMPARE(m_asked, 1);
    QVERIFY(m_settings->voiceMode() == VoiceMode::brutal);
    QVERIFY(pane->modeSegment(VoiceMode::brutal)->isChecked());
    QVERIFY(!pane->modeSegment(VoiceMode::filthy)->isChecked());

    // Agreed.
    m_answer = true;
    QTest::mouseClick(pane->modeSegment(VoiceMode::filthy), Qt::LeftButton);
    QCOMPARE(m_asked, 2);
    QCOMPARE(storedSettings(*m_rig).value(QStringLiteral("voiceMode")).toString(), QStringLiteral("filthy"));
    QVERIFY(pane->modeSegment(VoiceMode::filthy)->isChecked());

    // Filthy again asks nothing and writes nothing.
    const QByteArray before = storedBytes(*m_rig);
    QTest::mouseClick(pane->modeSegment(VoiceMode::filthy), Qt::LeftButton);
    QCOMPARE(m_asked, 2);
    // Compares the stored bytes, not just the mode, since saving the same value again should not
    // happen either.
    QCOMPARE(storedBytes(*m_rig), before);
}

// The question comes up and the click or the screen reader's action is answered at once, the
// segments still on the stored mode; the answer decides.
void TestVoicePane::filthyAsksWithoutWaiting_data()
{
    // The three ways to act on the segment are each tried with both answers, six rows in all.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("agree");
    for (const char *how : { "click", "toggle", "press" }) {
        QTest::newRow(qPrintable(QLatin1String(how) + QStringLiteral(", agreed"))) << how << true;
        QTest::newRow(qPrintable(QLatin1String(how) + QStringLiteral(", refused"))) << how << false;
    }
}

void TestVoicePane::filthyAsksWithoutWaiting()
{
    QFETCH(QString, how);
    QFETCH(bool, agree);
    build();
    // The real question, not the tests' stand-in.
    VoicePane::setConfirm({});
    m_settings->setVoiceMode(VoiceMode::brutal);
    auto pane = openPane();
    // The real question is a window of its own, so the pane should be on screen before it opens.
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    QPushButton *filthy = pane->modeSegment(VoiceMode::filthy);
    // A question that waits in a loop of its own holds the action until it is answered: the
    // loop would run this, which notes it and answers no.
    bool waited = false;
    // A timer of 0 fires as soon as an event loop runs. If the question ran its own loop inside
    // the action below, this would fire there, set waited and reject the box so the test can't
    // hang. If the action returns at once, waited is still false when it is checked.
    QTimer::singleShot(0, pane.get(), [&waited] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            waited = true;
            box->reject();
        }
    });
    QVERIFY(actOn(filthy, how));
    QVERIFY(!waited);
    // The question is a child of the pane, which is how it is found here and how the test later
    // sees that it is gone.
    QMessageBox *question = pane->findChild<QMessageBox *>();
    QVERIFY(question);
    QVERIFY(question->isVisible());
    // While the question is open nothing has changed yet: the store, the segment and what a screen
    // reader is told still agree on Brutal.
    QVERIFY(m_settings->voiceMode() == VoiceMode::brutal);
    QVERIFY(!filthy->isChecked());
    QVERIFY(!accessiblyChecked(filthy));
    QVERIFY(accessiblyChecked(pane->modeSegment(VoiceMode::brutal)));

    QAbstractButton *answer = nullptr;
    // Picks the button with the agreeing text when agree is true, and a button without it when
    // agree is false.
    for (QAbstractButton *button : question->buttons()) {
        const bool yes = button->text() == QStringLiteral("Yes, I asked for this");
        if (yes == agree)
            answer = button;
    }
    QVERIFY(answer);
    answer->click();
    // The box may go away only once events have been handled, so this keeps handling them until it
    // has.
    QTRY_VERIFY(!pane->findChild<QMessageBox *>());
    const VoiceMode now = agree ? VoiceMode::filthy : VoiceMode::brutal;
    QVERIFY(m_settings->voiceMode() == now);
    QCOMPARE(storedSettings(*m_rig).value(QStringLiteral("voiceMode")).toString(), toString(now));
    QVERIFY(accessiblyChecked(pane->modeSegment(now)));
    QCOMPARE(filthy->isChecked(), agree);
}

// A fresh store has the voice off, which the first check makes sure of. The volume and the quiet
// switch have no use then and are disabled until a mode with a voice is chosen.
void TestVoicePane::offDisablesVolumeAndSwitch()
{
    build();
    auto pane = openPane();
    QVERIFY(m_settings->voiceMode() == VoiceMode::off);
    QVERIFY(!pane->withRow()->isVisible());
    QVERIFY(!pane->volume()->isEnabled());
    QVERIFY(!pane->quietSwitch()->isEnabled());
    // "Right now" is never disabled and still follows the microphone.
    QVERIFY(pane->rightNow()->isEnabled());
    m_rig->media.microphone = true;
    // Takes the new microphone state at once, without waiting for the timer.
    pane->poll();
    QCOMPARE(pane->rightNow()->text(), QStringLiteral("Mic or camera in use, I'd stay quiet"));

    m_settings->setVoiceMode(VoiceMode::clean);
    QVERIFY(pane->volume()->isEnabled());
    QVERIFY(pane->quietSwitch()->isEnabled());
    // Clicks near the left edge because a QCheckBox reacts only within the area its style gives to
    // the indicator and label, and the middle of a wide box may lie outside it.
    QTest::mouseClick(
        pane->quietSwitch()->box(), Qt::LeftButton, {}, QPoint(4, pane->quietSwitch()->box()->height() / 2));
    QCOMPARE(storedSettings(*m_rig).value(QStringLiteral("quietDuringCalls")).toBool(), false);
}

// The slider works in thousandths: 500 is stored as 0.5, and a stored 0.9 shows as 900. A stored
// 0.05 would be 50, below the slider's range, so it shows at volumeLow. That correction is for
// display and must not be saved.
void TestVoicePane::volumeSliderWritesOnlyAChange()
{
    build();
    m_settings->setVoiceMode(VoiceMode::clean);
    // Outside the slider's range: stays stored until the slider is moved.
    m_settings->setVoiceVolume(0.05);
    const QByteArray before = storedBytes(*m_rig);
    auto pane = openPane();
    QCOMPARE(pane->volume()->value(), VoicePane::volumeLow);
    QCOMPARE(storedBytes(*m_rig), before);
    pane->volume()->setValue(500);
    QCOMPARE(m_settings->voiceVolume(), 0.5);
    // The other direction: a volume set in the store moves the slider.
    m_settings->setVoiceVolume(0.9);
    QCOMPARE(pane->volume()->value(), 900);
}

// The microphone is asked first, and the camera only if the microphone is free. So one check costs
// 1 question with the microphone in use and 2 otherwise, which the last column counts.
void TestVoicePane::rightNow_data()
{
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("asked");
    const QString quiet = "Mic or camera in use, I'd stay quiet";
    const QString speak = "No call detected, I'd speak";
    QTest::newRow("nothing") << false << false << speak << "speaker.wave.2.fill" << 2;
    QTest::newRow("microphone; camera not asked") << true << false << quiet << "mic.slash.fill" << 1;
    QTest::newRow("camera") << false << true << quiet << "mic.slash.fill" << 2;
    QTest::newRow("both; camera not asked") << true << true << quiet << "mic.slash.fill" << 1;
}

void TestVoicePane::rightNow()
{
    QFETCH(bool, microphone);
    QFETCH(bool, camera);
    QFETCH(QString, text);
    QFETCH(QString, symbol);
    QFETCH(int, asked);
    build();
    auto pane = openPane();
    QCOMPARE(pane->rightNow()->text(), QStringLiteral("No call detected, I'd speak"));
    m_rig->media.microphone = microphone;
    m_rig->media.camera = camera;
    // Opening the pane has already asked the devices once, so the count starts over to cover just
    // the poll below.
    m_rig->media.asked = 0;
    pane->poll();
    QCOMPARE(m_rig->media.asked, asked);
    // Either device in use counts as a call, and the text, icon and colour follow from that one
    // result.
    QCOMPARE(pane->onCallNow(), microphone || camera);
    QCOMPARE(pane->rightNow()->text(), text);
    QCOMPARE(pane->rightNowIcon()->objectName(), symbol);
    // The line says it; a screen reader skips the picture, and hears no name change at each check.
    QVERIFY(isHiddenFromAccessibility(pane->rightNowIcon()));
    QVERIFY(pane->rightNowIcon()->accessibleName().isEmpty());
    // The quiet line is painted orange in its box; the speaking one is not.
    QCOMPARE(Looks::isOrange(Looks::paintedText(pane->rightNow())), microphone || camera);
    // Whatever the switch says, the row reports the last check.
    m_settings->setQuietDuringCalls(false);
    pane->poll();
    QCOMPARE(pane->rightNow()->text(), text);
}

// Building the pane asks nothing. Showing it checks at once and starts the timer; hiding it stops
// the timer, so no device is asked for a pane nobody sees.
void TestVoicePane::devicesAskedOnlyWhileShown()
{
    build();
    m_rig->media.microphone = true;
    auto pane = std::make_unique<VoicePane>(*m_model);
    QCOMPARE(m_rig->media.asked, 0);
    pane->show();
    // Counts 1 and not 2, because the microphone is in use and the camera is then not asked.
    QCOMPARE(m_rig->media.asked, 1);
    QVERIFY(pane->onCallNow());
    auto *timer = pane->findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 1500);
    // The timer brings the change within one interval.
    m_rig->media.microphone = false;
    // Waits for the real timer instead of calling poll(). 2500 ms leaves a full interval of 1500
    // ms and another second to spare.
    QTRY_VERIFY_WITH_TIMEOUT(!pane->onCallNow(), 2500);
    pane->hide();
    QVERIFY(!timer->isActive());
}

// The audition opens on the tier the stored mode would really give. Gremlin in filthy opens on
// brutal; with the voice off, or with nothing to say, it opens on clean.
void TestVoicePane::opensOnTheStoredPersonality_data()
{
    QTest::addColumn<int>("personality");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("tier");
    QTest::addColumn<QString>("option"); // empty: nothing selected
    QTest::newRow("grandpa brutal") << int(Personality::grandpa) << int(VoiceMode::brutal) << "brutal"
                                    << "Grandpa  ·  Walter";
    QTest::newRow("grandpa off: clean") << int(Personality::grandpa) << int(VoiceMode::off) << "clean"
                                        << "Grandpa  ·  Walter";
    QTest::newRow("gremlin filthy: brutal") << int(Personality::gremlin) << int(VoiceMode::filthy) << "brutal"
                                            << "Gremlin  ·  Skitter";
    QTest::newRow("deadpan, no tier: clean") << int(Personality::deadpan) << int(VoiceMode::filthy) << "clean"
                                             << "Deadpan  ·  Unit 7";
    // The paperclip isn't in the list of characters, so it has no option to select.
    QTest::newRow("paperclip") << int(Personality::paperclip) << int(VoiceMode::clean) << "clean" << QString();
}

void TestVoicePane::opensOnTheStoredPersonality()
{
    QFETCH(int, personality);
    QFETCH(int, mode);
    QFETCH(QString, tier);
    QFETCH(QString, option);
    build();
    m_settings->setPersonality(Personality(personality));
    m_settings->setVoiceMode(VoiceMode(mode));
    // Opened after the store is set, since the audition takes the personality over when the pane
    // appears and not while it is shown.
    auto pane = openPane();
    QVERIFY(pane->testPack() == Personality(personality));
    QCOMPARE(pane->testTier(), tier);
    QVERIFY(pane->tierSegment(tier)->isChecked());
    if (option.isEmpty()) {
        // With nothing selected the audition still counts the paperclip as its personality, so the
        // note names it and the card button is missing.
        QCOMPARE(pane->character()->currentIndex(), -1);
        QCOMPARE(pane->tryItNote()->text(),
            QStringLiteral("Paperclip has no clean lines. Filthy lines exist for Grandpa, Drill Sergeant and The "
                           "Duchess."));
        QVERIFY(!pane->realCard());
    } else {
        // Drawn with its dot, read with a comma.
        QCOMPARE(pane->character()->currentData(Qt::UserRole + 1).toString(), option);
        // For Grandpa the drawn form has a spaced dot between the two names, and the text a screen
        // reader gets has a comma and a space in its place.
        QCOMPARE(
            pane->character()->currentText(), QString(option).replace(QStringLiteral("  ·  "), QStringLiteral(", ")));
    }

    // A change of personality elsewhere reaches the audition only at the next appearance.
    m_settings->setPersonality(Personality::supportive);
    QVERIFY(pane->testPack() == Personality(personality));
    pane->hide();
    pane->show();
    QVERIFY(pane->testPack() == Personality::supportive);
}

// Filthy lines are listed only in filthy mode. That lock comes before the question of whether
// there are any lines, so Deadpan shows it too. The other tiers can be tried in any mode, even
// with the voice off.
void TestVoicePane::tryItContents_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pack");
    QTest::addColumn<QString>("tier");
    QTest::addColumn<QString>("note"); // empty: the lines are listed
    QTest::addColumn<QStringList>("ids");
    const QString locked = "Switch the mode above to Filthy to preview these. They are exactly as bad as advertised.";
    QTest::newRow("filthy locked, even for grandpa")
        << int(VoiceMode::brutal) << int(Personality::grandpa) << "filthy" << locked << QStringList();
    QTest::newRow("filthy locked without lines")
        << int(VoiceMode::clean) << int(Personality::deadpan) << "filthy" << locked << QStringList();
    QTest::newRow("grandpa filthy in filthy")
        << int(VoiceMode::filthy) << int(Personality::grandpa) << "filthy" << QString()
        << QStringList { "grandpa-filthy-4", "grandpa-filthy-5", "grandpa-filthy-6" };
    QTest::newRow("any mode lists clean") << int(VoiceMode::off) << int(Personality::grandpa) << "clean" << QString()
                                          << QStringList { "grandpa-clean-1", "grandpa-clean-2" };
    QTest::newRow("no lines") << int(VoiceMode::clean) << int(Personality::deadpan) << "clean"
                              << "Deadpan has no clean lines. Filthy lines exist for Grandpa, Drill Sergeant and The "
                                 "Duchess."
                              << QStringList();
    QTest::newRow("gremlin has no filthy") << int(VoiceMode::filthy) << int(Personality::gremlin) << "filthy"
                                           << "Gremlin has no filthy lines. Filthy lines exist for Grandpa, Drill "
                                              "Sergeant and The Duchess."
                                           << QStringList();
    // The Duchess does have a filthy tier, so its absence is put down to the installation. Gremlin
    // in the row above gets the note for a tier that doesn't exist.
    QTest::newRow("duchess's filthy lines not installed")
        << int(VoiceMode::filthy) << int(Personality::duchess) << "filthy"
        << "The Duchess's filthy recordings aren't installed on this computer." << QStringList();
    QTest::newRow("praise") << int(VoiceMode::clean) << int(Personality::passiveAggressive) << "praise" << QString()
                            << QStringList { "passiveAggressive-praise-2" };
    // Grandpa can be put on praise although he has no such lines: the segment is there because
    // another pack in the library has one.
    QTest::newRow("no praise lines") << int(VoiceMode::clean) << int(Personality::grandpa) << "praise"
                                     << "Grandpa has no praise lines. Filthy lines exist for Grandpa, Drill Sergeant "
                                        "and The Duchess."
                                     << QStringList();
}

void TestVoicePane::tryItContents()
{
    QFETCH(int, mode);
    QFETCH(int, pack);
    QFETCH(QString, tier);
    QFETCH(QString, note);
    QFETCH(QStringList, ids);
    build();
    m_settings->setVoiceMode(VoiceMode(mode));
    auto pane = openPane();
    chooseCharacter(*pane, Personality(pack));
    chooseTier(*pane, tier);
    QVERIFY(pane->testPack() == Personality(pack));
    QCOMPARE(pane->testTier(), tier);
    QCOMPARE(pane->lineIDs(), ids);
    // One play button for each listed line and in the same order, which lets other tests use a
    // button's position as the line's.
    QCOMPARE(pane->lineButtons().size(), ids.size());
    if (note.isEmpty()) {
        // The audition shows either a note or the lines with their three buttons, never both.
        QVERIFY(!pane->tryItNote());
        QVERIFY(pane->playRandom() && pane->stopButton() && pane->realCard());
        QCOMPARE(pane->realCard()->toolTip(),
            QStringLiteral("Pops the actual “caught” card using your current mode and personality."));
    } else {
        QCOMPARE(pane->tryItNote()->text(), note);
        QVERIFY(!pane->playRandom() && !pane->stopButton() && !pane->realCard());
    }
}

void TestVoicePane::praiseOnlyWithPraiseLines()
{
    build(true);
    auto pane = openPane();
    QVERIFY(pane->tierSegment(QStringLiteral("praise")));
    QCOMPARE(pane->tierSegment(QStringLiteral("praise"))->text(), QStringLiteral("Praise"));
    // The pane goes before the rig, because it holds a reference to the model that cleanup() is
    // about to destroy.
    pane.reset();

    cleanup();
    build(false);
    pane = openPane();
    QVERIFY(!pane->tierSegment(QStringLiteral("praise")));
    // The segments show a capital letter but are looked up by the lower-case tier, so "Clean" is
    // found under "clean".
    for (const QString &tier : { "Clean", "Brutal", "Filthy" })
        QVERIFY(pane->tierSegment(tier.toLower())->text() == tier);
}

void TestVoicePane::emptyLibrary()
{
    // No recordings ship with the program: this is what a fresh install shows.
    build(false);
    // Filthy mode lifts the lock, so the filthy tier shows the reason it is empty and not the hint
    // to switch modes.
    m_settings->setVoiceMode(VoiceMode::filthy);
    m_settings->setPersonality(Personality::grandpa);
    auto pane = openPane();
    QCOMPARE(pane->withValue()->text(), QStringLiteral("Nothing to say"));
    QVERIFY(pane->filthyNote()->isVisible());
    QCOMPARE(pane->filthyNote()->text(), QStringLiteral("No recordings of Grandpa are installed on this computer."));
    for (const Personality pack : Personalities::voiced()) {
        chooseCharacter(*pane, pack);
        for (const QString &tier : { QStringLiteral("clean"), QStringLiteral("brutal"), QStringLiteral("filthy") }) {
            chooseTier(*pane, tier);
            QVERIFY2(pane->tryItNote(), qPrintable(toString(pack) + u' ' + tier));
            // Grandpa, Drill Sergeant and The Duchess have a filthy tier, whose recordings are not installed.
            const bool notInstalled = tier == QLatin1String("filthy")
                && (pack == Personality::grandpa || pack == Personality::drillSergeant || pack == Personality::duchess);
            // Two wordings are possible for an empty tier. Grandpa's filthy one reads "'s filthy
            // recordings aren't installed", while his clean one reads " has no clean lines."
            QVERIFY(pane->tryItNote()->text().contains(notInstalled
                    ? QStringLiteral("'s filthy recordings aren't installed on this computer.")
                    : QStringLiteral(" has no ") + tier + QStringLiteral(" lines.")));
            QVERIFY(pane->lineButtons().isEmpty());
        }
    }
}

void TestVoicePane::playingOneLineAtATime()
{
    build();
    m_settings->setVoiceMode(VoiceMode::clean);
    m_settings->setPersonality(Personality::grandpa);
    // Set to a value of its own, so the check on the played recording proves that the stored
    // volume reached the audio output.
    m_settings->setVoiceVolume(0.6);
    auto pane = openPane();
    QCOMPARE(pane->lineIDs(), (QStringList { "grandpa-clean-1", "grandpa-clean-2" }));
    // The icon's name is kept in objectName(), so the rows can be read as a list: a speaker for
    // the line being played, a play sign for the others.
    const auto symbols = [&pane] {
        QStringList names;
        for (QToolButton *button : pane->lineButtons())
            names << button->objectName();
        return names;
    };
    QCOMPARE(symbols(), (QStringList { "play.circle.fill", "play.circle.fill" }));
    QCOMPARE(pane->lineButtons().first()->accessibleName(), QStringLiteral("Play"));

    QTest::mouseClick(pane->lineButtons().at(0), Qt::LeftButton);
    QVERIFY(m_rig->audioOut.recording);
    QVERIFY(m_rig->audioOut.recording->file.endsWith(QStringLiteral("/grandpa-clean-1.mp3")));
    QCOMPARE(m_rig->audioOut.recording->volume, 0.6);
    // The pack's text starts with "[coughs]". The direction in brackets is left out of the line
    // reported as spoken.
    QCOMPARE(m_model->spokenLine(), std::optional<QString>(QStringLiteral("Back to it, sonny.")));
    QCOMPARE(symbols(), (QStringList { "speaker.wave.2.fill", "play.circle.fill" }));

    // A second line replaces the first; only its row shows the speaker.
    QTest::mouseClick(pane->lineButtons().at(1), Qt::LeftButton);
    QVERIFY(m_rig->audioOut.recording->file.endsWith(QStringLiteral("/grandpa-clean-2.mp3")));
    QCOMPARE(symbols(), (QStringList { "play.circle.fill", "speaker.wave.2.fill" }));
    // The same row again starts it over.
    QTest::mouseClick(pane->lineButtons().at(1), Qt::LeftButton);
    // recordings keeps each start: the first line, the second, and the second again make 3.
    QCOMPARE(m_rig->audioOut.recordings.size(), 3);

    QTest::mouseClick(pane->stopButton(), Qt::LeftButton);
    QVERIFY(!m_rig->audioOut.recording);
    QVERIFY(!pane->playingID());
    QCOMPARE(symbols(), (QStringList { "play.circle.fill", "play.circle.fill" }));

    // A line that ends by itself turns back at the next poll.
    QTest::mouseClick(pane->lineButtons().at(0), Qt::LeftButton);
    // A poll while the recording still runs must leave the row as it is.
    pane->poll();
    QCOMPARE(pane->playingID(), std::optional<QString>(QStringLiteral("grandpa-clean-1")));
    // Stands for a recording that has reached its end. The pane isn't told, so playingID() stays
    // set until the poll finds nothing playing.
    m_rig->audioOut.recording.reset();
    pane->poll();
    QVERIFY(!pane->playingID());
    QCOMPARE(symbols(), (QStringList { "play.circle.fill", "play.circle.fill" }));
}

// The buttons here are an audition the user asked for, so the rules that keep the voice quiet in
// daily use don't apply to them.
void TestVoicePane::playIgnoresModeAndCalls()
{
    build();
    // Voice off, a call in progress, quiet during calls on: the audition still plays.
    m_settings->setPersonality(Personality::grandpa);
    m_rig->media.microphone = true;
    auto pane = openPane();
    QVERIFY(m_settings->voiceMode() == VoiceMode::off);
    QTest::mouseClick(pane->lineButtons().at(0), Qt::LeftButton);
    QVERIFY(m_rig->audioOut.recording);
    // Twice the same line: the memory of recently said lines has no say either.
    QTest::mouseClick(pane->lineButtons().at(0), Qt::LeftButton);
    QCOMPARE(m_rig->audioOut.recordings.size(), 2);
    QCOMPARE(m_rig->audioOut.recordings.at(0).file, m_rig->audioOut.recordings.at(1).file);
}

// A button can outlive its file. The click then starts nothing and reports no spoken line, but the
// row is marked as playing until the next poll clears it.
void TestVoicePane::aMissingRecordingClearsAtTheNextPoll()
{
    build();
    m_settings->setPersonality(Personality::grandpa);
    auto pane = openPane();
    // Removed after the pane has listed the line, so the button is still there to click.
    QVERIFY(QFile::remove(m_rig->voiceFolder() + QStringLiteral("/grandpa-clean-1.mp3")));
    QTest::mouseClick(pane->lineButtons().at(0), Qt::LeftButton);
    QVERIFY(!m_rig->audioOut.recording);
    QVERIFY(!m_model->spokenLine());
    QCOMPARE(pane->playingID(), std::optional<QString>(QStringLiteral("grandpa-clean-1")));
    pane->poll();
    QVERIFY(!pane->playingID());
}

// Leaving the pane stops whatever is being spoken, even a line it didn't start. The mode is still
// off here, and speak() plays all the same.
void TestVoicePane::leavingSilences()
{
    build();
    auto pane = openPane();
    // A line an intervention started, not the pane.
    m_model->speak(m_model->voices().lines(Personality::grandpa, QStringLiteral("clean")).first());
    QVERIFY(m_rig->audioOut.recording);
    pane->hide();
    QVERIFY(!m_rig->audioOut.recording);

    // Destroyed while on screen.
    pane->show();
    m_model->speak(m_model->voices().lines(Personality::grandpa, QStringLiteral("brutal")).first());
    QVERIFY(m_rig->audioOut.recording);
    // A case apart from hiding. When QWidget's destructor takes the widget off the screen, the
    // VoicePane part is already destroyed and its overrides are no longer called, so the silence
    // has to come from VoicePane's own destruction.
    pane.reset();
    QVERIFY(!m_rig->audioOut.recording);
}

// The same rule inside the settings window, where the pane is left by choosing another one or by
// closing the window rather than by a direct hide().
void TestVoicePane::leavingInTheWindowSilences()
{
    build();
    m_model->setSettingsPane(SettingsPane::voice);
    SettingsView view(*m_model);
    view.show();
    auto *pane = qobject_cast<VoicePane *>(view.form());
    QVERIFY(pane);
    QVERIFY(pane->isVisible());
    // A copy, so it can be spoken in both halves whatever happens to the list it came from.
    const VoiceLine line = m_model->voices().lines(Personality::grandpa, QStringLiteral("clean")).first();

    // Another pane chosen in the sidebar.
    m_model->speak(line);
    QVERIFY(m_rig->audioOut.recording);
    m_model->setSettingsPane(SettingsPane::personality);
    QVERIFY(!m_rig->audioOut.recording);

    // The window closed while the pane shows.
    m_model->setSettingsPane(SettingsPane::voice);
    m_model->speak(line);
    QVERIFY(m_rig->audioOut.recording);
    view.close();
    QVERIFY(!m_rig->audioOut.recording);
}

// Filthy with Grandpa gives three lines to draw from. Ten draws check that the chosen id is among
// those listed and that the file played belongs to it; they don't ask for variety.
void TestVoicePane::realCardAndRandom()
{
    build();
    m_settings->setVoiceMode(VoiceMode::filthy);
    m_settings->setPersonality(Personality::grandpa);
    auto pane = openPane();
    QCOMPARE(pane->testTier(), QStringLiteral("filthy"));
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(pane->playRandom(), Qt::LeftButton);
        QVERIFY(pane->playingID());
        QVERIFY(pane->lineIDs().contains(*pane->playingID()));
        QVERIFY(m_rig->audioOut.recording->file.endsWith(u'/' + *pane->playingID() + QStringLiteral(".mp3")));
    }
    QTest::mouseClick(pane->realCard(), Qt::LeftButton);
    // The button goes through the real path: the model takes on a caught intervention and asks for
    // the panel to be shown.
    QVERIFY(m_model->intervention() == std::optional<InterventionKind>(InterventionKind::caught));
    QVERIFY(m_rig->panels.calls.contains(QStringLiteral("showIntervention")));
}

void TestVoicePane::settingsWindowShowsThePane()
{
    build(false);
    // The unique_ptr takes over the form and deletes it at the end of the test, before cleanup()
    // destroys the model it was made with.
    std::unique_ptr<QWidget> form(PaneForms::make(SettingsPane::voice, *m_model, nullptr));
    QVERIFY(qobject_cast<VoicePane *>(form.get()));
}

QTEST_MAIN(TestVoicePane)
#include "TestVoicePane.moc"
