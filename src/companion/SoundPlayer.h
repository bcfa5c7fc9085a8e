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

    // Plays the cue's sound from memory: no file is opened, so a slow disk never holds it up.
    static void play(SoundCue cue, Personality pack);

    // Makes every sound a cue can play on another thread, so that each is ready before its
    // first cue; returns at once. Called at start and whenever a cue setting turns sounds on.
    static void prepare();

    // Where cues go; chosen once at start-up (tests give a fake). Not owned; forgotten when it
    // is destroyed.
    static void setOutput(AudioOut *output);
    static AudioOut *output();

    // Quiet enough that two cues at once stay clear of clipping.
    static constexpr double volume = 0.6;
};
