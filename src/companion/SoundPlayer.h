#pragma once

#include "companion/Personality.h"
#include "companion/SoundCue.h"

class AudioOut;

// Plays the cues. Nothing waits for a cue to end, and a second cue sounds alongside the first.
// Without an output, or when a cue's sound cannot be made, nothing plays and nothing is said.
class SoundPlayer
{
public:
    SoundPlayer() = delete;

    static void play(SoundCue cue, Personality pack);

    // Where cues go; chosen once at start-up (tests give a fake). Not owned; forgotten when it
    // is destroyed.
    static void setOutput(AudioOut *output);
    static AudioOut *output();

    // Quiet enough that two cues at once stay clear of clipping.
    static constexpr double volume = 0.6;
};
