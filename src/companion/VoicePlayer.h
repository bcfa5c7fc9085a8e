#pragma once

#include <QPointer>
#include <QString>

class AudioOut;

// Plays recorded lines, one at a time: a new line silences the one before. Without an output
// nothing plays and every line reports that it did not start.
class VoicePlayer
{
public:
    explicit VoicePlayer(AudioOut *output = nullptr);

    // Plays the file at `volume`, held to 0 … 1 (at or below 0 it plays silently). True when
    // playback started; when the file cannot be played the line before keeps playing.
    bool play(const QString &file, double volume);

    // Whether a line started here is still sounding.
    bool isPlaying() const;

    static double clampedVolume(double volume);

private:
    QPointer<AudioOut> m_output;
};
