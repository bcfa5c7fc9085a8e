#pragma once

#include "platform/AudioStream.h"

#include <atomic>

class QAudioFormat;
class QAudioSink;
class QIODevice;

// The default output through Qt Multimedia: a pull-mode audio sink reading from a device whose
// reads call the render callback, or from a file decoded into memory and played round and round.
// A missing output or a refused start leaves everything silent without a word; so does a sound
// server that goes away (the stream stops, and isRunning() says so).
//
// Lives on the sound system's thread (SoundModule), where it is made, used and destroyed: only
// isRunning() and volume() may be asked from another thread.
class AudioStreamQt : public AudioStream
{
    Q_OBJECT

public:
    explicit AudioStreamQt(QObject *parent = nullptr);
    ~AudioStreamQt() override;

    bool start(RenderCallback render) override;
    bool startLoop(const QString &file) override;
    void stop() override;
    bool isRunning() const override { return m_running.load(); }

    void setVolume(float volume) override;
    float volume() const override { return m_volume.load(); }

    // The largest loop played; it is read whole (RegularFile::read) and played from memory.
    static constexpr qint64 maxLoopBytes = 64 * 1024 * 1024;

private:
    // Plays from `source` (which the sink takes) in `format`; false when the output refuses.
    bool play(QIODevice *source, const QAudioFormat &format);

    std::atomic<float> m_volume = 1.0f;
    std::atomic<bool> m_running = false;
    QAudioSink *m_sink = nullptr;
    // The loop being decoded; a later start or a stop makes its decoding count for nothing.
    quint64 m_starts = 0;
};
