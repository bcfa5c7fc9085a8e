#include "companion/CueSounds.h"

#include "companion/SoundCue.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double rate = CueSounds::sampleRate;
constexpr double twoPi = 2 * std::numbers::pi;

// One overtone of a note: its frequency as a multiple of the note's, its level, and, when not
// 0, its own decay time constant (bright overtones die first, as in struck things).
struct Partial
{
    double ratio = 1;
    double gain = 1;
    double decay = 0;
};

// One tone: a frequency that glides exponentially from `from` to `to` over its length, a linear
// attack, an exponential decay (time constant in seconds; 0 holds the level) and a linear
// release that ends it at exactly zero. A tremolo dips the level `tremoloDepth` at
// `tremoloHz`.
struct Note
{
    double start = 0;
    double length = 0.1;
    double from = 440;
    double to = 440;
    double attack = 0.002;
    double decay = 0;
    double release = 0.01;
    std::vector<Partial> partials { { 1, 1, 0 } };
    double tremoloHz = 0;
    double tremoloDepth = 0;
    double gain = 1;
};

// A burst of noise through a low-pass filter whose corner glides from `fromHz` to `toHz`, with
// a linear rise and fall.
struct Noise
{
    double start = 0;
    double length = 0.1;
    double fromHz = 1000;
    double toHz = 1000;
    double attack = 0.01;
    double release = 0.05;
    double gain = 1;
};

using Samples = std::vector<double>;

double envelope(double t, double length, double attack, double decay, double release)
{
    double level = attack > 0 && t < attack ? t / attack : 1.0;
    if (decay > 0 && t > attack)
        level *= std::exp(-(t - attack) / decay);
    const double left = length - t;
    if (release > 0 && left < release)
        level *= std::max(0.0, left / release);
    return level;
}

void grow(Samples &out, double end)
{
    const auto needed = size_t(std::ceil(end * rate)) + 1;
    if (out.size() < needed)
        out.resize(needed, 0.0);
}

void add(Samples &out, const Note &note)
{
    grow(out, note.start + note.length);
    const auto first = size_t(note.start * rate);
    const auto count = size_t(note.length * rate);
    std::vector<double> phases(note.partials.size(), 0.0);
    const double glide = note.to / note.from;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double frequency = note.from * std::pow(glide, t / note.length);
        double value = 0;
        for (size_t p = 0; p < note.partials.size(); ++p) {
            const Partial &partial = note.partials[p];
            phases[p] += twoPi * frequency * partial.ratio / rate;
            const double fade = partial.decay > 0 ? std::exp(-t / partial.decay) : 1.0;
            value += partial.gain * fade * std::sin(phases[p]);
        }
        if (note.tremoloHz > 0)
            value *= 1.0 - note.tremoloDepth * (0.5 - 0.5 * std::cos(twoPi * note.tremoloHz * t));
        out[first + i] += note.gain * envelope(t, note.length, note.attack, note.decay, note.release) * value;
    }
}

void add(Samples &out, const Noise &noise)
{
    grow(out, noise.start + noise.length);
    const auto first = size_t(noise.start * rate);
    const auto count = size_t(noise.length * rate);
    // A fixed seed: the same sound, byte for byte, every time it is made.
    quint32 state = 0x2545F491u;
    double low = 0;
    double slow = 0;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double white = double(state) / 2147483648.0 - 1.0;
        const double t = double(i) / rate;
        const double corner = noise.fromHz * std::pow(noise.toHz / noise.fromHz, t / noise.length);
        low += (1.0 - std::exp(-twoPi * corner / rate)) * (white - low);
        // Taking out what lies below ~150 Hz keeps the rush from rumbling.
        slow += (1.0 - std::exp(-twoPi * 150.0 / rate)) * (low - slow);
        out[first + i] += noise.gain * envelope(t, noise.length, noise.attack, 0, noise.release) * (low - slow);
    }
}

std::vector<Partial> harmonics(std::initializer_list<double> gains)
{
    std::vector<Partial> partials;
    double ratio = 1;
    for (const double gain : gains)
        partials.push_back({ ratio++, gain, 0 });
    return partials;
}

