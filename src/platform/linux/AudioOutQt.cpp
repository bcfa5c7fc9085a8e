#include "platform/linux/AudioOutQt.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

float clampedVolume(double volume)
{
    return !(volume > 0) ? 0.0f : float(std::min(volume, 1.0));
}

bool readableFile(const QString &file)
{
    QFile probe(file);
    return QFileInfo(file).isFile() && probe.open(QIODevice::ReadOnly);
}

} // namespace

void AudioOutQt::chooseBackend()
{
    // Qt's FFmpeg backend comes with the Qt Multimedia package itself; the GStreamer one needs
    // plugins that may be missing, and without them building a player hangs. Only a choice the
    // user made in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

bool AudioOutQt::soundServerReachable()
{
    // Asking Qt for the default output without a sound server logs a warning each time; the
    // server's socket tells the same without a word.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native")))
        || QFileInfo::exists(QStringLiteral("/run/pulse/native"));
}

AudioOutQt::AudioOutQt(QObject *parent)
    : AudioOut(parent)
{ }

AudioOutQt::~AudioOutQt()
{
    stopRecording();
}

bool AudioOutQt::playRecording(const QString &file, double volume)
{
    if (!readableFile(file) || !soundServerReachable())
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;

    auto *output = new QAudioOutput(device, this);
    output->setVolume(clampedVolume(volume));
    auto *player = new QMediaPlayer(this);
    if (!player->isAvailable()) {
        delete player;
        delete output;
        return false;
    }
    player->setAudioOutput(output);
    // A file that turns out not to decode just ends the line; nothing is reported.
    connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->stop(); });
    player->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));

    // Only one line sounds at a time: the new one replaces the old.
    stopRecording();
    m_player = player;
    m_output = output;
    player->play();
    return true;
}

void AudioOutQt::stopRecording()
{
    if (m_player) {
        m_player->stop();
        m_player->deleteLater();
    }
    if (m_output)
        m_output->deleteLater();
}

bool AudioOutQt::recordingPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void AudioOutQt::playCue(const QString &file, double volume)
{
    if (m_cues >= maxCues || !readableFile(file) || !soundServerReachable())
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;

    // One effect per cue, so a cue can sound again while the last one still rings.
    auto *effect = new QSoundEffect(device, this);
    ++m_cues;
    connect(effect, &QObject::destroyed, this, [this] { --m_cues; });
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading)
            effect->deleteLater();
    });
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    QTimer::singleShot(cueLifetimeMs, effect, &QObject::deleteLater);
    effect->setVolume(clampedVolume(volume));
    effect->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    effect->play();
}
