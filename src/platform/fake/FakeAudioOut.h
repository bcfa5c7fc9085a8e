#pragma once

#include "platform/AudioOut.h"

#include <QList>
#include <QStringList>

#include <optional>

// Keeps what was asked to play. A test may say the output is missing or a file unplayable.
class FakeAudioOut : public AudioOut
{
    Q_OBJECT

public:
    struct Played
    {
        QString file;
        double volume = 0;
    };

    using AudioOut::AudioOut;

    bool playRecording(const QString &file, double volume) override
    {
        if (!hasDevice || unplayable.contains(file))
            return false;
        recording = Played { file, volume };
        recordings.append({ file, volume });
        return true;
    }
    void stopRecording() override { recording.reset(); }
    // A test ends the line by resetting `recording`.
    bool recordingPlaying() const override { return recording.has_value(); }

    void playCue(const QString &file, double volume) override
    {
        if (hasDevice)
            cues.append({ file, volume });
    }

    bool hasDevice = true;
    QStringList unplayable;
    std::optional<Played> recording; // the one playing now
    QList<Played> recordings; // every one that started, in order
    QList<Played> cues;
};
