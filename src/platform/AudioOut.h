#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Plays sound files on the default output: one recording at a time, and short cues that may
// overlap each other and the recording. Nothing here waits for the sound; without an output
// device nothing plays.
class AudioOut : public QObject
{
    Q_OBJECT

public:
    // Told once whether a recording really began to sound.
    using StartedCallback = std::function<void(bool started)>;

    using QObject::QObject;
    ~AudioOut() override = default;

    // Starts playing a recording at `volume` (0 … 1), which stops the recording playing before.
    // False when it cannot start at all (no output, a file that cannot be opened): the recording
    // playing before then goes on and `started` is never called. Otherwise `started` is told
    // once, possibly before this returns, whether the player reached playing within
    // startBoundMs; a file that does not decode tells false. A recording replaced or stopped
    // before that tells nothing.
    virtual bool playRecording(const QString &file, double volume, StartedCallback started = {}) = 0;
    virtual void stopRecording() = 0;
    // Whether the last recording is sounding: known to have started and not ended.
    virtual bool recordingPlaying() const { return false; }

    // Plays a short sound, the bytes of a whole WAV file, at `volume` (0 … 1) alongside whatever
    // already plays. Nothing is opened on the disk for it.
    virtual void playCue(const QByteArray &wav, double volume) = 0;

    // How long a recording may take to begin before it counts as not started.
    static constexpr int startBoundMs = 1500;

    // The system's default output.
    static std::unique_ptr<AudioOut> create(QObject *parent = nullptr);

    // Picks the sound library's backend for the whole process. It is chosen through the
    // environment, which must not change while another thread may start a process (that thread
    // reads it meanwhile): main calls it before any thread starts, and the first sound changes
    // nothing.
    static void chooseBackend();
};
