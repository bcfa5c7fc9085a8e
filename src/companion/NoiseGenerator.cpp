#include "companion/NoiseGenerator.h"

#include <algorithm>
#include <cmath>

float NoiseGenerator::white(NoiseState &state)
{
    // 32-bit xorshift: cheap, and the same sequence on every machine for the same seed.
    quint32 x = state.seed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state.seed = x;
    return float(x) * (1.0f / 4294967296.0f) * 2.0f - 1.0f;
}

float NoiseGenerator::sample(int channel)
{
    const int c = channel == 0 ? 0 : 1;
    const float w = white(*m_state);
    float value = 0.0f;
    if (m_colour == Colour::brown) {
        // A leaky integrator of white noise; the gain brings it up to a usable level.
        float &b = m_state->brown[c];
        b = (b + 0.02f * w) / 1.02f;
        value = b * 3.5f;
    } else {
        // Three one-pole stages summed: a cheap filter close to -3 dB per octave.
        auto &p = m_state->pink[c];
        p[0] = 0.99765f * p[0] + 0.0990460f * w;
        p[1] = 0.96300f * p[1] + 0.2965164f * w;
        p[2] = 0.57000f * p[2] + 1.0526913f * w;
        value = (p[0] + p[1] + p[2] + 0.1848f * w) * 0.11f;
    }
    return std::clamp(value, -1.0f, 1.0f);
}

void NoiseGenerator::render(float *interleaved, int channels, qsizetype frames)
{
    if (!interleaved || channels <= 0 || frames <= 0)
        return;
    for (int k = 0; k < channels; ++k) {
        for (qsizetype i = 0; i < frames; ++i)
            interleaved[i * channels + k] = sample(k);
    }
}

void NoiseGenerator::render(qint16 *interleaved, int channels, qsizetype frames)
{
    if (!interleaved || channels <= 0 || frames <= 0)
        return;
    for (int k = 0; k < channels; ++k) {
        for (qsizetype i = 0; i < frames; ++i)
            interleaved[i * channels + k] = qint16(std::lround(sample(k) * 32767.0f));
    }
}
