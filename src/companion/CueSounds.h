#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class SaveWriter;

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

// The writer that takes the sound files off the main thread; none (the default) writes each at
// once. It is the cache's own, never the stores' (Storage::writer): a file Zy can make again
// must not wait in the queue of the user's data, hold up a script's answer or be waited for at
// the quit. Not owned here; forgotten when it goes.
void setWriter(SaveWriter *writer);

// The same for playing: `ready` gets the path once the file is there. A missing or stale file is
// handed to the writer above when there is one, so that its write and sync never hold up this
// thread, and `ready` runs later on this thread; a cue asked for again while its file is being
// written is dropped. Without a writer, as file() does.
void whenReady(const QString &name, const std::function<void(const QString &path)> &ready);

} // namespace CueSounds
