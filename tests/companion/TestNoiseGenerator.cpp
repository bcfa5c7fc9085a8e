/*
 * Checks the noise generator against a second implementation that follows the same formulas, and
 * against a few literal values that neither implementation supplies. The caller owns the
 * NoiseState, which holds the random seed and the filter memory; the generator advances it, and
 * that is how consecutive renders join up. Samples are interleaved in the buffer, but the random
 * values are drawn for the whole left channel before the right, so the order of the loops is part
 * of the expected result.
 */
#include "companion/NoiseGenerator.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace {

// The generator written out once more, step by step, to check the real one against.
struct Reference
{
    // Must equal the seed of a fresh NoiseState and must not be 0, since xorshift maps 0 to itself
    // and would stay there.
    quint32 seed = 0x9E3779B9u;
    float brown[2] = { 0, 0 };
    float pink[2][3] = { { 0, 0, 0 }, { 0, 0, 0 } };

    float white()
    {
        // Works in 64 bits and masks after each left shift, which gives the same result as letting
        // the high bits drop off in 32-bit arithmetic. The right shift needs no mask.
        quint64 x = seed;
        x = (x ^ (x << 13)) & 0xFFFFFFFFu;
        x = x ^ (x >> 17);
        x = (x ^ (x << 5)) & 0xFFFFFFFFu;
        seed = quint32(x);
        return float(seed) / 4294967296.0f * 2.0f - 1.0f;
    }
    float nextBrown(int c)
    {
        const float w = white();
        // A leaky sum: each step adds a little white noise and shrinks the total. The first white
        // value, -0.366813, gives -0.0071924, and times 3.5 that is the -0.0251734 expected below.
        // Just the returned value is clamped, not the memory.
        brown[c] = (brown[c] + 0.02f * w) / 1.02f;
        return std::fmax(-1.0f, std::fmin(1.0f, brown[c] * 3.5f));
    }
    float nextPink(int c)
    {
        const float w = white();
        // Three filters with different decay share one white value, so each sample costs a single
        // draw. From zero memory the first sample is w × (0.0990460 + 0.2965164 + 1.0526913 +
        // 0.1848) × 0.11, or -0.0658928 for the first w.
        pink[c][0] = 0.99765f * pink[c][0] + 0.0990460f * w;
        pink[c][1] = 0.96300f * pink[c][1] + 0.2965164f * w;
        pink[c][2] = 0.57000f * pink[c][2] + 1.0526913f * w;
        return std::fmax(-1.0f, std::fmin(1.0f, (pink[c][0] + pink[c][1] + pink[c][2] + 0.1848f * w) * 0.11f));
    }
    // Left takes its frames first, then right, as two separate channel buffers would.
    std::vector<float> render(NoiseGenerator::Colour colour, int frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        // With 16 frames, the left channel uses draws 1 to 16 and the right one 17 to 32. Swapping
        // the loops would give each channel different values.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                out[size_t(i) * 2 + c] = colour == NoiseGenerator::Colour::brown ? nextBrown(c) : nextPink(c);
        return out;
    }
};

std::vector<float> renderNoise(NoiseGenerator::Colour colour, NoiseState &state, int frames)
{
    // The buffer is filled with 99, far outside the range of the noise, so a sample that render
    // leaves unwritten stands out.
    std::vector<float> out(size_t(frames) * 2, 99.0f);
    NoiseGenerator(colour, state).render(out.data(), 2, frames);
    return out;
}

} // namespace

class TestNoiseGenerator : public QObject
{
    Q_OBJECT

private slots:
    void whiteNoiseFollowsTheSeed()
    {
        NoiseState state;
        QCOMPARE(state.seed, 0x9E3779B9u);
        // The first three xorshift states from 0x9E3779B9.
        const quint32 expected[] = { 0x510C4619u, 0xE02E553Eu, 0x7BB98F3Au };
        for (quint32 seed : expected) {
            const float w = NoiseGenerator::white(state);
            QCOMPARE(state.seed, seed);
            // The seed advances before the value is taken from it, so the first result belongs to
            // the first expected state and not to the starting seed.
            QCOMPARE(w, float(seed) * (1.0f / 4294967296.0f) * 2.0f - 1.0f);
            // Both ends are included because converting to float rounds: seeds just below 2^32
            // become 2^32 and give exactly 1.
            QVERIFY(w >= -1.0f && w <= 1.0f);
        }
    }

