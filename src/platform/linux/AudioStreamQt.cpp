#include "platform/linux/AudioStreamQt.h"

#include "platform/linux/DecodedSound.h"
#include "platform/linux/PulseOutput.h"

#include "platform/RegularFile.h"

#include <QAudioFormat>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr int renderChannels = 2;
constexpr qsizetype renderChunkFrames = 1024;

// The render callback's samples as the stream's fill: made in a scratch block that exists from
// the start, so a fill never allocates and the sample pointers handed out are always aligned.
struct Rendering
{
    AudioStream::RenderCallback render;
    std::array<float, renderChunkFrames * renderChannels> scratch {};

    qsizetype fill(char *data, qsizetype bytes)
    {
        const qsizetype frameBytes = renderChannels * qsizetype(sizeof(float));
        const qsizetype frames = bytes / frameBytes;
        for (qsizetype done = 0; done < frames;) {
            AudioBlock block;
            block.floats = scratch.data();
            block.channels = renderChannels;
            block.frames = std::min(frames - done, renderChunkFrames);
            render(block);
            std::memcpy(data + done * frameBytes, scratch.data(), size_t(block.frames * frameBytes));
            done += block.frames;
        }
        return frames * frameBytes;
    }
};

// The samples round and round, without end.
PulseOutput::Fill looping(const QByteArray &samples)
{
    auto at = std::make_shared<qsizetype>(0);
    return [samples, at](char *data, qsizetype bytes) {
        for (qsizetype done = 0; done < bytes;) {
            const qsizetype count = std::min(bytes - done, samples.size() - *at);
            std::memcpy(data + done, samples.constData() + *at, size_t(count));
            done += count;
            *at = (*at + count) % samples.size();
        }
        return bytes;
    };
}

} // namespace

AudioStreamQt::AudioStreamQt(QObject *parent)
    : AudioStream(parent)
{ }

AudioStreamQt::~AudioStreamQt()
{
    stop();
}

bool AudioStreamQt::start(RenderCallback render)
{
    stop();
    if (!render)
        return false;
    QAudioFormat format;
    format.setSampleRate(renderRate);
    format.setChannelCount(renderChannels);
    format.setSampleFormat(QAudioFormat::Float);
    auto rendering = std::make_shared<Rendering>();
    rendering->render = std::move(render);
    const quint64 number = m_starts;
    const QPointer<AudioStreamQt> self(this);
    m_stream = PulseOutput::start(
        format, m_volume.load(), [rendering](char *data, qsizetype bytes) { return rendering->fill(data, bytes); },
        [self, number](bool) {
            if (self && self->m_starts == number) {
                self->m_stream = 0;
                self->m_running = false;
            }
        });
    m_running = m_stream != 0;
    return m_running;
}

bool AudioStreamQt::startLoop(const QString &file)
{
    stop();
    // Read whole and decoded into memory: nothing opens the path while it plays, where a pipe
    // would hold it.
    QByteArray bytes;
    if (RegularFile::read(file, &bytes, maxLoopBytes) != RegularFile::Read::read || bytes.isEmpty())
        return false;
    // Running from here on: a file that turns out not to decode, or a server that refuses the
    // stream, stops it, silent.
    m_running = true;
    const quint64 number = m_starts;
    DecodedSound::decode(bytes, this, [this, number](const DecodedSound &sound) {
        if (number != m_starts)
            return;
        const QPointer<AudioStreamQt> self(this);
        if (sound.isValid()) {
            m_stream = PulseOutput::start(sound.format, m_volume.load(), looping(sound.samples), [self, number](bool) {
                if (self && self->m_starts == number) {
                    self->m_stream = 0;
                    self->m_running = false;
                }
            });
        }
        m_running = m_stream != 0;
    });
    return true;
}

void AudioStreamQt::stop()
{
    ++m_starts;
    m_running = false;
    if (const quint64 stream = std::exchange(m_stream, 0))
        PulseOutput::stop(stream);
}

void AudioStreamQt::setVolume(float volume)
{
    m_volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
    if (m_stream)
        PulseOutput::setVolume(m_stream, m_volume.load());
}