Samples synthesise(const QString &name)
{
    Samples out;
    if (name == QLatin1String("Pop")) {
        // A quick drop in pitch, like a cork.
        add(out, Note { 0, 0.09, 1100, 320, 0.001, 0.022, 0.01, { { 1, 1 }, { 2, 0.15 } } });
    } else if (name == QLatin1String("Glass")) {
        // A struck glass: a high tone with inharmonic overtones that fade first.
        add(out,
            Note { 0, 1.2, 1760, 1760, 0.002, 0.4, 0.05,
                { { 1, 1 }, { 2.32, 0.45, 0.18 }, { 4.25, 0.25, 0.09 }, { 6.8, 0.1, 0.05 } } });
    } else if (name == QLatin1String("Purr")) {
        // A low, buzzy hum that flutters.
        add(out, Note { 0, 0.55, 120, 105, 0.04, 0, 0.15, harmonics({ 1, 0.5, 0.33, 0.25, 0.2, 0.16 }), 26, 0.8 });
    } else if (name == QLatin1String("Funk")) {
        // Two hollow notes going down: a sulky "wah-wah".
        const std::vector<Partial> hollow { { 1, 1 }, { 3, 0.33 }, { 5, 0.2 }, { 7, 0.14 } };
        add(out, Note { 0, 0.2, 311, 300, 0.01, 0.25, 0.03, hollow });
        add(out, Note { 0.19, 0.32, 262, 233, 0.01, 0.3, 0.08, hollow });
    } else if (name == QLatin1String("Frog")) {
        // Two rising croaks, rough from a fast tremolo.
        const std::vector<Partial> croak = harmonics({ 0.6, 0.8, 1, 0.9, 0.5, 0.3, 0.2, 0.1 });
        add(out, Note { 0, 0.16, 150, 210, 0.008, 0, 0.04, croak, 45, 0.9 });
        add(out, Note { 0.22, 0.18, 170, 240, 0.008, 0, 0.05, croak, 45, 0.9 });
    } else if (name == QLatin1String("Morse")) {
        // Short, short, long.
        const std::vector<Partial> beep { { 1, 1 }, { 3, 0.08 } };
        add(out, Note { 0, 0.06, 920, 920, 0.004, 0, 0.008, beep });
        add(out, Note { 0.11, 0.06, 920, 920, 0.004, 0, 0.008, beep });
        add(out, Note { 0.22, 0.18, 920, 920, 0.004, 0, 0.008, beep });
    } else if (name == QLatin1String("Sosumi")) {
        // Two wooden mallet notes, a fourth apart.
        const std::vector<Partial> mallet { { 1, 1 }, { 3.93, 0.35, 0.03 }, { 9.2, 0.1, 0.01 } };
        add(out, Note { 0, 0.25, 784, 784, 0.002, 0.12, 0.02, mallet });
        add(out, Note { 0.12, 0.55, 1047, 1047, 0.002, 0.18, 0.05, mallet });
    } else if (name == QLatin1String("Bottle")) {
        // A breath across a bottle's neck: a puff of air, then a round low tone.
        add(out, Noise { 0, 0.04, 3000, 2000, 0.003, 0.03, 0.6 });
        add(out, Note { 0, 0.45, 405, 425, 0.012, 0.13, 0.05, { { 1, 1 }, { 2, 0.12 }, { 3, 0.05 } } });
    } else if (name == QLatin1String("Basso")) {
        // A deep, heavy thud.
        add(out, Note { 0, 0.75, 90, 78, 0.006, 0.22, 0.08, harmonics({ 1, 0.8, 0.6, 0.45, 0.3, 0.2, 0.1 }) });
    } else if (name == QLatin1String("Blow")) {
        // A soft gust that swells and falls away.
        add(out, Noise { 0, 0.75, 400, 1800, 0.22, 0.45, 1 });
        add(out, Note { 0, 0.75, 330, 350, 0.25, 0, 0.45, { { 1, 1 } }, 0, 0, 0.05 });
    } else if (name == QLatin1String("Hero")) {
        // A bright rising arpeggio that lands on the octave.
        const std::vector<Partial> brass { { 1, 1 }, { 2, 0.35 }, { 3, 0.18 }, { 4, 0.08 } };
        add(out, Note { 0, 0.16, 523.25, 523.25, 0.006, 0.2, 0.03, brass });
        add(out, Note { 0.085, 0.16, 659.25, 659.25, 0.006, 0.2, 0.03, brass });
        add(out, Note { 0.17, 0.16, 783.99, 783.99, 0.006, 0.2, 0.03, brass });
        add(out, Note { 0.255, 0.6, 1046.5, 1046.5, 0.006, 0.35, 0.12, brass });
    } else if (name == QLatin1String("Tink")) {
        // A tiny high ping.
        add(out, Note { 0, 0.16, 3136, 3136, 0.001, 0.035, 0.02, { { 1, 1 }, { 2.76, 0.3, 0.015 } } });
    }
    return out;
}

