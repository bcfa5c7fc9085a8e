#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class AudioOut;

// Plays recorded lines, one at a time: a new line silences the one before. Without an output
// nothing plays and every line reports that it did not start.
class VoicePlayer
{
public:
    explicit VoicePlayer(AudioOut *output = nullptr);

    // Plays the file at `volume`, held to 0 … 1 (at or below 0 it plays silently). False when it
    // cannot start at all, and the line before keeps playing; otherwise `started` is told once
    // whether playback really began (AudioOut::playRecording).
    bool play(const QString &file, double volume, std::function<void(bool started)> started = {});

    // Silences the line playing, if any.
    void stop();

    // Whether a line started here is still sounding.
    bool isPlaying() const;

    static double clampedVolume(double volume);

private:
    QPointer<AudioOut> m_output;
};
