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
    if (sound != AmbientSound::off)
        m_ambientPlayer->start(sound, m_settings.ambientVolume());
}

void AppModel::duckAmbient(DriftLevel level)
{
    if (m_ambientPlayer->playing() == AmbientSound::off)
        return;
    m_ambientPlayer->duck(m_settings.ambientDucks() ? duckLevels.at(std::size_t(rawValue(level))) : 1.0f);
}

void AppModel::ambientSettingsChanged() { }

void AppModel::previewAmbient() { }
