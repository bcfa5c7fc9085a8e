#pragma once

#include "companion/Personality.h"
#include "storage/SettingsTypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SettingSwitch;
class VoiceLibrary;
struct VoiceLine;

// The texts the personality and voice panes build from the voice settings and the installed lines.
namespace VoiceTexts {

// "Off", "Clean", "Brutal", "Filthy 18+".
QString modeName(VoiceMode mode);
// The line under the mode picker.
QString modeCaption(VoiceMode mode);
// The display name of a personality's recorded voice; "No voice" for the paperclip.
QString voiceName(Personality personality);
// "Grandpa  ·  Walter": an entry of the character picker.
QString characterOption(Personality personality);
// "Brutal · 4 lines · Walter", or "Nothing to say" without a tier.
QString tierSummary(const std::optional<QString> &tier, Personality pack, const VoiceLibrary &library);
// Under the mode while Filthy is chosen and the personality has no filthy lines to play: why,
// and what plays instead.
QString filthyNote(Personality personality, const std::optional<QString> &tier);
// What "Try it" shows instead of the lines, if anything: the filthy tier while the mode is not
// filthy, or a pack and tier without lines. None when the lines are listed.
std::optional<QString> tryItNote(Personality pack, const QString &tier, VoiceMode mode, const VoiceLibrary &library);

} // namespace VoiceTexts

// The voice pane: whether and how rudely the companion speaks, its volume, silence during calls
// (with what the microphone and camera say right now), how it works, and an audition of every
// installed line. Setting controls write the store at once; what to audition is the pane's own
// and starts over each time the pane comes on screen. No recordings ship with the program, so
// without an installed voice pack the audition says there is nothing to play.
class VoicePane : public QWidget
{
    Q_OBJECT

public:
    // Asks whether to turn on the filthy mode; true for "Yes, I asked for this".
    using Confirm = std::function<bool(QWidget *parent)>;

    explicit VoicePane(AppModel &model, QWidget *parent = nullptr);
    ~VoicePane() override;

    // Tests answer the filthy question themselves; an empty function restores the dialog.
    static void setConfirm(Confirm confirm);

    static constexpr int pollMs = 1500;
    // The volume slider's steps: thousandths from 0.1 to 1.
    static constexpr int volumeLow = 100;
    static constexpr int volumeHigh = 1000;

    // The mode picker was set to `mode` (what a segment click does).
    void chooseMode(VoiceMode mode);
    // One check of the microphone and camera, and of whether the line played from here ended;
    // the timer does it every pollMs while the pane is shown.
    void poll();
    // The audition: plays one line, or stops what plays.
    void play(const VoiceLine &line);
    void stop();

    Personality testPack() const { return m_testPack; }
    QString testTier() const { return m_testTier; }
    std::optional<QString> playingID() const { return m_playingID; }
    bool onCallNow() const { return m_onCallNow; }

    QPushButton *modeSegment(VoiceMode mode) const;
    QLabel *modeCaption() const { return m_modeCaption; }
    QWidget *withRow() const { return m_withRow; }
    QLabel *withLabel() const { return m_withLabel; }
    QLabel *withValue() const { return m_withValue; }
    QLabel *paperclipNote() const { return m_paperclipNote; }
    QLabel *filthyNote() const { return m_filthyNote; }
    QSlider *volume() const { return m_volume; }
    SettingSwitch *quietSwitch() const { return m_quiet; }
    QLabel *rightNow() const { return m_rightNowText; }
    QLabel *rightNowIcon() const { return m_rightNowIcon; }
    QComboBox *character() const { return m_character; }
    // "Clean", "Brutal", "Filthy" and, with praise lines installed, "Praise"; null when not shown.
    QPushButton *tierSegment(const QString &tier) const;
    QLabel *tryItNote() const { return m_tryNote; }
    QPushButton *playRandom() const { return m_playRandom; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *realCard() const { return m_realCard; }
    // The play button of each listed line, in list order, and the line ids they play.
    QList<QToolButton *> lineButtons() const { return m_lineButtons; }
    QStringList lineIDs() const { return m_lineIDs; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void appear();
    void followSettings();
    void buildTryIt();
    void showPlaying();
    void showRightNow();
    bool callInProgress() const;
    void silence();

    AppModel &m_model;
    QPointer<AppModel> m_alive;
    QTimer *m_poll = nullptr;

    Personality m_testPack = Personality::passiveAggressive;
    QString m_testTier = QStringLiteral("clean");
    std::optional<QString> m_playingID;
    bool m_onCallNow = false;

    QButtonGroup *m_modes = nullptr;
    QLabel *m_modeCaption = nullptr;
    QWidget *m_withRow = nullptr;
    QLabel *m_withLabel = nullptr;
    QLabel *m_withValue = nullptr;
    QLabel *m_paperclipNote = nullptr;
    QLabel *m_filthyNote = nullptr;
    QSlider *m_volume = nullptr;
    SettingSwitch *m_quiet = nullptr;
    QLabel *m_rightNowIcon = nullptr;
    QLabel *m_rightNowText = nullptr;

    QComboBox *m_character = nullptr;
    QWidget *m_tierStrip = nullptr;
    QButtonGroup *m_tiers = nullptr;
    QVBoxLayout *m_tryRows = nullptr;
    QWidget *m_tryContent = nullptr;
    QLabel *m_tryNote = nullptr;
    QPushButton *m_playRandom = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_realCard = nullptr;
    QList<QToolButton *> m_lineButtons;
    QStringList m_lineIDs;
};
