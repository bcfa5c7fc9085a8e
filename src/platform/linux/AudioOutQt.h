#pragma once

#include "platform/AudioOut.h"

#include <QSet>

#include <atomic>

struct DecodedSound;

// Recordings and cues on the sound server's default output, each as a stream of its own
// (PulseOutput) that plays samples from memory: a cue's WAV is read as it is, a recording's file
// is read whole (RegularFile::read: a pipe or a device is refused, never waited on) and decoded
// into memory first. Nothing opens a path while a sound plays.
//
// Lives on the sound system's thread (SoundModule), where it is made, used and destroyed: only
// recordingPlaying() may be asked from another thread. Without a sound server nothing is built at
// all; while the server is gone a sound fails at once, and the next one after its return plays.
class AudioOutQt : public AudioOut
{
    Q_OBJECT

public:
    explicit AudioOutQt(QObject *parent = nullptr);
    ~AudioOutQt() override;

    bool playRecording(const QString &file, double volume, StartedCallback started = {}) override;
    void stopRecording() override;
    bool recordingPlaying() const override { return m_sounding.load(); }
    void playCue(const QByteArray &wav, double volume) override;

    // Whether a PulseAudio (or PipeWire) server's socket is there to talk to.
    static bool soundServerReachable();

    // The largest files played: a recorded line, a cue.
    static constexpr qint64 maxRecordingBytes = 16 * 1024 * 1024;
    static constexpr qint64 maxCueBytes = 4 * 1024 * 1024;
    // More cues than this at once are dropped rather than piled up.
    static constexpr int maxCues = 8;
    // A cue that never reports its end is let go after this long.
    static constexpr int cueLifetimeMs = 15000;

private:
    void startRecording(quint64 number, const DecodedSound &sound, float volume);
    // Tells the waiting caller, once, that recording `number` failed; nothing for an older one.
    void failed(quint64 number);

    quint64 m_recording = 0; // its stream
    // The newest recording asked for: a decoding or an answer of an older one changes nothing.
    quint64 m_number = 0;
    StartedCallback m_waiting;
    // Known to have begun and not ended; read from any thread.
    std::atomic<bool> m_sounding = false;
    QSet<quint64> m_cues; // their streams
};