    void firstSamplesMatchTheFormulas_data()
    {
        QTest::addColumn<int>("colour");
        QTest::addColumn<float>("left0");
        QTest::addColumn<float>("left1");
        // Worked out once by hand in single precision from the first two white values,
        // -0.366813 and 0.751414.
        QTest::newRow("brown") << int(NoiseGenerator::Colour::brown) << -0.0251734f << 0.0268878f;
        QTest::newRow("pink") << int(NoiseGenerator::Colour::pink) << -0.0658928f << 0.0952612f;
    }
    void firstSamplesMatchTheFormulas()
    {
        QFETCH(int, colour);
        QFETCH(float, left0);
        QFETCH(float, left1);
        const auto kind = NoiseGenerator::Colour(colour);

        NoiseState state;
        const std::vector<float> samples = renderNoise(kind, state, 16);
        QVERIFY(std::fabs(samples[0] - left0) < 1e-6f);
        // Index 2 is the left channel's second frame, since index 1 belongs to the right channel.
        QVERIFY(std::fabs(samples[2] - left1) < 1e-6f);

        Reference reference;
        const std::vector<float> expected = reference.render(kind, 16);
        QCOMPARE(samples, expected);
        // Both channels drew from the one generator: 16 frames × 2 channels.
        QCOMPARE(state.seed, reference.seed);
    }

    void freshStatesGiveTheSameNoise_data()
    {
        QTest::addColumn<int>("colour");
        QTest::newRow("brown") << int(NoiseGenerator::Colour::brown);
        QTest::newRow("pink") << int(NoiseGenerator::Colour::pink);
    }
    void freshStatesGiveTheSameNoise()
    {
        QFETCH(int, colour);
        const auto kind = NoiseGenerator::Colour(colour);
        NoiseState first;
        NoiseState second;
        const std::vector<float> a = renderNoise(kind, first, 4096);
        const std::vector<float> b = renderNoise(kind, second, 4096);
        QCOMPARE(a, b);

        // Real noise: the channels differ, nothing leaves -1 … 1, and it is not silent.
        int sameOnBothSides = 0;
        float loudest = 0;
        for (size_t i = 0; i < a.size(); i += 2) {
            sameOnBothSides += a[i] == a[i + 1];
            loudest = std::max(loudest, std::max(std::fabs(a[i]), std::fabs(a[i + 1])));
        }
        // A few equal pairs among the 4096 frames are tolerated, as two channels may meet by
        // chance.
        QVERIFY(sameOnBothSides < 10);
        // This also catches samples left at the filler value of 99, which the comparison of the
        // two renders above would not notice.
        QVERIFY(loudest <= 1.0f);
        QVERIFY(loudest > 0.05f);
    }

    void stateCarriesAcrossCalls()
    {
        NoiseState state;
        const std::vector<float> first = renderNoise(NoiseGenerator::Colour::pink, state, 64);
        const NoiseState saved = state;
        const std::vector<float> second = renderNoise(NoiseGenerator::Colour::pink, state, 64);
        QVERIFY(first != second);

        // Going on from a copy of the state gives the same continuation, filters included.
        NoiseState copy = saved;
        QCOMPARE(renderNoise(NoiseGenerator::Colour::pink, copy, 64), second);
        // The same draws from a fresh state do not: the filters remember what came before.
        NoiseState fresh;
        // Takes over the seed but leaves the filter memory at zero, so any difference in the
        // output comes from the filters alone.
        fresh.seed = saved.seed;
        QVERIFY(renderNoise(NoiseGenerator::Colour::pink, fresh, 64) != second);

        // Switching colour keeps the generator going rather than starting over.
        Reference reference;
        reference.render(NoiseGenerator::Colour::pink, 64);
        reference.render(NoiseGenerator::Colour::pink, 64);
        // The state has made 2 × 64 × 2 = 256 draws by now. The match also shows that rendering
        // pink leaves the brown memory untouched, because the reference keeps the two apart.
        QCOMPARE(renderNoise(NoiseGenerator::Colour::brown, state, 32), reference.render(NoiseGenerator::Colour::brown, 32));
    }

    void integerSamplesFollowTheFloats()
    {
        NoiseState floats;
        NoiseState ints;
        const std::vector<float> expected = renderNoise(NoiseGenerator::Colour::brown, floats, 256);
        std::vector<qint16> samples(512);
        NoiseGenerator(NoiseGenerator::Colour::brown, ints).render(samples.data(), 2, 256);
        // Scaling by 32767 keeps both extremes in range, and rounding goes to the nearest step:
        // the first sample, -0.0251734, becomes -824.86 and then -825.
        for (size_t i = 0; i < samples.size(); ++i)
            QCOMPARE(samples[i], qint16(std::lround(expected[i] * 32767.0f)));
        QCOMPARE(ints.seed, floats.seed);
    }

    void nothingToRenderDrawsNothing()
    {
        NoiseState state;
        float sample = 5.0f;
        // One float is enough of a buffer for two channels here because no frame is written. The
        // unchanged seed shows that no random value was drawn either.
        NoiseGenerator(NoiseGenerator::Colour::brown, state).render(&sample, 2, 0);
        QCOMPARE(sample, 5.0f);
        QCOMPARE(state.seed, 0x9E3779B9u);
    }
};

QTEST_GUILESS_MAIN(TestNoiseGenerator)
#include "TestNoiseGenerator.moc"
