#pragma once

#include "platform/AudioOut.h"
#include "platform/AudioStream.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The sound module is a library of its own, loaded on first use so that Zy's start does not pay
// for the sound server's client library and Qt Multimedia. It is looked for beside the program (as in the build folder)
// and in
// ../lib/zy from the program (as installed); the tests and benchmarks also look in the build
// folder (BuildTree.h). ZY_AUDIO_MODULE names the file outright.
namespace SoundModule {

QStringList candidates();

// Whether a PulseAudio (or PipeWire) server's socket is there to talk to. Without one nothing is
// loaded and no connection is tried.
bool soundServerReachable();

// The sound system's first connection: the sound server's client reads its configuration and
// its cookie from the home, which may stand on a slow disk, and waits for the server to answer.
// All of it happens on a thread of the sound system's own, never on the main thread: connect()
// loads the module there and makes the connection (once, or again while no server could be
// reached), and tells `done` on `context`'s thread whether it is made; nothing is told once
// `context` is gone. Every sound plays on that thread too, and the connection is made again
// there once a server that went away is back. The thread lives as long as the application
// object and ends with it.
void connect(QObject *context, std::function<void(bool connected)> done);
// True once a connection is made: from then on the module's output and stream may be used on
// any thread without waiting for the home.
bool connected();

// Runs `work` on the sound system's thread, after everything posted before it; nothing when that
// thread was never made (connect() makes it) or has ended. The main thread never waits for it.
void post(std::function<void()> work);

// The module's output and stream, or nothing when the module cannot be loaded (then Zy is
// silent and says so once in the log). Only once connected(), and only on the sound system's
// thread: they live there, and are used and destroyed there.
std::unique_ptr<AudioOut> createAudioOut();
std::unique_ptr<AudioStream> createAudioStream();

} // namespace SoundModule

// The output handed to the program. Everything of the sound system happens on its own thread:
// the first sound connects it there, and every sound after that is handed over to play there,
// so the main thread never waits for the sound server (its connection, its loss and its return,
// which read the home) and never makes or destroys a player. A cue asked for before the
// connection, or one the sound system's thread could not take in time, waits at most
// AudioOut::startBoundMs and is dropped after that (a late cue means nothing); a recording is
// told that it did not start when it did not within that bound.
class AudioOutOnDemand : public AudioOut
{
    Q_OBJECT

public:
    using AudioOut::AudioOut;
    ~AudioOutOnDemand() override;

    bool playRecording(const QString &file, double volume, StartedCallback started = {}) override;
    void stopRecording() override;
    bool recordingPlaying() const override;
    void playCue(const QByteArray &wav, double volume) override;

    // What lives on the sound system's thread: the module's output, made there at the first
    // sound handed over and destroyed there after this object.
    struct Side
    {
        std::unique_ptr<AudioOut> out; // on that thread alone
        bool tried = false;
        std::atomic<AudioOut *> ready = nullptr; // the same, for recordingPlaying() here
        AudioOut *get();
    };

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
        QElapsedTimer asked;
        quint64 number = 0;
    };

    void connectThenPlay();
    void playWaiting(bool connected);
    void sendCue(const Cue &cue);
    void sendRecording(const Recording &recording);
    // The answer about recording `number`, on this thread.
    void answered(quint64 number, bool started);

    std::shared_ptr<Side> m_side = std::make_shared<Side>();
    // Answers from the sound system's thread reach this object only while it lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_connecting = false;
    QList<Cue> m_cues;
    std::optional<Recording> m_recording;
    quint64 m_recordings = 0; // the newest recording asked for
    StartedCallback m_waiting; // told about it
    bool m_started = false; // it began
};

// The same for the ambient stream: it is started, fed and stopped on the sound system's thread.
// A start counts as running until that thread says otherwise (the output refused it, or the
// sound server went away); the volume is kept here and handed over. stop() returns once the
// render callback is not called again, as the interface says, without waiting for that thread.
class AudioStreamOnDemand : public AudioStream
{
    Q_OBJECT

public:
    using AudioStream::AudioStream;
    ~AudioStreamOnDemand() override;

    bool start(RenderCallback render) override;
    bool startLoop(const QString &file) override;
    void stop() override;
    bool isRunning() const override;
    void setVolume(float volume) override;
    float volume() const override;

    // What lives on the sound system's thread: the module's stream, made there at the first
    // start handed over and destroyed there after this object, and the newest start carried out.
    struct Side
    {
        std::unique_ptr<AudioStream> stream; // on that thread alone
        bool tried = false;
        std::atomic<AudioStream *> ready = nullptr;
        std::atomic<quint64> carriedOut = 0;
        std::atomic<float> volume = 1.0f;
        std::atomic<bool> volumeOnItsWay = false;
        AudioStream *get();
    };
    // The door the render callback comes through: once closed, the callback is not called again
    // (the sound system's thread gets silence), and closing waits for a call under way.
    struct RenderGate
    {
        std::atomic<int> inside = 0;
        std::atomic<bool> open = true;
        bool enter();
        void leave();
        void close();
    };

private:
    using What = std::variant<RenderCallback, QString>;
    bool startWhenConnected(What what);
    void send(quint64 number, What what);

    std::shared_ptr<Side> m_side = std::make_shared<Side>();
    std::shared_ptr<RenderGate> m_gate;
    bool m_connecting = false;
    bool m_wanted = false; // started and not stopped
    quint64 m_starts = 0;
    std::optional<What> m_waiting;
    float m_volume = 1.0f;
};
