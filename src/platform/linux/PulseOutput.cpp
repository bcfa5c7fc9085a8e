/*
 * Plays sounds through a PulseAudio server, each as a stream that pulls its samples from the
 * caller's fill function. start() connects when needed and makes the stream; the client library's
 * thread then calls onWrite() for samples until fill runs short, and a drain lets the rest play
 * out. Callbacks on that thread do not tear anything down: they post work to the sound system's
 * thread, which looks the stream up by number and ends it. Library objects are touched under the
 * main loop's lock, and the caller's began and ended run without it.
 */
#include "platform/linux/PulseOutput.h"

#include <QElapsedTimer>
#include <QObject>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// One stream. The client library's thread reaches it through the callbacks, with its lock held;
// the sound system's thread owns it and takes it down under that lock.
struct Stream
{
    // Posted work carries this number instead of a pointer, as the stream may be gone by the time
    // the work runs.
    quint64 id = 0;
    pa_stream *stream = nullptr;
    QAudioFormat format;
    // Called on the client library's thread with the lock held, unlike ended and began, which run
    // on the sound system's thread.
    PulseOutput::Fill fill;
    PulseOutput::Ended ended;
    PulseOutput::Began began;
    // Atomic because setVolume() writes it without the lock while onWrite() reads it on the other
    // thread.
    std::atomic<float> volume = 1.0f;
    // The client library's thread, under the lock: the samples ran out, and the server is
    // asked to play what it holds.
    bool finished = false;
    pa_operation *drain = nullptr;
};

// What the connection's callbacks are told: its number, so that word of a connection that was
// replaced meanwhile changes nothing.
struct Link
{
    pa_threaded_mainloop *loop = nullptr;
    quint64 number = 0;
};

// The loop, context and link are made and dropped together. The two counters only go up and are
// raised before use, so numbers are not reused and 0 can mean "no stream".
struct Connection
{
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    Link *link = nullptr;
    quint64 connections = 0;
    QElapsedTimer lastFailure; // the last try that found no server
    // Where word from the client library's thread is handed to the sound system's thread.
    QObject *home = nullptr;
    // Held by pointer because the library's callbacks keep each Stream's address, which must not
    // change when the stream is moved into or out of the map.
    std::map<quint64, std::unique_ptr<Stream>> streams;
    quint64 streamsMade = 0;
};

// The sound system's thread alone; never destroyed, as the process ends without its teardown.
Connection &connection()
{
    static auto *const shared = new Connection;
    return *shared;
}

// A length the server is asked to hold ahead: a tenth of a second, so that a level changed
// while a sound plays is heard at once.
constexpr pa_usec_t heldAheadUs = 100000;
// A server that did not answer is tried again at most this often.
constexpr qint64 retryMs = 1000;

// From the client library's thread to the sound system's.
void post(std::function<void()> work)
{
    QObject *home = connection().home;
    if (home)
        QMetaObject::invokeMethod(home, std::move(work), Qt::QueuedConnection);
}

void finish(quint64 id, bool played);

// Scales whole samples in place; bytes of an incomplete last sample stay as they are. The wider
// formats go through memcpy, so the data needs no alignment.
void scale(char *data, qsizetype bytes, QAudioFormat::SampleFormat format, float volume)
{
    if (volume >= 0.9999f)
        return;
    switch (format) {
    case QAudioFormat::UInt8:
        for (qsizetype i = 0; i < bytes; ++i) {
            // Silence is 128 in this format, so the distance from it is scaled: 228 at volume 0.5
            // becomes 100 * 0.5 + 128 = 178.
            auto *sample = reinterpret_cast<quint8 *>(data) + i;
            *sample = quint8(std::clamp(int(std::lround((int(*sample) - 128) * volume)) + 128, 0, 255));
        }
        break;
    case QAudioFormat::Int16: {
        qint16 sample;
        for (qsizetype at = 0; at + 1 < bytes; at += 2) {
            std::memcpy(&sample, data + at, 2);
            sample = qint16(std::lround(sample * volume));
            std::memcpy(data + at, &sample, 2);
        }
        break;
    }
    case QAudioFormat::Int32: {
        qint32 sample;
        for (qsizetype at = 0; at + 3 < bytes; at += 4) {
            std::memcpy(&sample, data + at, 4);
            // A float holds too few digits for a 32-bit sample, so the product is computed in
            // double.
            sample = qint32(std::llround(double(sample) * volume));
            std::memcpy(data + at, &sample, 4);
        }
        break;
    }
    case QAudioFormat::Float: {
        float sample;
        for (qsizetype at = 0; at + 3 < bytes; at += 4) {
            std::memcpy(&sample, data + at, 4);
            sample *= volume;
            std::memcpy(data + at, &sample, 4);
        }
        break;
    }
    default:
        break;
    }
}

