#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include <functional>

// A sound's samples in memory, ready for an audio sink to pull from: nothing is decoded, opened
// or read while it plays, and the sink never meets a decoder's thread. Lives in the sound module.
struct DecodedSound
{
    QAudioFormat format;
    QByteArray samples;

    bool isValid() const { return format.isValid() && !samples.isEmpty(); }

    // An uncompressed WAV file (16-bit, 8-bit, 32-bit or float samples) read as it is; an invalid
    // sound for anything else.
    static DecodedSound fromWav(const QByteArray &bytes);

    // Any file the media backend decodes, decoded on the calling thread's event loop into memory
    // (a WAV without a decoder); `done` is told once, on that thread, with an invalid sound for
    // bytes that do not decode. Nothing is told once `context` is gone. The decoder reads the
    // bytes, never a path.
    static void decode(const QByteArray &bytes, QObject *context, std::function<void(const DecodedSound &)> done);
};
