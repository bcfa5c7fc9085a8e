// The ambient noise around a session: started with it, dimmed with drift, following the setting.

#include "engine/AppModel.h"

#include "companion/AmbientPlayer.h"
#include "storage/SettingsStore.h"

#include <array>

namespace {

// Ambient level by drift level, focused … chaos, while ducking is on.
constexpr std::array<float, 6> duckLevels { 1.0f, 1.0f, 0.3f, 0.0f, 0.0f, 0.0f };

} // namespace

void AppModel::startAmbient()
{
    const AmbientSound sound = m_settings.ambient();
    // The café needs its recording, which not every installation has.
    if (sound == AmbientSound::off || !isAvailable(sound))
        return;
    m_ambientPlayer->start(sound, m_settings.ambientVolume());
}

void AppModel::duckAmbient(DriftLevel level)
{
    if (m_ambientPlayer->playing() == AmbientSound::off)
        return;
    m_ambientPlayer->duck(m_settings.ambientDucks() ? duckLevels.at(std::size_t(rawValue(level))) : 1.0f);
}

void AppModel::ambientSettingsChanged()
{
    if (m_phase == Phase::focus && m_settings.ambient() != AmbientSound::off) {
        startAmbient();
        return;
    }
    // Outside a session only a preview can be playing, and the new choice ends it.
    if (m_ambientPlayer->playing() != AmbientSound::off)
        m_ambientPlayer->stop(AmbientPlayer::fadeOutSeconds);
}

void AppModel::previewAmbient()
{
    if (m_settings.ambient() == AmbientSound::off || m_phase == Phase::focus)
        return;
    startAmbient();
    // A session started meanwhile keeps the sound. Tied to the model, so it dies with it.
    QTimer::singleShot(ambientPreviewMs, this, [this] {
        if (m_phase != Phase::focus && m_ambientPlayer->playing() != AmbientSound::off)
            m_ambientPlayer->stop(AmbientPlayer::fadeOutSeconds);
    });
}
