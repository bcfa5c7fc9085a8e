#pragma once

#include <QtGlobal>

#include <array>

// What the noise filters and the white-noise generator hold between two calls. One state lives
// as long as its player and is never reset, so the noise picks up where it stopped.
struct NoiseState
{
    // The brown filter's value, per channel (left, right).
    std::array<float, 2> brown { 0.0f, 0.0f };
    // The three pink filter stages, per channel.
    std::array<std::array<float, 3>, 2> pink {};
    // The white-noise generator, shared by both channels so they hear different noise.
    quint32 seed = 0x9E3779B9u;
};

// Brown and pink noise made from a seeded white-noise generator. Every call is pure arithmetic
// on the state and the buffer: no allocation and no lock, so it may run on the audio thread.
class NoiseGenerator
{
public:
    enum class Colour { brown, pink };

    NoiseGenerator(Colour colour, NoiseState &state)
        : m_colour(colour)
        , m_state(&state)
    { }

    Colour colour() const { return m_colour; }

    // The next white-noise value in -1 … 1, advancing the shared generator.
    static float white(NoiseState &state);
    // The next sample of the channel (0 = left, anything else = right), clamped to -1 … 1.
    float sample(int channel);

    // Fills `frames` interleaved frames of `channels` channels. The channels are filled one
    // after the other, each taking its frames from the generator in turn, exactly as if each
    // channel had a buffer of its own.
    void render(float *interleaved, int channels, qsizetype frames);
    // The same noise as 16-bit samples, for outputs that take no floats.
    void render(qint16 *interleaved, int channels, qsizetype frames);

private:
    Colour m_colour;
    NoiseState *m_state;
};