QByteArray encodeWav(const Samples &samples)
{
    double peak = 0;
    double energy = 0;
    for (const double sample : samples) {
        peak = std::max(peak, std::abs(sample));
        energy += sample * sample;
    }
    const double rms = samples.empty() ? 0.0 : std::sqrt(energy / double(samples.size()));
    // Peaks stay about 2 dB below full scale, and steady sounds (beeps, hums) are brought down
    // to the loudness of the short struck ones, so no cue is much louder than another.
    const double scale = peak > 0 ? std::min(0.8 / peak, 0.22 / rms) : 0.0;

    const auto dataBytes = quint32(samples.size() * 2);
    QByteArray bytes;
    bytes.reserve(int(44 + dataBytes));
    const auto u32 = [&bytes](quint32 value) {
        const quint32 le = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char *>(&le), 4);
    };
    const auto u16 = [&bytes](quint16 value) {
        const quint16 le = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char *>(&le), 2);
    };
    bytes.append("RIFF", 4);
    u32(36 + dataBytes);
    bytes.append("WAVE", 4);
    bytes.append("fmt ", 4);
    u32(16); // chunk size
    u16(1); // PCM
    u16(1); // mono
    u32(quint32(CueSounds::sampleRate));
    u32(quint32(CueSounds::sampleRate * 2)); // bytes per second
    u16(2); // bytes per frame
    u16(16); // bits per sample
    bytes.append("data", 4);
    u32(dataBytes);
    for (const double sample : samples)
        u16(quint16(qint16(std::lround(std::clamp(sample * scale, -1.0, 1.0) * 32767.0))));
    return bytes;
}

} // namespace

namespace CueSounds {

QByteArray wav(const QString &name)
{
    if (!soundNames().contains(name))
        return {};
    return encodeWav(synthesise(name));
}

namespace {

// Never destroyed: a sound being made on the pool's thread may finish while the process ends.
QMutex &bankMutex()
{
    static auto *mutex = new QMutex;
    return *mutex;
}

// Name → the sound's bytes, made once per run.
QHash<QString, QByteArray> &bank()
{
    static auto *sounds = new QHash<QString, QByteArray>;
    return *sounds;
}

// Names handed to the pool and not made yet.
QSet<QString> &making()
{
    static auto *names = new QSet<QString>;
    return *names;
}

} // namespace

void prepare(const QStringList &names)
{
    QStringList toMake;
    {
        const QMutexLocker lock(&bankMutex());
        for (const QString &name : names) {
            if (!soundNames().contains(name) || bank().contains(name) || making().contains(name))
                continue;
            making().insert(name);
            toMake.append(name);
        }
    }
    if (toMake.isEmpty())
        return;
    // The global pool is waited for when the application object goes, so nothing is left
    // making sounds past it; the work is only arithmetic, a few milliseconds a sound.
    QThreadPool::globalInstance()->start([toMake] {
        for (const QString &name : toMake) {
            const QByteArray bytes = wav(name);
            const QMutexLocker lock(&bankMutex());
            making().remove(name);
            bank().insert(name, bytes);
        }
    });
}

bool isPrepared(const QString &name)
{
    const QMutexLocker lock(&bankMutex());
    return bank().contains(name);
}

QByteArray sound(const QString &name)
{
    {
        const QMutexLocker lock(&bankMutex());
        if (const auto found = bank().constFind(name); found != bank().constEnd())
            return *found;
    }
    if (!soundNames().contains(name))
        return {};
    // Not prepared yet (or still being made): made here, which costs a few milliseconds of
    // arithmetic and never touches a disk; the first one kept wins, and they are the same.
    const QByteArray bytes = wav(name);
    const QMutexLocker lock(&bankMutex());
    return *bank().insert(name, bank().value(name, bytes));
}

} // namespace CueSounds
