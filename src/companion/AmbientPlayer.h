#pragma once

#include "companion/AmbientSound.h"
#include "companion/NoiseGenerator.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AudioStream;

// The background sound of a focus session: brown or pink noise made on the fly, or the café
// loop. Loudness only ever changes through smooth fades — in on start, out on stop, down while
// the user drifts, and to a new level when the volume setting moves. The audible level is
// always volume × duckLevel, set on the output stream.
class AmbientPlayer : public QObject
{
    Q_OBJECT

public:
    // One running fade: from the level it found to its target in `steps` steps.
    struct Fade
    {
        float start = 0;
        float target = 0;
        int steps = 1;
        int counter = 0;
        double interval = 0; // seconds between two steps
    };

    // Plays on the system's default output.
    explicit AmbientPlayer(QObject *parent = nullptr);
    // Plays on the given stream, finding the café loop in `resourceFolders`.
    explicit AmbientPlayer(std::unique_ptr<AudioStream> stream, QStringList resourceFolders = ambientResourceFolders(),
        QObject *parent = nullptr);
    ~AmbientPlayer() override;

    // Starts a sound, fades the one playing to a new level, or (with off) fades out and stops.
    // A sound that cannot be set up (no output, no café recording) leaves everything silent.
    void start(AmbientSound sound, double volume);
    // How long a sound fades out when Zy stops it, in seconds.
    static constexpr double fadeOutSeconds = 1.2;
    // Fades out over `fadeOut` seconds, then lets go of the output.
    void stop(double fadeOut = fadeOutSeconds);
    // A new wanted level, 0 … 1.
    void setVolume(double volume);
    // A new ducking factor, 1 meaning not ducked.
    void duck(float level);

    // The sound last started; already off while a stop fades out.
    AmbientSound playing() const { return m_playing; }
    float volume() const { return m_volume; }
    float duckLevel() const { return m_duckLevel; }
    // The fade under way, if any.
    std::optional<Fade> fade() const;

    // Advances the running fade by one step. The fade timer calls it; tests call it to run a
    // fade without waiting for the clock.
    void stepFade();

private:
    void fadeTo(float target, double seconds, std::function<void()> then = {});
    bool build(AmbientSound sound);
    void teardown();

    std::unique_ptr<AudioStream> m_stream;
    QStringList m_resourceFolders;
    // Only the render callback touches the noise state once it has been handed over.
    std::unique_ptr<NoiseState> m_state;
    AmbientSound m_playing = AmbientSound::off;
    float m_volume = 0.35f;
    float m_duckLevel = 1.0f;
    QTimer m_fadeTimer;
    Fade m_fade;
    std::function<void()> m_fadeDone;
};
