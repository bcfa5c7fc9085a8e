#pragma once

#include <QAudioFormat>
#include <QtGlobal>

#include <functional>

// Zy's streams on the sound server (PulseAudio, or PipeWire serving its protocol), through the
// server's own client library: one connection, and one stream per sound, each playing to the
// server's default output. Lives in the sound module and is used on the sound system's thread
// alone (SoundModule); the client library's own thread feeds the streams.
//
// Nothing here waits for a stream: a stream is asked for and told later, on the sound system's
// thread, whether it began and when it ended. A server that goes away ends every stream (each is
// told it ended), and the connection is made again when the next sound is asked for, so the next
// sound after the server's return plays. Only the connection itself is waited for, on the sound
// system's thread: the client reads its configuration and cookie from the home and waits for the
// server's answer (or its refusal).
namespace PulseOutput {

// Fills `data` with up to `bytes` bytes of samples (whole frames) and answers how many it wrote;
// fewer than asked is the sound's end. Called on the client library's thread, with its lock
// held: it must not allocate, lock or touch anything but its own state.
using Fill = std::function<qsizetype(char *data, qsizetype bytes)>;
// Told once on the sound system's thread: true when the sound played to its end, false when the
// stream failed (the server refused it or went away).
using Ended = std::function<void(bool played)>;
// Told on the sound system's thread once the server plays the stream.
using Began = std::function<void()>;

// Connects when not connected; false when no server answers (tried again at the next call, at
// most once a second after a try that found none).
bool connect();

// Starts a stream of samples in `format` at `volume` (0 … 1); 0 when it cannot start (no server,
// a format the server does not take). `ended` is told unless the stream is stopped first.
quint64 start(const QAudioFormat &format, float volume, Fill fill, Ended ended, Began began = {});
// Stops the stream at once; its `ended` and `began` are not told. Nothing for a stream that ended.
void stop(quint64 stream);
// The stream's level from now on, 0 … 1.
void setVolume(quint64 stream, float volume);

} // namespace PulseOutput
