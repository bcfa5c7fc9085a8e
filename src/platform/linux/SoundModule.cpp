#include "platform/linux/SoundModule.h"

#include "platform/linux/BuildTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(soundLog, "zy.sound")

using CreateOut = AudioOut *(*)();
using CreateStream = AudioStream *(*)();
using Connect = bool (*)();

const char *const moduleFile = "libzy_audio.so";

// Loaded once, on the sound system's thread, and kept for the life of the process: the objects
// it made live in it.
std::atomic<QLibrary *> loaded = nullptr;
std::atomic<bool> triedLoading = false;
std::atomic<bool> isConnected = false;

QLibrary *load(const QStringList &candidates)
{
    if (triedLoading.exchange(true))
        return loaded.load();
    for (const QString &path : candidates) {
        // Only files that are there: QLibrary would otherwise try variations of each name.
        if (!QFileInfo(path).isFile())
            continue;
        auto *candidate = new QLibrary(path);
        if (candidate->load()) {
            loaded = candidate;
            return candidate;
        }
        delete candidate;
    }
    qCWarning(soundLog, "no sound module found; Zy stays silent");
    return nullptr;
}

// As many cues as play at once wait for the sound system's connection; more are dropped.
constexpr qsizetype maxWaitingCues = 8;

template <typename Function> Function entry(const char *name)
{
    QLibrary *library = loaded.load();
    return library ? reinterpret_cast<Function>(library->resolve(name)) : nullptr;
}

// The sound system's thread, with the connection under way (if any). Never destroyed: the
// connection's objects live on it.
struct SoundThread
{
    std::mutex mutex;
    QThread *thread = nullptr;
    QObject *home = nullptr;
    std::shared_ptr<QPromise<bool>> connecting;
};

SoundThread &soundThread()
{
    static auto *const shared = new SoundThread;
    return *shared;
}

// How long the end of the application waits for the sound system's thread to end. Only a
// connection held up by a home that does not answer takes longer; then the program ends
// without it, as that thread waits in the sound server's client, not in Qt.
constexpr int stopBoundMs = 1000;

// Run as the application object goes away, while every library is still there (Zy itself ends
// without that teardown; programs that do not, such as the tests, come here): the sound system's
// thread ends its event loop, so nothing of the sound system runs on it while the process ends
// and its libraries are torn down.
void stopSoundThread()
{
    QThread *thread = nullptr;
    {
        const std::lock_guard lock(soundThread().mutex);
        thread = soundThread().thread;
    }
    if (!thread)
        return;
    thread->quit();
    if (!thread->wait(QDeadlineTimer(stopBoundMs)))
        qCWarning(soundLog, "the sound system did not end in time");
}

} // namespace