void onDrained(pa_stream *, int success, void *userdata)
{
    const quint64 id = static_cast<Stream *>(userdata)->id;
    post([id, success] { finish(id, success != 0); });
}

void onWrite(pa_stream *stream, size_t length, void *userdata)
{
    auto *state = static_cast<Stream *>(userdata);
    const size_t frame = size_t(std::max(1, state->format.bytesPerFrame()));
    // The server may ask again after the end, and finished then keeps fill from being called. The
    // loop is needed because one buffer may be smaller than the length asked for.
    while (!state->finished && length >= frame) {
        void *data = nullptr;
        size_t room = length;
        if (pa_stream_begin_write(stream, &data, &room) < 0 || !data)
            return;
        // The library may hand out more room than asked for. It is cut to the request and to whole
        // frames: with 4-byte frames, 1002 bytes become 1000.
        room = std::min(room, length);
        room -= room % frame;
        if (room == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        // The count fill returns is held within the buffer, so a negative or too large one cannot
        // lead to a write outside it.
        qsizetype filled
            = std::clamp<qsizetype>(state->fill(static_cast<char *>(data), qsizetype(room)), 0, qsizetype(room));
        filled -= filled % qsizetype(frame);
        scale(static_cast<char *>(data), filled, state->format.sampleFormat(), state->volume.load());
        if (filled > 0)
            pa_stream_write(stream, data, size_t(filled), nullptr, 0, PA_SEEK_RELATIVE);
        else
            pa_stream_cancel_write(stream);
        length -= room;
        if (size_t(filled) < room) {
            // The end: what the server holds plays out, then the stream is told it ended.
            state->finished = true;
            // The operation is kept so that release() can cancel it before the Stream that
            // onDrained() reads is destroyed.
            state->drain = pa_stream_drain(stream, onDrained, state);
            // Without an operation onDrained() would never come, so the end is posted here, as a
            // failure.
            if (!state->drain)
                post([id = state->id] { finish(id, false); });
        }
    }
}

void onStreamState(pa_stream *stream, void *userdata)
{
    const quint64 id = static_cast<Stream *>(userdata)->id;
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        post([id] {
            Connection &c = connection();
            const auto found = c.streams.find(id);
            if (found == c.streams.end())
                return;
            // Taken out before the call, so it runs at most once.
            if (const PulseOutput::Began began = std::exchange(found->second->began, nullptr))
                began();
        });
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // A stream that has already ended is no longer in the map, so a second word of its end
        // does nothing.
        post([id] { finish(id, false); });
        break;
    default:
        break;
    }
}

// Under the lock: the stream leaves the server and its callbacks are never called again.
void release(Stream &state)
{
    if (state.drain) {
        pa_operation_cancel(state.drain);
        pa_operation_unref(state.drain);
        state.drain = nullptr;
    }
    if (state.stream) {
        // The callbacks go before the disconnect, which itself changes the stream's state and
        // would otherwise report an end.
        pa_stream_set_write_callback(state.stream, nullptr, nullptr);
        pa_stream_set_state_callback(state.stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(state.stream)))
            pa_stream_disconnect(state.stream);
        pa_stream_unref(state.stream);
        state.stream = nullptr;
    }
}

