#include "platform/linux/SoundModule.h"

#include "platform/linux/BuildTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(soundLog, "zy.sound")

using CreateOut = AudioOut *(*)();
using CreateStream = AudioStream *(*)();

const char *const moduleFile = "libzy_audio.so";

// Loaded once and kept for the life of the process: the objects it made live in it.
QLibrary *module()
{
    static QLibrary *library = [] {
        for (const QString &path : SoundModule::candidates()) {
            // Only files that are there: QLibrary would otherwise try variations of each name.
            if (!QFileInfo(path).isFile())
                continue;
            auto *candidate = new QLibrary(path);
            if (candidate->load())
                return candidate;
            delete candidate;
        }
        qCWarning(soundLog, "no sound module found; Zy stays silent");
        return static_cast<QLibrary *>(nullptr);
    }();
    return library;
}

template <typename Function> Function entry(const char *name)
{
    QLibrary *library = module();
    return library ? reinterpret_cast<Function>(library->resolve(name)) : nullptr;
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

std::unique_ptr<AudioOut> createAudioOut()
{
    const auto create = entry<CreateOut>("zyCreateAudioOut");
    return std::unique_ptr<AudioOut>(create ? create() : nullptr);
}

std::unique_ptr<AudioStream> createAudioStream()
{
    const auto create = entry<CreateStream>("zyCreateAudioStream");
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
    if (!m_tried) {
        m_tried = true;
        m_real = SoundModule::createAudioOut();
    }
    return m_real.get();
}

bool AudioOutOnDemand::playRecording(const QString &file, double volume, StartedCallback started)
{
    AudioOut *out = real();
    return out && out->playRecording(file, volume, std::move(started));
}

void AudioOutOnDemand::stopRecording()
{
    // Nothing plays before the module is loaded.
    if (m_real)
        m_real->stopRecording();
}

bool AudioOutOnDemand::recordingPlaying() const
{
    return m_real && m_real->recordingPlaying();
}

void AudioOutOnDemand::playCue(const QByteArray &wav, double volume)
{
    if (AudioOut *out = real())
        out->playCue(wav, volume);
}

AudioStream *AudioStreamOnDemand::real()
{
    if (!m_tried) {
        m_tried = true;
        m_real = SoundModule::createAudioStream();
        if (m_real)
            m_real->setVolume(m_volume);
    }
    return m_real.get();
}

bool AudioStreamOnDemand::start(RenderCallback render)
{
    AudioStream *stream = real();
    return stream && stream->start(std::move(render));
}

bool AudioStreamOnDemand::startLoop(const QString &file)
{
    AudioStream *stream = real();
    return stream && stream->startLoop(file);
}

void AudioStreamOnDemand::stop()
{
    if (m_real)
        m_real->stop();
}

bool AudioStreamOnDemand::isRunning() const
{
    return m_real && m_real->isRunning();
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
