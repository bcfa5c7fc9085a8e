#pragma once

#include "platform/AudioOut.h"
#include "platform/AudioStream.h"

#include <QStringList>

#include <memory>

// The sound module is a library of its own, loaded on first use so that Zy's start does not pay
// for Qt Multimedia. It is looked for beside the program (as in the build folder) and in
// ../lib/zy from the program (as installed); the tests and benchmarks also look in the build
// folder (BuildTree.h). ZY_AUDIO_MODULE names the file outright.
namespace SoundModule {

QStringList candidates();
// The module's output and stream, or nothing when the module cannot be loaded (then Zy is
// silent and says so once in the log).
std::unique_ptr<AudioOut> createAudioOut();
std::unique_ptr<AudioStream> createAudioStream();

} // namespace SoundModule

// The output handed to the program at start: it loads the module when the first sound plays.
class AudioOutOnDemand : public AudioOut
{
    Q_OBJECT

public:
    using AudioOut::AudioOut;

    bool playRecording(const QString &file, double volume, StartedCallback started = {}) override;
    void stopRecording() override;
    bool recordingPlaying() const override;
    void playCue(const QByteArray &wav, double volume) override;

private:
    AudioOut *real();

    std::unique_ptr<AudioOut> m_real;
    bool m_tried = false;
};

// The same for the ambient stream: volume kept until the module is there.
class AudioStreamOnDemand : public AudioStream
{
    Q_OBJECT

public:
    using AudioStream::AudioStream;

    bool start(RenderCallback render) override;
    bool startLoop(const QString &file) override;
    void stop() override;
    bool isRunning() const override;
    void setVolume(float volume) override;
    float volume() const override;

private:
    AudioStream *real();

    std::unique_ptr<AudioStream> m_real;
    bool m_tried = false;
    float m_volume = 1.0f;
};
