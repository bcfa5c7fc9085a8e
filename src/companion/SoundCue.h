#pragma once

#include "companion/Personality.h"

#include <QString>
#include <QStringList>

#include <array>

// The moments of a session that a short sound marks.
enum class SoundCue { sessionStart, sessionEnd, caught, strong, chaos, breakStart, breakOver, captured, nudge };

inline constexpr std::array<SoundCue, 9> allSoundCues { SoundCue::sessionStart, SoundCue::sessionEnd, SoundCue::caught,
    SoundCue::strong, SoundCue::chaos, SoundCue::breakStart, SoundCue::breakOver, SoundCue::captured, SoundCue::nudge };

// The named sound the cue plays ("Pop", "Glass", …); only the catch depends on the personality.
QString name(SoundCue cue, Personality personality);

// Every named sound a cue can play, each once.
const QStringList &soundNames();