namespace SoundModule {

QStringList candidates()
{
    QStringList paths;
    const QString named = qEnvironmentVariable("ZY_AUDIO_MODULE");
    if (!named.isEmpty())
        paths << named;
    if (QCoreApplication::instance()) {
        const QDir program(QCoreApplication::applicationDirPath());
        paths << program.filePath(QString::fromLatin1(moduleFile))
              << program.filePath(QStringLiteral("../lib/zy/") + QString::fromLatin1(moduleFile));
    }
    const QString tree = BuildTree::folder();
    if (!tree.isEmpty())
        paths << tree + QLatin1Char('/') + QString::fromLatin1(moduleFile);
    paths.removeDuplicates();
    return paths;
}

bool soundServerReachable()
{
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native")))
        || QFileInfo::exists(QStringLiteral("/run/pulse/native"));
}

bool connected()
{
    return isConnected.load();
}

void connect(QObject *context, std::function<void(bool)> done)
{
    SoundThread &sound = soundThread();
    std::shared_ptr<QPromise<bool>> promise;
    {
        const std::lock_guard lock(sound.mutex);
        if (!sound.thread) {
            sound.thread = new QThread;
            sound.thread->setObjectName(QStringLiteral("zy-sound"));
            sound.home = new QObject;
            sound.home->moveToThread(sound.thread);
            sound.thread->start();
            qAddPostRoutine(stopSoundThread);
        }
        promise = sound.connecting;
        if (!promise) {
            promise = std::make_shared<QPromise<bool>>();
            promise->start();
            sound.connecting = promise;
            // Worked out here: the program's folder is the application object's to tell.
            QMetaObject::invokeMethod(sound.home, [promise, paths = candidates()] {
                bool made = isConnected.load();
                if (!made && load(paths)) {
                    const auto connectHere = entry<Connect>("zyConnectSound");
                    made = connectHere && connectHere();
                    isConnected = made;
                }
                {
                    const std::lock_guard lock(soundThread().mutex);
                    if (soundThread().connecting == promise)
                        soundThread().connecting.reset();
                }
                promise->addResult(made);
                promise->finish();
            });
        }
    }
    auto *watcher = new QFutureWatcher<bool>(context);
    QObject::connect(watcher, &QFutureWatcher<bool>::finished, watcher, [watcher, done = std::move(done)] {
        const QFuture<bool> future = watcher->future();
        const bool made = future.resultCount() > 0 && future.result();
        watcher->deleteLater();
        if (done)
            done(made);
    });
    watcher->setFuture(promise->future());
}

void post(std::function<void()> work)
{
    const std::lock_guard lock(soundThread().mutex);
    if (soundThread().home)
        QMetaObject::invokeMethod(soundThread().home, std::move(work), Qt::QueuedConnection);
}

std::unique_ptr<AudioOut> createAudioOut()
{
    const auto create = connected() ? entry<CreateOut>("zyCreateAudioOut") : nullptr;
    return std::unique_ptr<AudioOut>(create ? create() : nullptr);
}

std::unique_ptr<AudioStream> createAudioStream()
{
    const auto create = connected() ? entry<CreateStream>("zyCreateAudioStream") : nullptr;
    return std::unique_ptr<AudioStream>(create ? create() : nullptr);
}

} // namespace SoundModule

void AudioOut::chooseBackend()
{
    // Qt's FFmpeg backend comes with the Qt Multimedia package itself; the GStreamer one needs
    // plugins that may be missing, and without them building a player hangs. Only a choice the
    // user made in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

std::unique_ptr<AudioOut> AudioOut::create(QObject *parent)
{
    return std::make_unique<AudioOutOnDemand>(parent);
}

std::unique_ptr<AudioStream> AudioStream::create(QObject *parent)
{
    return std::make_unique<AudioStreamOnDemand>(parent);
}

namespace {

// Runs on the main thread (the application object's) while `alive` is there; from any thread.
void backHome(const std::shared_ptr<bool> &alive, std::function<void()> work)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [weak = std::weak_ptr<bool>(alive), work = std::move(work)] {
            if (weak.lock())
                work();
        },
        Qt::QueuedConnection);
}

} // namespace

AudioOut *AudioOutOnDemand::Side::get()
{
    if (!tried) {
        tried = true;
        out = SoundModule::createAudioOut();
        ready = out.get();
    }
    return out.get();
}

AudioOutOnDemand::~AudioOutOnDemand()
{
    // Destroyed where it was made, after whatever was handed over before.
    SoundModule::post([side = m_side] {
        side->ready = nullptr;
        side->out.reset();
    });
}

void AudioOutOnDemand::connectThenPlay()
{
    if (m_connecting)
        return;
    m_connecting = true;
    SoundModule::connect(this, [this](bool connected) {
        m_connecting = false;
        playWaiting(connected);
    });
}

void AudioOutOnDemand::playWaiting(bool connected)
{
    for (const Cue &cue : std::exchange(m_cues, {})) {
        if (connected)
            sendCue(cue);
    }
    if (!m_recording)
        return;
    const Recording recording = std::exchange(m_recording, std::nullopt).value();
    if (connected)
        sendRecording(recording);
    else
        answered(recording.number, false);
}

