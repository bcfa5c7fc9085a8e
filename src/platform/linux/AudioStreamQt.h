#pragma once

#include "platform/AudioStream.h"

#include <atomic>

class QAudioFormat;

// The sound server's default output as one stream (PulseOutput): its samples come from the
// render callback, or from a file decoded into memory and played round and round. A missing
// server or a refused start leaves everything silent without a word; so does a server that goes
// away (the stream ends, and isRunning() says so).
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
    // The rate the render callback's samples are made at.
    static constexpr int renderRate = 48000;

private:
    std::atomic<float> m_volume = 1.0f;
    std::atomic<bool> m_running = false;
    quint64 m_stream = 0;
    // Counts the starts: a loop's decoding or a stream's end that belongs to an earlier one
    // changes nothing.
    quint64 m_starts = 0;
};
