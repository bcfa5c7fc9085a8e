#include "snapshots/Shots.h"

#include "app/WindowManager.h"
#include "companion/MediaInUse.h"
#include "companion/ResourceBundle.h"
#include "companion/VoiceLibrary.h"
#include "companion/views/Environment.h"
#include "platform/fake/FakeMediaDevicesInUse.h"
#include "settings/PersonalityPane.h"
#include "settings/SettingsView.h"
#include "settings/VoicePane.h"
#include "snapshots/PaneShots.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A sample voice pack, since none ships: a few lines of Grandpa in every tier and one each for
// two others, with empty stand-ins for the recordings.
void writeSamplePack(const QString &folder)
{
    const QList<QStringList> entries {
        { "grandpa", "clean", "[clears throat] Back to it, sonny. That website will still be there when you're old." },
        { "grandpa", "clean", "Eyes front. The internet isn't going anywhere, unlike your deadline." },
        { "grandpa", "brutal", "You've got the attention span of a goldfish with a head injury." },
        { "grandpa", "filthy", "[wheezes] Get your damn eyes back on the work, you useless lump." },
        { "grandpa", "filthy", "I fought in a war so you could waste the afternoon on this crap?" },
        { "grandpa", "filthy", "Close that bloody tab before I come over there with my cane." },
        { "supportive", "clean", "Hey. Let's go back, together." },
        { "passiveAggressive", "praise", "Oh. You actually did it. Well done, I suppose." },
    };
    QJsonArray lines;
    int n = 0;
    for (const QStringList &entry : entries) {
        const QString id = entry.at(0) + u'-' + entry.at(1) + u'-' + QString::number(++n);
        lines.append(QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("pack"), entry.at(0) },
            { QStringLiteral("tier"), entry.at(1) }, { QStringLiteral("text"), entry.at(2) } });
        QFile recording(folder + u'/' + id + QStringLiteral(".mp3"));
        if (recording.open(QIODevice::WriteOnly))
            recording.write("ID3");
    }
    QFile script(folder + QStringLiteral("/script.json"));
    if (script.open(QIODevice::WriteOnly))
        script.write(QJsonDocument(QJsonObject { { QStringLiteral("lines"), lines } }).toJson());
}

// A picture with the sample pack installed and the microphone in use. The staged model handed
// to the shot has read the (empty) installed voice already, so this one builds its own over
// the sample pack and keeps it, with the pack and the microphone, until the picture is gone.
class InstalledVoice : public QWidget
{
public:
    InstalledVoice()
    {
        writeSamplePack(m_pack.path());
        ResourceBundle::setVoiceFolderOverride(m_pack.path());
        m_staged = std::make_unique<StagedModel>();
        ResourceBundle::setVoiceFolderOverride(QString());
        m_previousMedia = MediaInUse::source();
        m_media.microphone = true;
        MediaInUse::setSource(&m_media);
    }
    ~InstalledVoice() override
    {
        // The form goes before the model it reads.
        qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        MediaInUse::setSource(m_previousMedia);
        m_staged.reset();
    }

    StagedModel &staged() { return *m_staged; }

private:
    QTemporaryDir m_pack;
    std::unique_ptr<StagedModel> m_staged;
    FakeMediaDevicesInUse m_media;
    QPointer<MediaDevicesInUse> m_previousMedia;
};

} // namespace

// Pictures of the personality and voice panes.
QList<Shot> PersonalityPaneShots::shots()
{
    return {
        { QStringLiteral("settings-personality"),
            [](StagedModel &staged) { return PaneShots::window(staged, SettingsPane::personality); } },
        { QStringLiteral("settings-personality-grandpa-unbearable"),
            [](StagedModel &staged) {
                SettingsStore &settings = staged.settings();
                settings.setPaperclipFound(true);
                settings.setPersonality(Personality::grandpa);
                settings.setNagIntensity(0.95);
                settings.setProfanity(true);
                settings.setChaosMode(true);
                settings.setVoiceMode(VoiceMode::filthy);
                return PaneShots::wholeForm(staged, new PersonalityPane(staged.model()));
            } },
        { QStringLiteral("settings-voice"), [](StagedModel &staged) { return PaneShots::window(staged, SettingsPane::voice); } },
        // Nothing installed, as after a fresh install, with a mode chosen.
        { QStringLiteral("settings-voice-nothing-installed"),
            [](StagedModel &staged) {
                staged.settings().setVoiceMode(VoiceMode::brutal);
                staged.settings().setPersonality(Personality::grandpa);
                return PaneShots::wholeForm(staged, new VoicePane(staged.model()));
            } },
        // The sample pack, Grandpa in Filthy, one line playing, a call going on.
        { QStringLiteral("settings-voice-installed"),
            [](StagedModel &) -> std::unique_ptr<QWidget> {
                auto frame = std::make_unique<InstalledVoice>();
                AppModel &model = frame->staged().model();
                model.settings().setVoiceMode(VoiceMode::filthy);
                model.settings().setPersonality(Personality::grandpa);
                auto *pane = new VoicePane(model);
                PaneShots::fitForm(frame.get(), model, pane);
                // Once shown: coming on screen starts the audition over.
                const QList<VoiceLine> lines = model.voices().lines(Personality::grandpa, QStringLiteral("filthy"));
                if (lines.size() > 1)
                    QTimer::singleShot(0, pane, [pane, line = lines.at(1)] { pane->play(line); });
                return frame;
            } },
    };
}