void AudioOutOnDemand::sendCue(const Cue &cue)
{
    SoundModule::post([side = m_side, cue] {
        // Late, as when the sound system's thread was held up reconnecting: dropped.
        if (cue.asked.hasExpired(startBoundMs))
            return;
        if (AudioOut *out = side->get())
            out->playCue(cue.wav, cue.volume);
    });
}

void AudioOutOnDemand::sendRecording(const Recording &recording)
{
    SoundModule::post([this, side = m_side, alive = m_alive, recording] {
        const quint64 number = recording.number;
        const auto answer = [this, alive, number](bool started) {
            backHome(alive, [this, number, started] { answered(number, started); });
        };
        AudioOut *out = side->get();
        if (!out || recording.asked.hasExpired(startBoundMs)
            || !out->playRecording(recording.file, recording.volume, answer))
            answer(false);
    });
}

void AudioOutOnDemand::answered(quint64 number, bool started)
{
    if (number != m_recordings || !m_waiting)
        return;
    // Taken out first: the caller may start another line from its answer.
    const StartedCallback waiting = std::exchange(m_waiting, nullptr);
    m_started = started;
    // A line that failed is over: nothing counts as playing any more.
    if (!started)
        stopRecording();
    waiting(started);
}

bool AudioOutOnDemand::playRecording(const QString &file, double volume, StartedCallback started)
{
    if (!SoundModule::soundServerReachable())
        return false;
    // What can be told at once: a file that is not there, or is no file at all (a pipe put where
    // a line was is never opened). The rest, reading and decoding it, is the sound system's.
    const QFileInfo info(file);
    if (!info.isFile() || info.size() <= 0)
        return false;

    // Only one line sounds at a time: the new one replaces the old, which tells nothing.
    stopRecording();
    const quint64 number = m_recordings;
    m_waiting = std::move(started);
    Recording recording { file, volume, {}, number };
    recording.asked.start();
    // Told it did not start when it did not within the bound, however long the sound system
    // takes to answer.
    QTimer::singleShot(startBoundMs, this, [this, number] { answered(number, false); });
    if (SoundModule::connected()) {
        sendRecording(recording);
    } else {
        m_recording = recording;
        connectThenPlay();
    }
    return true;
}

void AudioOutOnDemand::stopRecording()
{
    // A line stopped before its answer tells nothing; one still waiting for the sound system is
    // dropped.
    ++m_recordings;
    m_waiting = nullptr;
    m_started = false;
    m_recording.reset();
    SoundModule::post([side = m_side] {
        if (side->out)
            side->out->stopRecording();
    });
}

bool AudioOutOnDemand::recordingPlaying() const
{
    const AudioOut *out = m_side->ready.load();
    return m_started && out && out->recordingPlaying();
}

void AudioOutOnDemand::playCue(const QByteArray &wav, double volume)
{
    if (!SoundModule::soundServerReachable())
        return;
    Cue cue { wav, volume, {} };
    cue.asked.start();
    if (SoundModule::connected()) {
        sendCue(cue);
        return;
    }
    if (m_cues.size() >= maxWaitingCues)
        return;
    m_cues.append(cue);
    connectThenPlay();
}

bool AudioStreamOnDemand::RenderGate::enter()
{
    inside.fetch_add(1);
    if (open.load())
        return true;
    inside.fetch_sub(1);
    return false;
}

void AudioStreamOnDemand::RenderGate::leave()
{
    inside.fetch_sub(1);
}

void AudioStreamOnDemand::RenderGate::close()
{
    open = false;
    // A block being made right now: a few microseconds.
    while (inside.load() != 0)
        std::this_thread::yield();
}

