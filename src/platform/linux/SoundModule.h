#pragma once

#include "platform/AudioOut.h"
#include "platform/AudioStream.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The sound module is a library of its own, loaded on first use so that Zy's start does not pay
// for Qt Multimedia. It is looked for beside the program (as in the build folder) and in
// ../lib/zy from the program (as installed); the tests and benchmarks also look in the build
// folder (BuildTree.h). ZY_AUDIO_MODULE names the file outright.
namespace SoundModule {

QStringList candidates();

// Whether a PulseAudio (or PipeWire) server's socket is there to talk to. Asking Qt for an
// output without one logs a warning each time; the socket tells the same without a word.
bool soundServerReachable();

// The sound system's first connection: the sound server's client reads its configuration and
// its cookie from the home, which may stand on a slow disk, and Qt waits for the server to
// answer. All of it happens on a thread of the sound system's own, never on the thread that
// plays: connect() loads the module there and makes the connection (once, or again while no
// server could be reached), and tells `done` on `context`'s thread whether it is made; nothing
// is told once `context` is gone. The thread lives as long as the application object, so that
// the connection's own timers (a reconnection after the server went away) run there too; it
// ends with that object, before the process ends.
void connect(QObject *context, std::function<void(bool connected)> done);
// True once a connection is made: from then on the module's output and stream may be used on
// any thread without waiting for the home.
bool connected();

// The module's output and stream, or nothing when the module cannot be loaded (then Zy is
// silent and says so once in the log). Only once connected().
std::unique_ptr<AudioOut> createAudioOut();
std::unique_ptr<AudioStream> createAudioStream();

} // namespace SoundModule

// The output handed to the program at start: the first sound connects the sound system (on its
// own thread) and plays once that is done. A cue asked for meanwhile waits for it at most
// AudioOut::startBoundMs and is dropped after that (a late cue means nothing); a recording
// asked for meanwhile is told that it did not start when the connection takes longer.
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
    struct Cue
    {
        QByteArray wav;
        double volume = 0;
        QElapsedTimer asked;
    };
    struct Recording
    {
        QString file;
        double volume = 0;
        StartedCallback started;
        QElapsedTimer asked;
        quint64 number = 0;
    };

    // The module's output, once the sound system is connected; null before.
    AudioOut *real();
    void connectThenPlay();
    void playWaiting(bool connected);

    std::unique_ptr<AudioOut> m_real;
    bool m_tried = false;
    bool m_connecting = false;
    QList<Cue> m_cues;
    std::optional<Recording> m_recording;
    quint64 m_recordings = 0;
};

// The same for the ambient stream: volume kept until the module is there, and a start asked
// for before the sound system is connected made once it is (it counts as running meanwhile).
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
    bool startWhenConnected(std::variant<RenderCallback, QString> what);

    std::unique_ptr<AudioStream> m_real;
    bool m_tried = false;
    bool m_connecting = false;
    std::optional<std::variant<RenderCallback, QString>> m_waiting;
    float m_volume = 1.0f;
};