// The connection goes (the server went away, or it never answered): every stream ends, told
// that it failed, and the client library's thread ends.
void dropConnection()
{
    Connection &c = connection();
    // The ended functions are collected and called last, without the lock: one of them may call
    // start(), which must find the old connection fully cleared.
    std::vector<PulseOutput::Ended> endings;
    if (c.loop)
        pa_threaded_mainloop_lock(c.loop);
    for (auto &[id, state] : c.streams) {
        release(*state);
        if (state->ended)
            endings.push_back(std::move(state->ended));
    }
    c.streams.clear();
    if (c.context) {
        pa_context_set_state_callback(c.context, nullptr, nullptr);
        if (PA_CONTEXT_IS_GOOD(pa_context_get_state(c.context)))
            pa_context_disconnect(c.context);
        pa_context_unref(c.context);
        c.context = nullptr;
    }
    if (c.loop) {
        // The lock must be given up before the stop, which waits for the library's thread, and
        // that thread needs the lock to finish.
        pa_threaded_mainloop_unlock(c.loop);
        pa_threaded_mainloop_stop(c.loop);
        pa_threaded_mainloop_free(c.loop);
        c.loop = nullptr;
    }
    // Freed only now that the thread which reads it through onContextState() is gone.
    delete std::exchange(c.link, nullptr);
    for (const PulseOutput::Ended &ended : endings)
        ended(false);
}

void onContextState(pa_context *context, void *userdata)
{
    const auto *link = static_cast<Link *>(userdata);
    // Wakes connect(), which waits for the context's state to change.
    pa_threaded_mainloop_signal(link->loop, 0);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        post([number = link->number] {
            Connection &c = connection();
            // If connection 3 failed but connection 4 has replaced it before this runs, the
            // numbers differ and the new one is left alone.
            if (c.link && c.link->number == number)
                dropConnection();
        });
    }
}

void finish(quint64 id, bool played)
{
    Connection &c = connection();
    const auto found = c.streams.find(id);
    if (found == c.streams.end())
        return;
    // The stream leaves the map before ended is called, so that function may start or stop sounds
    // without meeting this one again.
    std::unique_ptr<Stream> state = std::move(found->second);
    c.streams.erase(found);
    pa_threaded_mainloop_lock(c.loop);
    release(*state);
    pa_threaded_mainloop_unlock(c.loop);
    if (state->ended)
        state->ended(played);
}

bool sampleSpec(const QAudioFormat &format, pa_sample_spec *spec)
{
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        spec->format = PA_SAMPLE_U8;
        break;
    case QAudioFormat::Int16:
        spec->format = PA_SAMPLE_S16NE;
        break;
    case QAudioFormat::Int32:
        spec->format = PA_SAMPLE_S32NE;
        break;
    case QAudioFormat::Float:
        spec->format = PA_SAMPLE_FLOAT32NE;
        break;
    default:
        return false;
    }
    spec->rate = uint32_t(std::max(0, format.sampleRate()));
    // Clamped before narrowing: 258 channels would wrap to 2 and pass as stereo, whereas 255 is
    // refused by the check below, as are 0 channels or a rate of 0.
    spec->channels = uint8_t(std::clamp(format.channelCount(), 0, 255));
    return pa_sample_spec_valid(spec) != 0;
}

} // namespace