AudioStream *AudioStreamOnDemand::Side::get()
{
    if (!tried) {
        tried = true;
        stream = SoundModule::createAudioStream();
        if (stream)
            stream->setVolume(volume.load());
        ready = stream.get();
    }
    return stream.get();
}

AudioStreamOnDemand::~AudioStreamOnDemand()
{
    if (m_gate)
        m_gate->close();
    SoundModule::post([side = m_side] {
        side->ready = nullptr;
        side->stream.reset();
    });
}

void AudioStreamOnDemand::send(quint64 number, What what)
{
    SoundModule::post([side = m_side, number, what = std::move(what)]() mutable {
        if (AudioStream *stream = side->get()) {
            stream->setVolume(side->volume.load());
            if (auto *render = std::get_if<RenderCallback>(&what))
                stream->start(std::move(*render));
            else
                stream->startLoop(std::get<QString>(what));
        }
        side->carriedOut = number;
    });
}

bool AudioStreamOnDemand::startWhenConnected(What what)
{
    if (!SoundModule::soundServerReachable())
        return false;
    stop();
    m_wanted = true;
    const quint64 number = ++m_starts;
    if (SoundModule::connected()) {
        send(number, std::move(what));
        return true;
    }
    m_waiting = std::move(what);
    if (!m_connecting) {
        m_connecting = true;
        SoundModule::connect(this, [this](bool connected) {
            m_connecting = false;
            auto waiting = std::exchange(m_waiting, std::nullopt);
            if (!waiting)
                return;
            if (connected) {
                send(m_starts, std::move(*waiting));
            } else {
                m_wanted = false;
            }
        });
    }
    return true;
}

bool AudioStreamOnDemand::start(RenderCallback render)
{
    if (!render)
        return false;
    // The callback is called on the sound system's thread, through a gate that stop() closes.
    auto gate = std::make_shared<RenderGate>();
    RenderCallback gated = [gate, render = std::move(render)](const AudioBlock &block) {
        if (!gate->enter()) {
            if (block.floats)
                std::fill(block.floats, block.floats + block.frames * block.channels, 0.0f);
            if (block.ints)
                std::fill(block.ints, block.ints + block.frames * block.channels, qint16(0));
            return;
        }
        render(block);
        gate->leave();
    };
    if (!startWhenConnected(std::move(gated)))
        return false;
    m_gate = std::move(gate);
    return true;
}

bool AudioStreamOnDemand::startLoop(const QString &file)
{
    // A file that is not there, or no file at all, is refused at once; the rest is the sound
    // system's to find out.
    const QFileInfo info(file);
    if (!info.isFile() || info.size() <= 0)
        return false;
    return startWhenConnected(file);
}

void AudioStreamOnDemand::stop()
{
    if (const std::shared_ptr<RenderGate> gate = std::exchange(m_gate, nullptr))
        gate->close();
    m_waiting.reset();
    if (!m_wanted)
        return;
    m_wanted = false;
    SoundModule::post([side = m_side] {
        if (side->stream)
            side->stream->stop();
    });
}

bool AudioStreamOnDemand::isRunning() const
{
    if (!m_wanted)
        return false;
    // Asked for and not carried out yet: running, as far as anyone here can tell.
    if (m_side->carriedOut.load() < m_starts)
        return true;
    const AudioStream *stream = m_side->ready.load();
    return stream && stream->isRunning();
}

void AudioStreamOnDemand::setVolume(float volume)
{
    m_volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
    m_side->volume = m_volume;
    // One hand-over at a time carries the newest level: a fade's thirty steps a second never
    // pile up while the sound system's thread is held up.
    if (SoundModule::connected() && !m_side->volumeOnItsWay.exchange(true)) {
        SoundModule::post([side = m_side] {
            side->volumeOnItsWay = false;
            if (side->stream)
                side->stream->setVolume(side->volume.load());
        });
    }
}

float AudioStreamOnDemand::volume() const
{
    return m_volume;
}
