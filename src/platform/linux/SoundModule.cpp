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

// Run as the application object goes away, while every library is still there: the sound
// system's thread ends its event loop, so nothing of Qt Multimedia runs on it while the process
// ends (its connection to a server that went away would otherwise be made again there, racing
// the libraries' own teardown).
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

AudioOut *AudioOutOnDemand::real()
{
    if (!m_tried && SoundModule::connected()) {
        m_tried = true;
        m_real = SoundModule::createAudioOut();
    }
    return m_real.get();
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
    AudioOut *out = connected ? real() : nullptr;
    for (Cue &cue : std::exchange(m_cues, {})) {
        if (out && !cue.asked.hasExpired(startBoundMs))
            out->playCue(cue.wav, cue.volume);
    }
    if (!m_recording)
        return;
    Recording recording = std::exchange(m_recording, std::nullopt).value();
    const bool taken = out && !recording.asked.hasExpired(startBoundMs)
        && out->playRecording(recording.file, recording.volume, recording.started);
    if (!taken && recording.started)
        recording.started(false);
}

bool AudioOutOnDemand::playRecording(const QString &file, double volume, StartedCallback started)
{
    if (!SoundModule::soundServerReachable())
        return false;
    if (AudioOut *out = real())
        return out->playRecording(file, volume, std::move(started));
    if (SoundModule::connected())
        return false;
    // The line before, if one waits still, is replaced without a word, as a playing one is.
    m_recording = Recording { file, volume, std::move(started), {}, ++m_recordings };
    m_recording->asked.start();
    // Told it did not start when the connection takes longer than a line may take to begin.
    QTimer::singleShot(startBoundMs, this, [this, number = m_recordings] {
        if (!m_recording || m_recording->number != number)
            return;
        const StartedCallback started = std::exchange(m_recording, std::nullopt)->started;
        if (started)
            started(false);
    });
    connectThenPlay();
    return true;
}

void AudioOutOnDemand::stopRecording()
{
    // A line still waiting for the sound system is dropped without a word.
    m_recording.reset();
    if (m_real)
        m_real->stopRecording();
}

bool AudioOutOnDemand::recordingPlaying() const
{
    return m_real && m_real->recordingPlaying();
}

void AudioOutOnDemand::playCue(const QByteArray &wav, double volume)
{
    if (!SoundModule::soundServerReachable())
        return;
    if (AudioOut *out = real()) {
        out->playCue(wav, volume);
        return;
    }
    if (SoundModule::connected() || m_cues.size() >= maxWaitingCues)
        return;
    m_cues.append(Cue { wav, volume, {} });
    m_cues.last().asked.start();
    connectThenPlay();
}

AudioStream *AudioStreamOnDemand::real()
{
    if (!m_tried && SoundModule::connected()) {
        m_tried = true;
        m_real = SoundModule::createAudioStream();
        if (m_real)
            m_real->setVolume(m_volume);
    }
    return m_real.get();
}

bool AudioStreamOnDemand::startWhenConnected(std::variant<RenderCallback, QString> what)
{
    if (!SoundModule::soundServerReachable() || SoundModule::connected())
        return false;
    m_waiting = std::move(what);
    if (!m_connecting) {
        m_connecting = true;
        SoundModule::connect(this, [this](bool) {
            m_connecting = false;
            auto waiting = std::exchange(m_waiting, std::nullopt);
            AudioStream *stream = real();
            if (!waiting || !stream)
                return;
            if (auto *render = std::get_if<RenderCallback>(&*waiting))
                stream->start(std::move(*render));
            else
                stream->startLoop(std::get<QString>(*waiting));
        });
    }
    return true;
}

bool AudioStreamOnDemand::start(RenderCallback render)
{
    if (AudioStream *stream = real())
        return stream->start(std::move(render));
    return startWhenConnected(std::move(render));
}

bool AudioStreamOnDemand::startLoop(const QString &file)
{
    if (AudioStream *stream = real())
        return stream->startLoop(file);
    return startWhenConnected(file);
}

void AudioStreamOnDemand::stop()
{
    m_waiting.reset();
    if (m_real)
        m_real->stop();
}

bool AudioStreamOnDemand::isRunning() const
{
    return m_waiting.has_value() || (m_real && m_real->isRunning());
}

void AudioStreamOnDemand::setVolume(float volume)
{
    m_volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
    if (m_real)
        m_real->setVolume(m_volume);
}

float AudioStreamOnDemand::volume() const
{
    return m_volume;
}
