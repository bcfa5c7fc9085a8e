#include "companion/AmbientPlayer.h"

#include "platform/AudioStream.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

float clampedVolume(double volume)
{
    return volume > 0 ? float(std::min(volume, 1.0)) : 0.0f;
}

} // namespace

AmbientPlayer::AmbientPlayer(QObject *parent)
    : AmbientPlayer(AudioStream::create(), ambientResourceFolders(), parent)
{ }

AmbientPlayer::AmbientPlayer(std::unique_ptr<AudioStream> stream, QStringList resourceFolders, QObject *parent)
    : QObject(parent)
    , m_stream(std::move(stream))
    , m_resourceFolders(std::move(resourceFolders))
    , m_state(std::make_unique<NoiseState>())
{
    m_fadeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_fadeTimer, &QTimer::timeout, this, &AmbientPlayer::stepFade);
}

AmbientPlayer::~AmbientPlayer()
{
    m_fadeDone = nullptr;
    teardown();
}

void AmbientPlayer::start(AmbientSound sound, double volume)
{
    m_volume = clampedVolume(volume);

    if (sound == AmbientSound::off) {
        stop(1.2);
        return;
    }
    // The same sound only changes its level; the output is not set up again. After a switch
    // that failed the output is gone, so the sound is built afresh.
    if (sound == m_playing && m_stream->isRunning()) {
        fadeTo(m_volume * m_duckLevel, 0.8);
        return;
    }

    teardown();
    m_duckLevel = 1.0f;
    if (!build(sound))
        return;
    m_playing = sound;
    fadeTo(m_volume * m_duckLevel, 1.5);
}

void AmbientPlayer::stop(double fadeOut)
{
    if (m_playing == AmbientSound::off)
        return;
    m_playing = AmbientSound::off;
    // The completion runs from the player's own timer, so it never outlives the player.
    fadeTo(0.0f, fadeOut, [this] { teardown(); });
}

void AmbientPlayer::setVolume(double volume)
{
    m_volume = clampedVolume(volume);
    if (m_playing != AmbientSound::off)
        fadeTo(m_volume * m_duckLevel, 0.2);
}

void AmbientPlayer::duck(float level)
{
    if (level == m_duckLevel)
        return;
    m_duckLevel = level;
    if (m_playing != AmbientSound::off)
        fadeTo(level * m_volume, level < 1.0f ? 0.8 : 1.5);
}

std::optional<AmbientPlayer::Fade> AmbientPlayer::fade() const
{
    if (!m_fadeTimer.isActive())
        return std::nullopt;
    return m_fade;
}

void AmbientPlayer::fadeTo(float target, double seconds, std::function<void()> then)
{
    // A new fade starts from wherever the level has got to, so the loudness never jumps.
    m_fadeTimer.stop();
    m_fadeDone = nullptr;
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    m_fade.start = m_stream->volume();
    m_fade.target = target;
    m_fade.steps = std::max(1, int(std::floor(30.0 * seconds)));
    m_fade.counter = 0;
    m_fade.interval = seconds / m_fade.steps;
    m_fadeDone = std::move(then);
    m_fadeTimer.setInterval(int(std::lround(m_fade.interval * 1000.0)));
    m_fadeTimer.start();
}

void AmbientPlayer::stepFade()
{
    if (!m_fadeTimer.isActive())
        return;
    m_fade.counter += 1;
    const float t = float(m_fade.counter) / float(m_fade.steps);
    // Smoothstep: gentle at both ends, so neither the start nor the end of a fade is heard.
    m_stream->setVolume(m_fade.start + (m_fade.target - m_fade.start) * t * t * (3.0f - 2.0f * t));
    if (m_fade.counter >= m_fade.steps) {
        m_fadeTimer.stop();
        if (auto done = std::exchange(m_fadeDone, nullptr))
            done();
    }
}

bool AmbientPlayer::build(AmbientSound sound)
{
    bool started = false;
    switch (sound) {
    case AmbientSound::brown:
    case AmbientSound::pink: {
        const auto colour = sound == AmbientSound::brown ? NoiseGenerator::Colour::brown : NoiseGenerator::Colour::pink;
        // The callback gets its own generator over the one shared state, so the noise goes on
        // from where the last sound left it.
        NoiseGenerator generator(colour, *m_state);
        m_stream->setVolume(0.0f);
        started = m_stream->start([generator](const AudioBlock &block) mutable {
            if (block.floats)
                generator.render(block.floats, block.channels, block.frames);
            else if (block.ints)
                generator.render(block.ints, block.channels, block.frames);
        });
        break;
    }
    case AmbientSound::cafe: {
        const QString file = cafeLoopFile(m_resourceFolders);
        if (file.isEmpty())
            return false;
        m_stream->setVolume(0.0f);
        started = m_stream->startLoop(file);
        break;
    }
    case AmbientSound::off:
        return false;
    }
    if (!started)
        teardown();
    return started;
}

void AmbientPlayer::teardown()
{
    m_fadeTimer.stop();
    m_fadeDone = nullptr;
    m_stream->stop();
}
