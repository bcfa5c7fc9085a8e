#include "platform/linux/AudioStreamQt.h"

#include "platform/linux/DecodedSound.h"

#include "platform/RegularFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

// An endless read-only device: every read is filled by the render callback. The samples are
// made in a scratch block that exists from construction, so a read never allocates and the
// sample pointers handed out are always aligned.
class RenderDevice : public QIODevice
{
public:
    RenderDevice(AudioStream::RenderCallback render, bool floats, QObject *parent)
        : QIODevice(parent)
        , m_render(std::move(render))
        , m_floats(floats)
    { }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return std::numeric_limits<qint32>::max() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 frameBytes = kChannels * (m_floats ? qint64(sizeof(float)) : qint64(sizeof(qint16)));
        const qint64 frames = maxSize / frameBytes;
        qint64 done = 0;
        while (done < frames) {
            const qsizetype chunk = qsizetype(std::min<qint64>(frames - done, kChunkFrames));
            AudioBlock block;
            block.channels = kChannels;
            block.frames = chunk;
            if (m_floats)
                block.floats = m_floatScratch.data();
            else
                block.ints = m_intScratch.data();
            m_render(block);
            const void *source = m_floats ? static_cast<const void *>(m_floatScratch.data())
                                          : static_cast<const void *>(m_intScratch.data());
            std::memcpy(data + done * frameBytes, source, size_t(chunk * frameBytes));
            done += chunk;
        }
        return frames * frameBytes;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr int kChannels = 2;
    static constexpr qsizetype kChunkFrames = 1024;

    AudioStream::RenderCallback m_render;
    bool m_floats;
    std::array<float, kChunkFrames * kChannels> m_floatScratch {};
    std::array<qint16, kChunkFrames * kChannels> m_intScratch {};
};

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
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() || !render)
        return false;

    // Stereo at the device's own rate (44.1 kHz when it names none), floats where it takes them.
    const int rate = output.preferredFormat().sampleRate();
    QAudioFormat format;
    format.setSampleRate(rate > 0 ? rate : 44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    if (!output.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        if (!output.isFormatSupported(format))
            return false;
    }
    auto *device = new RenderDevice(std::move(render), format.sampleFormat() == QAudioFormat::Float, nullptr);
    device->open(QIODevice::ReadOnly);
    return play(device, format);
}

bool AudioStreamQt::startLoop(const QString &file)
{
    stop();
    // Read whole and decoded into memory: nothing opens the path while it plays, where a pipe
    // would hold it.
    QByteArray bytes;
    if (RegularFile::read(file, &bytes, maxLoopBytes) != RegularFile::Read::read || bytes.isEmpty())
        return false;
    if (QMediaDevices::defaultAudioOutput().isNull())
        return false;
    // Running from here on: a file that turns out not to decode stops it, silent.
    m_running = true;
    DecodedSound::decode(bytes, this, [this, number = m_starts](const DecodedSound &sound) {
        if (number != m_starts)
            return;
        if (!sound.isValid()) {
            m_running = false;
            return;
        }
        auto *loop = new LoopingSamples(sound.samples);
        loop->open(QIODevice::ReadOnly);
        play(loop, sound.format);
    });
    return true;
}

bool AudioStreamQt::play(QIODevice *source, const QAudioFormat &format)
{
    m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
    source->setParent(m_sink);
    m_sink->setVolume(m_volume.load());
    // An output that fails later (the sound server went away) stops the stream for good; the
    // next start makes a new one.
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState)
            m_running = false;
    });
    m_sink->start(source);
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        stop();
        return false;
    }
    m_running = true;
    return true;
}

void AudioStreamQt::stop()
{
    ++m_starts;
    m_running = false;
    if (QAudioSink *sink = std::exchange(m_sink, nullptr)) {
        QObject::disconnect(sink, &QAudioSink::stateChanged, this, nullptr);
        sink->stop();
        // Its destruction runs the thread's events: never inside a caller's call, nor inside
        // this object's destruction.
        sink->setParent(nullptr);
        sink->deleteLater();
    }
}

void AudioStreamQt::setVolume(float volume)
{
    m_volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
    if (m_sink)
        m_sink->setVolume(m_volume.load());
}
