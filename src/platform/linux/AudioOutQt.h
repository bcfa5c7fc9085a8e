#pragma once

#include "platform/AudioOut.h"

#include <QPointer>

class QAudioOutput;
class QMediaPlayer;

// Recordings through QMediaPlayer, cues through one QMediaPlayer each, all on the default
// output as it is at the moment of playing. Without a sound server nothing is built at all.
// A recording's file is read whole first (RegularFile::read: a pipe or a device is refused,
// never waited on) and played from memory; a cue comes as bytes. The players never open a path.
class AudioOutQt : public AudioOut
{
    Q_OBJECT

public:
    explicit AudioOutQt(QObject *parent = nullptr);
    ~AudioOutQt() override;

    bool playRecording(const QString &file, double volume, StartedCallback started = {}) override;
    void stopRecording() override;
    bool recordingPlaying() const override;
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
    // Tells the waiting caller once the player plays, or that it failed; later calls, and calls
    // about a player already replaced, do nothing.
    void checkStarted(QMediaPlayer *player);
    void failed(QMediaPlayer *player);

    QPointer<QMediaPlayer> m_player;
    QPointer<QAudioOutput> m_output;
    // Whether m_player is known to have begun, and who waits to hear it.
    bool m_started = false;
    StartedCallback m_waiting;
    int m_cues = 0;
};
