#include "platform/linux/AudioOutQt.h"

#include "platform/linux/DecodedSound.h"

#include "platform/RegularFile.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

float clampedVolume(double volume)
{
    return !(volume > 0) ? 0.0f : float(std::min(volume, 1.0));
}

// A sink that plays the sound once from memory, or null when the output refuses it (no device,
// the server gone). It ends on its own: once the samples are out and the server has played what
// it holds, it stops and goes. `ended` is told then, or when the output fails on the way. It has
// no parent: a sink's destruction runs the thread's events, which must never happen inside
// another object's destruction; it always goes through the event loop.
QAudioSink *playOnce(const DecodedSound &sound, float volume, std::function<void()> ended)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !sound.isValid())
        return nullptr;
    auto *sink = new QAudioSink(device, sound.format);
    sink->setVolume(volume);
    auto *samples = new QBuffer(sink);
    samples->setData(sound.samples);
    samples->open(QIODevice::ReadOnly);
    const auto finish = [sink, ended = std::move(ended)] {
        QObject::disconnect(sink, &QAudioSink::stateChanged, nullptr, nullptr);
        if (ended)
            ended();
        sink->stop();
        sink->deleteLater();
    };
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink, samples, finish](QAudio::State state) {
        if (state == QAudio::StoppedState) {
            finish();
        } else if (state == QAudio::IdleState && samples->atEnd()) {
            // All handed over: what the server still holds plays out before the sink goes.
            const qint64 heldMs = sink->format().durationForBytes(qint32(sink->bufferSize())) / 1000;
            QObject::disconnect(sink, &QAudioSink::stateChanged, nullptr, nullptr);
            QTimer::singleShot(int(std::clamp<qint64>(heldMs, 0, 2000)) + 100, sink, finish);
        }
    });
    sink->start(samples);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        QObject::disconnect(sink, &QAudioSink::stateChanged, nullptr, nullptr);
        sink->deleteLater();
        return nullptr;
    }
    return sink;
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
    if (!soundServerReachable() || QMediaDevices::defaultAudioOutput().isNull())
        return false;
    QByteArray bytes;
    if (RegularFile::read(file, &bytes, maxRecordingBytes) != RegularFile::Read::read || bytes.isEmpty())
        return false;

    // Only one line sounds at a time: the new one replaces the old (which tells nothing).
    stopRecording();
    const quint64 number = ++m_number;
    m_waiting = std::move(started);
    // "Did it start" is answered by the output itself: it plays, it fails, or it stays silent
    // past the bound.
    QTimer::singleShot(startBoundMs, this, [this, number] {
        if (number == m_number && m_waiting)
            failed(number);
    });
    const float level = clampedVolume(volume);
    DecodedSound::decode(bytes, this, [this, number, level](const DecodedSound &sound) {
        if (number != m_number)
            return;
        if (!sound.isValid())
            failed(number);
        else
            startRecording(number, sound, level);
    });
    return true;
}

void AudioOutQt::startRecording(quint64 number, const DecodedSound &sound, float volume)
{
    QAudioSink *sink = playOnce(sound, volume, [self = QPointer(this), number] {
        if (!self || number != self->m_number)
            return;
        self->m_sounding = false;
        self->m_recording = nullptr;
        self->failed(number);
    });
    if (!sink) {
        failed(number);
        return;
    }
    m_recording = sink;
    m_sounding = true;
    // Taken out first: the caller may start another line from its answer.
    if (const StartedCallback waiting = std::exchange(m_waiting, nullptr))
        waiting(true);
}

void AudioOutQt::failed(quint64 number)
{
    if (number != m_number)
        return;
    const StartedCallback waiting = std::exchange(m_waiting, nullptr);
    stopRecording();
    if (waiting)
        waiting(false);
}

void AudioOutQt::stopRecording()
{
    // A line stopped before it began tells its caller nothing.
    ++m_number;
    m_waiting = nullptr;
    m_sounding = false;
    if (QAudioSink *sink = std::exchange(m_recording, nullptr)) {
        QObject::disconnect(sink, &QAudioSink::stateChanged, nullptr, nullptr);
        sink->stop();
        sink->deleteLater();
    }
}

void AudioOutQt::playCue(const QByteArray &wav, double volume)
{
    if (m_cues >= maxCues || wav.isEmpty() || wav.size() > maxCueBytes || !soundServerReachable())
        return;
    // One sink per cue, so a cue can sound again while the last one still rings.
    QAudioSink *sink = playOnce(DecodedSound::fromWav(wav), clampedVolume(volume), {});
    if (!sink)
        return;
    ++m_cues;
    connect(sink, &QObject::destroyed, this, [this] { --m_cues; });
    QTimer::singleShot(cueLifetimeMs, sink, [sink] {
        QObject::disconnect(sink, &QAudioSink::stateChanged, nullptr, nullptr);
        sink->stop();
        sink->deleteLater();
    });
}
