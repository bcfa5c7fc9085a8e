/*
 * Turns a sound file's bytes into one format and one block of samples, either by walking a WAV's
 * chunks or by gathering a QAudioDecoder's buffers. decode tries fromWav first and falls back to a
 * decoder owned by the context, which appends to a shared sound until it finishes, fails or passes
 * the size limit. Those endings all go through one closure that answers and discards the decoder.
 */
#include "platform/linux/DecodedSound.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Checks no bounds: the caller makes sure that four bytes are there from `at`.
quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The most a decoded sound may hold: ten minutes of 48 kHz stereo floats.
constexpr qsizetype maxSamplesBytes = qsizetype(48000) * 2 * 4 * 600;

} // namespace

DecodedSound DecodedSound::fromWav(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    QAudioFormat format;
    QByteArray samples;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qsizetype(u32(bytes, at + 4));
        const qsizetype body = at + 8;
        if (size < 0 || size > bytes.size() - body) {
            // A data chunk cut short still plays what it holds.
            if (id != "data")
                return {};
        }
        const qsizetype length = std::min(size, bytes.size() - body);
        if (id == "fmt ") {
            // The fields read below end 16 bytes into the body; anything after them is ignored.
            if (length < 16)
                return {};
            const quint16 tag = u16(bytes, body);
            const int channels = u16(bytes, body + 2);
            const int rate = int(u32(bytes, body + 4));
            const int bits = u16(bytes, body + 14);
            QAudioFormat::SampleFormat sampleFormat = QAudioFormat::Unknown;
            if (tag == 1 && bits == 8)
                sampleFormat = QAudioFormat::UInt8;
            else if (tag == 1 && bits == 16)
                sampleFormat = QAudioFormat::Int16;
            else if (tag == 1 && bits == 32)
                sampleFormat = QAudioFormat::Int32;
            else if (tag == 3 && bits == 32)
                sampleFormat = QAudioFormat::Float;
            // Besides bounding the values, this keeps the frame size above zero for the division
            // in the data branch.
            if (sampleFormat == QAudioFormat::Unknown || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
                return {};
            format.setSampleFormat(sampleFormat);
            format.setChannelCount(channels);
            format.setSampleRate(rate);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return {};
            const qsizetype frame = format.bytesPerFrame();
            // Only whole frames are kept: with 16-bit stereo a frame is 4 bytes, so 1003 bytes
            // give 1000.
            samples = bytes.mid(body, length - length % frame);
            break;
        }
        // Chunks start at even offsets, so an odd length has a pad byte after it: a body at 20 of
        // length 5 puts the next chunk at 26.
        at = body + length + (length & 1);
    }
    if (!haveFormat || samples.isEmpty())
        return {};
    return { format, samples };
}

void DecodedSound::decode(const QByteArray &bytes, QObject *context, std::function<void(const DecodedSound &)> done)
{
    if (const DecodedSound wav = fromWav(bytes); wav.isValid()) {
        // Here the answer comes before decode returns, so a caller must be ready for it by then.
        done(wav);
        return;
    }
    auto *decoder = new QAudioDecoder(context);
    auto *source = new QBuffer(decoder);
    source->setData(bytes);
    source->open(QIODevice::ReadOnly);
    // Told once: the decoder goes with its answer.
    auto answer = std::make_shared<std::function<void(const DecodedSound &)>>(std::move(done));
    auto sound = std::make_shared<DecodedSound>();
    // The decoder is deleted later because this runs inside its own signals. Emptying `answer`
    // before the call makes a second ending tell nothing.
    const auto finish = [decoder, answer](const DecodedSound &result) {
        decoder->disconnect();
        decoder->deleteLater();
        if (const auto told = std::exchange(*answer, nullptr))
            told(result);
    };
    QObject::connect(decoder, &QAudioDecoder::bufferReady, decoder, [decoder, sound, finish] {
        const QAudioBuffer buffer = decoder->read();
        if (!buffer.isValid())
            return;
        if (!sound->format.isValid())
            sound->format = buffer.format();
        // The samples are one block under one format, so a change midway fails the whole sound, as
        // does a buffer that would pass the limit; it is checked before the append.
        if (buffer.format() != sound->format || sound->samples.size() + buffer.byteCount() > maxSamplesBytes) {
            finish({});
            return;
        }
        sound->samples.append(buffer.constData<char>(), buffer.byteCount());
    });
    QObject::connect(decoder, &QAudioDecoder::finished, decoder,
        [sound, finish] { finish(sound->isValid() ? *sound : DecodedSound {}); });
    QObject::connect(
        decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), decoder, [finish] { finish({}); });
    if (!decoder->isSupported()) {
        finish({});
        return;
    }
    decoder->setSourceDevice(source);
    decoder->start();
}
