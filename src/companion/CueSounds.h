#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The short sounds behind the cues, one per named sound ("Pop", "Glass", …; see soundNames()).
// They are Zy's own: synthesised here from enveloped tones, glides and filtered noise, written
// as 16-bit mono PCM WAV at 44.1 kHz. The files are made on first use in
// $XDG_CACHE_HOME/Zy/sounds and made again whenever they differ from what this build makes.
namespace CueSounds {

constexpr int sampleRate = 44100;

// The complete WAV file of a named sound; empty for a name that is not one.
QByteArray wav(const QString &name);

// The folder the files are written to.
QString folder();
// The names of the files there ("Pop.wav", …), one per named sound.
QStringList fileNames();

// The path of the named sound's file, written first when it is missing or stale; empty for an
// unknown name or when the file cannot be written.
QString file(const QString &name);

} // namespace CueSounds
