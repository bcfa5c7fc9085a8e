#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

// The values the settings' own controls can give, for every number with a meaningful range. A
// hand-edited "settings.json" may hold anything; SettingsStore brings what it reads into these,
// and the other ways a session length arrives (typed lines, links, the start screen) use the
// same bounds, so every way in agrees.
template<class T>
struct SettingRange
{
    T low;
    T high;

    // A value outside is moved to the nearer end.
    constexpr T clamp(T value) const { return std::clamp(value, low, high); }
    // The same, and a number that is not finite gives `fallback`.
    T bound(T value, T fallback) const
    {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(value))
                return fallback;
        }
        return clamp(value);
    }
};

namespace SettingRanges {

// Session lengths in minutes. 0 is an open timer, so a stored default or a link may ask for it;
// a typed length and the remembered custom length are at least a minute.
inline constexpr int longestSessionMinutes = 600;
inline constexpr SettingRange<int> sessionMinutes { 0, longestSessionMinutes };
inline constexpr SettingRange<int> typedSessionMinutes { 1, longestSessionMinutes };

inline constexpr SettingRange<double> nagIntensity { 0.0, 1.0 };
// The sliders start a little above silence, but a 0 written by hand means silence and stays so.
inline constexpr SettingRange<double> voiceVolume { 0.0, 1.0 };
inline constexpr SettingRange<double> ambientVolume { 0.0, 1.0 };

// Seconds before the hint and before the card.
inline constexpr SettingRange<double> suspiciousDelay { 5.0, 60.0 };
inline constexpr SettingRange<double> interventionDelay { 15.0, 180.0 };

inline constexpr SettingRange<int> breakThresholdMinutes { 15, 120 };
inline constexpr SettingRange<int> breakLengthMinutes { 3, 30 };
// 0 switches the check-ins off.
inline constexpr SettingRange<int> checkInMinutes { 0, 60 };
inline constexpr SettingRange<int> stuckMinutes { 3, 20 };
inline constexpr SettingRange<int> stakeLimit { 1, 20 };

// Work and lunch times, in minutes after midnight.
inline constexpr SettingRange<int> minuteOfDay { 0, 1439 };

} // namespace SettingRanges
