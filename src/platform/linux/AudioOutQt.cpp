#include "platform/linux/AudioOutQt.h"

#include "platform/RegularFile.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

float clampedVolume(double volume)
{
    return !(volume > 0) ? 0.0f : float(std::min(volume, 1.0));
}

// The file's bytes in a buffer the player reads from, so the player never opens the path: a
// pipe, a device or a file too large put there is refused without waiting. Null otherwise.
QBuffer *bufferOf(const QString &file, qint64 limit)
{
    QByteArray bytes;
    if (RegularFile::read(file, &bytes, limit) != RegularFile::Read::read || bytes.isEmpty())
        return nullptr;
    auto *buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// The name the player guesses the format by; nothing is opened there.
QUrl nameOf(const QString &file)
{
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
}

} // namespace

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

bool AudioOutQt::playRecording(const QString &file, double volume, StartedCallback started)
{
    if (!soundServerReachable())
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QBuffer *buffer = bufferOf(file, maxRecordingBytes);
    if (!buffer)
        return false;

    auto *output = new QAudioOutput(device, this);
    output->setVolume(clampedVolume(volume));
    auto *player = new QMediaPlayer(this);
    buffer->setParent(player);
    if (!player->isAvailable()) {
        delete player;
        delete output;
        return false;
    }
    player->setAudioOutput(output);
    player->setSourceDevice(buffer, nameOf(file));
    // Some backends open the file right away: one that does not decode is known before the line
    // playing now is stopped, and that line goes on.
    if (player->error() != QMediaPlayer::NoError || player->mediaStatus() == QMediaPlayer::InvalidMedia) {
        delete player;
        delete output;
        return false;
    }

    // Only one line sounds at a time: the new one replaces the old.
    stopRecording();
    m_player = player;
    m_output = output;
    m_started = false;
    m_waiting = std::move(started);
    // "Did it start" is answered by the player itself: it plays, it fails, or it stays silent
    // past the bound. A call to play() alone proves nothing.
    connect(player, &QMediaPlayer::errorOccurred, this, [this, player] { failed(player); });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            failed(player);
        else
            checkStarted(player);
    });
    connect(player, &QMediaPlayer::playbackStateChanged, this, [this, player] { checkStarted(player); });
    QTimer::singleShot(startBoundMs, player, [this, player] {
        if (player == m_player && !m_started)
            failed(player);
    });
    player->play();
    checkStarted(player);
    return true;
}

void AudioOutQt::checkStarted(QMediaPlayer *player)
{
    if (player != m_player || m_started || player->error() != QMediaPlayer::NoError
        || player->playbackState() != QMediaPlayer::PlayingState)
        return;
    const QMediaPlayer::MediaStatus status = player->mediaStatus();
    if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferingMedia
        && status != QMediaPlayer::BufferedMedia)
        return;
    m_started = true;
    // Taken out first: the caller may start another line from its answer.
    if (const StartedCallback waiting = std::exchange(m_waiting, nullptr))
        waiting(true);
}

void AudioOutQt::failed(QMediaPlayer *player)
{
    if (player != m_player)
        return;
    // A failed line is over, whether or not it had begun: nothing counts as playing any more.
    // Once it had begun its caller was answered already, and nobody waits.
    const StartedCallback waiting = std::exchange(m_waiting, nullptr);
    stopRecording();
    if (waiting)
        waiting(false);
}

void AudioOutQt::stopRecording()
{
    // A line stopped before it began tells its caller nothing.
    m_waiting = nullptr;
    m_started = false;
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player->deleteLater();
        m_player = nullptr;
    }
    if (m_output) {
        m_output->deleteLater();
        m_output = nullptr;
    }
}

bool AudioOutQt::recordingPlaying() const
{
    return m_player && m_started && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void AudioOutQt::playCue(const QByteArray &wav, double volume)
{
    if (m_cues >= maxCues || wav.isEmpty() || wav.size() > maxCueBytes || !soundServerReachable())
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;

    // One player per cue, so a cue can sound again while the last one still rings. The output
    // and the bytes go with it.
    auto *player = new QMediaPlayer(this);
    auto *buffer = new QBuffer(player);
    buffer->setData(wav);
    buffer->open(QIODevice::ReadOnly);
    auto *output = new QAudioOutput(device, player);
    ++m_cues;
    connect(player, &QObject::destroyed, this, [this] { --m_cues; });
    connect(player, &QMediaPlayer::playbackStateChanged, player, [player](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::StoppedState)
            player->deleteLater();
    });
    connect(player, &QMediaPlayer::errorOccurred, player, &QObject::deleteLater);
    QTimer::singleShot(cueLifetimeMs, player, &QObject::deleteLater);
    output->setVolume(clampedVolume(volume));
    player->setAudioOutput(output);
    // No name at all: the backend tells the format by the bytes, and a name would be looked for
    // as a file in the working folder, on this thread, at every cue.
    player->setSourceDevice(buffer, QUrl());
    player->play();
}
