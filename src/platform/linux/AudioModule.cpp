// The entry points of the sound module (libzy_audio.so). Qt Multimedia and the libraries it
// brings (PulseAudio, the codecs, Qt Network) are loaded with this module, when the first sound
// is asked for, not when Zy starts. SoundModule finds and loads it. The media backend was chosen
// before (AudioOut::chooseBackend): nothing here changes the environment.
#include "platform/linux/AudioOutQt.h"
#include "platform/linux/AudioStreamQt.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace {

QtMessageHandler previousHandler = nullptr;

// The sound server's client says on the terminal each time it cannot reach the server, every few
// seconds while the server is gone; having no output for a while is an ordinary state here.
void dropSoundServerNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Called on the sound system's own thread (SoundModule::connect), before anything plays:
// asking for the default output makes Qt load its media backend and connect to the sound server,
// whose client reads its configuration and cookie from the home and waits for the server. The
// connection and the players all live on that thread from then on, and so does the client's own
// reconnection when the server went away. False without a server.
extern "C" Q_DECL_EXPORT bool zyConnectSound()
{
    if (!AudioOutQt::soundServerReachable())
        return false;
    static const bool filtered = [] {
        previousHandler = qInstallMessageHandler(dropSoundServerNotes);
        return true;
    }();
    (void)filtered;
    (void)QMediaDevices::defaultAudioOutput();
    return true;
}

extern "C" Q_DECL_EXPORT AudioOut *zyCreateAudioOut()
{
    return new AudioOutQt;
}

extern "C" Q_DECL_EXPORT AudioStream *zyCreateAudioStream()
{
    return new AudioStreamQt;
}
