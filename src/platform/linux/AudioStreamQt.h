#pragma once

#include "platform/AudioStream.h"

class QAudioOutput;
class QAudioSink;
class QMediaPlayer;
class RenderDevice;

// The default output through Qt Multimedia: a pull-mode audio sink reading from a device whose
// reads call the render callback, or a media player looping a file. A missing output or a
// refused start leaves everything silent without a word.
class AudioStreamQt : public AudioStream
{
    Q_OBJECT

public:
    explicit AudioStreamQt(QObject *parent = nullptr);
    ~AudioStreamQt() override;

    bool start(RenderCallback render) override;
    bool startLoop(const QString &file) override;
    void stop() override;
    bool isRunning() const override;

    void setVolume(float volume) override;
    float volume() const override { return m_volume; }

    // The largest loop played; it is read whole (RegularFile::read) and played from memory.
    static constexpr qint64 maxLoopBytes = 64 * 1024 * 1024;

private:
    float m_volume = 1.0f;
    QAudioSink *m_sink = nullptr;
    RenderDevice *m_device = nullptr;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
};