namespace PulseOutput {

// Blocks until the server accepts or refuses. A context that is there but no longer ready is
// dropped first, which ends its streams as failed.
bool connect()
{
    Connection &c = connection();
    // Belongs to the thread that first calls this, so posted work runs in that thread's event
    // loop.
    if (!c.home)
        c.home = new QObject;
    if (c.context) {
        pa_threaded_mainloop_lock(c.loop);
        const bool ready = pa_context_get_state(c.context) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(c.loop);
        if (ready)
            return true;
        dropConnection();
    }
    // Within a second of a failure the answer is false at once, so a row of sounds does not wait
    // for a missing server each time.
    if (c.lastFailure.isValid() && !c.lastFailure.hasExpired(retryMs))
        return false;

    c.loop = pa_threaded_mainloop_new();
    if (!c.loop) {
        c.lastFailure.start();
        return false;
    }
    c.link = new Link { c.loop, ++c.connections };
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "ZU!");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "zy");
    c.context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(c.loop), "ZU!", properties);
    pa_proplist_free(properties);
    if (!c.context || pa_threaded_mainloop_start(c.loop) < 0) {
        dropConnection();
        c.lastFailure.start();
        return false;
    }
    pa_threaded_mainloop_lock(c.loop);
    // Set under the lock and before connecting, so no change of state is missed.
    pa_context_set_state_callback(c.context, onContextState, c.link);
    bool ready = pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    // The wait gives up the lock while it sleeps and takes it again on waking. The state is read
    // anew each round, since a wake-up may come at a step between connecting and ready.
    while (ready) {
        const pa_context_state_t state = pa_context_get_state(c.context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            ready = false;
        else
            pa_threaded_mainloop_wait(c.loop);
    }
    pa_threaded_mainloop_unlock(c.loop);
    if (ready) {
        c.lastFailure.invalidate();
    } else {
        dropConnection();
        c.lastFailure.start();
    }
    return ready;
}

// Returns the stream's number, or 0 when there is no fill, the format is not supported or no
// server answers. With 0, ended is not called.
quint64 start(const QAudioFormat &format, float volume, Fill fill, Ended ended, Began began)
{
    pa_sample_spec spec;
    if (!fill || !sampleSpec(format, &spec) || !connect())
        return 0;
    Connection &c = connection();
    auto state = std::make_unique<Stream>();
    state->id = ++c.streamsMade;
    state->format = format;
    state->fill = std::move(fill);
    state->ended = std::move(ended);
    state->began = std::move(began);
    state->volume = std::clamp(volume, 0.0f, 1.0f);

    pa_threaded_mainloop_lock(c.loop);
    state->stream = pa_stream_new(c.context, "ZU!", &spec, nullptr);
    bool started = state->stream != nullptr;
    if (started) {
        // The lock is held from here until the stream is connected, so the callbacks cannot run on
        // a half-made stream.
        pa_stream_set_state_callback(state->stream, onStreamState, state.get());
        pa_stream_set_write_callback(state->stream, onWrite, state.get());
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        // For 48000 Hz, two channels and 16 bits this is 192000 bytes a second, so 19200 bytes.
        // The fields set to -1 are left to the server.
        attributes.tlength = uint32_t(pa_usec_to_bytes(heldAheadUs, &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        started = pa_stream_connect_playback(
                      state->stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
            >= 0;
    }
    if (!started)
        release(*state);
    pa_threaded_mainloop_unlock(c.loop);
    if (!started)
        return 0;
    const quint64 id = state->id;
    // Adding it after the unlock is early enough: posted work about this stream waits for this
    // thread's event loop, so it finds the stream in the map.
    c.streams.emplace(id, std::move(state));
    return id;
}

// Cuts the sound off without draining and without calling ended. An unknown number, or one already
// ended, is ignored.
void stop(quint64 stream)
{
    Connection &c = connection();
    const auto found = c.streams.find(stream);
    if (found == c.streams.end())
        return;
    const std::unique_ptr<Stream> state = std::move(found->second);
    c.streams.erase(found);
    pa_threaded_mainloop_lock(c.loop);
    release(*state);
    pa_threaded_mainloop_unlock(c.loop);
}

// Applies to samples written from now on; those the server already holds, about a tenth of a
// second, keep their old level.
void setVolume(quint64 stream, float volume)
{
    Connection &c = connection();
    const auto found = c.streams.find(stream);
    if (found != c.streams.end())
        found->second->volume = std::clamp(volume, 0.0f, 1.0f);
}

} // namespace PulseOutput
