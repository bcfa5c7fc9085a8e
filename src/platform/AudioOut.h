#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Plays sound files on the default output: one recording at a time, and short cues that may
// overlap each other and the recording. Nothing here waits for the sound or reports a failure;
// without an output device nothing plays.
class AudioOut : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AudioOut() override = default;

    // Starts playing a recording at `volume` (0 … 1), which stops the recording playing before.
    // False when there is no output or the file cannot be opened; the recording playing before
    // then goes on.
    virtual bool playRecording(const QString &file, double volume) = 0;
    virtual void stopRecording() = 0;
    // Whether the last recording started is still sounding.
    virtual bool recordingPlaying() const { return false; }

    // Plays a short WAV sound at `volume` (0 … 1) alongside whatever already plays.
    virtual void playCue(const QString &file, double volume) = 0;

    // The system's default output.
    static std::unique_ptr<AudioOut> create(QObject *parent = nullptr);
};
