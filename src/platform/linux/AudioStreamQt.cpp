#include "platform/linux/AudioStreamQt.h"

#include "platform/linux/AudioOutQt.h"

#include "platform/RegularFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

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

namespace {

QtMessageHandler g_previousHandler = nullptr;

void dropAudioServiceNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The default output, or a null device. Without a sound server Qt would say so on the terminal
// on the first look; having no output is an ordinary state here, so that note is dropped.
QAudioDevice defaultOutput()
{
    g_previousHandler = qInstallMessageHandler(dropAudioServiceNotes);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    qInstallMessageHandler(g_previousHandler);
    return device;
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
    const QAudioDevice output = defaultOutput();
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

    m_device = new RenderDevice(std::move(render), format.sampleFormat() == QAudioFormat::Float, this);
    m_device->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(output, format, this);
    m_sink->setVolume(m_volume);
    m_sink->start(m_device);
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        stop();
        return false;
    }
    return true;
}

bool AudioStreamQt::startLoop(const QString &file)
{
    stop();
    // Read whole and played from memory: the player never opens the path, where a pipe would
    // hold it.
    QByteArray bytes;
    if (RegularFile::read(file, &bytes, maxLoopBytes) != RegularFile::Read::read || bytes.isEmpty())
        return false;
    const QAudioDevice device = defaultOutput();
    if (device.isNull())
        return false;

    m_output = new QAudioOutput(device, this);
    m_output->setVolume(m_volume);
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
    m_player->setLoops(QMediaPlayer::Infinite);
    auto *buffer = new QBuffer(m_player);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    // A file that turns out not to decode stops the player on its own; the stream stays silent.
    m_player->setSourceDevice(buffer, QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    m_player->play();
    return true;
}

void AudioStreamQt::stop()
{
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    if (m_device) {
        m_device->close();
        delete m_device;
        m_device = nullptr;
    }
    if (m_player) {
        m_player->stop();
        delete m_player;
        m_player = nullptr;
    }
    delete m_output;
    m_output = nullptr;
}

bool AudioStreamQt::isRunning() const
{
    if (m_sink)
        return m_sink->state() != QAudio::StoppedState;
    if (m_player)
        return m_player->error() == QMediaPlayer::NoError;
    return false;
}

void AudioStreamQt::setVolume(float volume)
{
    m_volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
    if (m_sink)
        m_sink->setVolume(m_volume);
    if (m_output)
        m_output->setVolume(m_volume);
}
