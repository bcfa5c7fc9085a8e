#include "platform/linux/AudioOutQt.h"

#include "platform/linux/DecodedSound.h"
#include "platform/linux/PulseOutput.h"

#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

float clampedVolume(double volume)
{
    return !(volume > 0) ? 0.0f : float(std::min(volume, 1.0));
}

// The samples handed to the server once, from the start to the end.
PulseOutput::Fill once(const QByteArray &samples)
{
    auto at = std::make_shared<qsizetype>(0);
    return [samples, at](char *data, qsizetype bytes) {
        const qsizetype count = std::min(bytes, samples.size() - *at);
        std::memcpy(data, samples.constData() + *at, size_t(count));
        *at += count;
        return count;
    };
}

} // namespace

bool AudioOutQt::soundServerReachable()
{
    // Asking the sound server's client to connect without a server's socket only fails; the
    // socket tells the same without a word.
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
    for (const quint64 cue : std::exchange(m_cues, {}))
        PulseOutput::stop(cue);
}

bool AudioOutQt::playRecording(const QString &file, double volume, StartedCallback started)
{
    if (!soundServerReachable())
        return false;
    QByteArray bytes;
    if (RegularFile::read(file, &bytes, maxRecordingBytes) != RegularFile::Read::read || bytes.isEmpty())
        return false;

    // Only one line sounds at a time: the new one replaces the old (which tells nothing).
    stopRecording();
    const quint64 number = ++m_number;
    m_waiting = std::move(started);
    // "Did it start" is answered by the server itself: it plays, it fails, or it stays silent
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
    const QPointer<AudioOutQt> self(this);
    m_recording = PulseOutput::start(
        sound.format, volume, once(sound.samples),
        [self, number](bool) {
            if (!self || number != self->m_number)
                return;
            self->m_recording = 0;
            self->m_sounding = false;
            // Ended before it was known to play: it did not start.
            self->failed(number);
        },
        [self, number] {
            if (!self || number != self->m_number)
                return;
            self->m_sounding = true;
            // Taken out first: the caller may start another line from its answer.
            if (const StartedCallback waiting = std::exchange(self->m_waiting, nullptr))
                waiting(true);
        });
    if (!m_recording)
        failed(number);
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
    if (const quint64 stream = std::exchange(m_recording, 0))
        PulseOutput::stop(stream);
}

void AudioOutQt::playCue(const QByteArray &wav, double volume)
{
    if (m_cues.size() >= maxCues || wav.isEmpty() || wav.size() > maxCueBytes || !soundServerReachable())
        return;
    const DecodedSound sound = DecodedSound::fromWav(wav);
    if (!sound.isValid())
        return;
    // A stream per cue, so a cue can sound again while the last one still rings.
    const auto cue = std::make_shared<quint64>(0);
    const QPointer<AudioOutQt> self(this);
    *cue = PulseOutput::start(sound.format, clampedVolume(volume), once(sound.samples), [self, cue](bool) {
        if (self)
            self->m_cues.remove(*cue);
    });
    if (!*cue)
        return;
    m_cues.insert(*cue);
    QTimer::singleShot(cueLifetimeMs, this, [this, cue] {
        if (m_cues.remove(*cue))
            PulseOutput::stop(*cue);
    });
}
