#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The short sounds behind the cues, one per named sound ("Pop", "Glass", …; see soundNames()).
// They are Zy's own: synthesised here from enveloped tones, glides and filtered noise, as
// 16-bit mono PCM WAV at 44.1 kHz, and kept in memory for the run. No file is written or read
// for them, so a cue never waits for a disk.
namespace CueSounds {

constexpr int sampleRate = 44100;

// The complete WAV file of a named sound, made now; empty for a name that is not one.
QByteArray wav(const QString &name);

// Makes the named sounds that are not made yet on a thread of the global pool and keeps them,
// so that a cue finds its sound ready; returns at once. Unknown names are passed over.
void prepare(const QStringList &names);
// Whether the named sound is made and kept.
bool isPrepared(const QString &name);

// The named sound's WAV bytes: the kept ones, else made at once on this thread (arithmetic
// only) and kept. Empty for a name that is not one.
QByteArray sound(const QString &name);

} // namespace CueSounds
