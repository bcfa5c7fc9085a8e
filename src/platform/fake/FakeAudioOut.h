#pragma once

#include "platform/AudioOut.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <utility>

// Keeps what was asked to play. A test may say the output is missing, a file unplayable (it
// fails at once) or undecodable (taken, then it does not start), and may hold the answer back
// to give it later with answer().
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

    bool playRecording(const QString &file, double volume, StartedCallback started = {}) override
    {
        if (!hasDevice || unplayable.contains(file))
            return false;
        stopRecording();
        m_pending = Played { file, volume };
        m_waiting = std::move(started);
        if (!answerLater)
            answer(!undecodable.contains(file));
        return true;
    }
    void stopRecording() override
    {
        recording.reset();
        m_pending.reset();
        m_waiting = nullptr;
    }
    // A test ends the line by resetting `recording`.
    bool recordingPlaying() const override { return recording.has_value(); }

    void playCue(const QByteArray &wav, double volume) override
    {
        if (hasDevice)
            cues.append({ wav, volume });
    }

    // Whether a recording waits for its answer.
    bool waiting() const { return m_pending.has_value(); }
    // Says whether the waiting recording started.
    void answer(bool started)
    {
        const std::optional<Played> pending = std::exchange(m_pending, std::nullopt);
        const StartedCallback waiting = std::exchange(m_waiting, nullptr);
        if (!pending)
            return;
        if (started) {
            recording = pending;
            recordings.append(*pending);
        }
        if (waiting)
            waiting(started);
    }

    bool hasDevice = true;
    bool answerLater = false;
    QStringList unplayable;
    QStringList undecodable;
    std::optional<Played> recording; // the one playing now
    QList<Played> recordings; // every one that started, in order
    struct Cue
    {
        QByteArray wav;
        double volume = 0;
    };
    QList<Cue> cues;

private:
    std::optional<Played> m_pending;
    StartedCallback m_waiting;
};
