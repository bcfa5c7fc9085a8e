// The entry points of the sound module (libzy_audio.so). Qt Multimedia and the libraries it
// brings (PulseAudio, the codecs, Qt Network) are loaded with this module, when the first sound
// is asked for, not when Zy starts. SoundModule finds and loads it. The media backend was chosen
// before (AudioOut::chooseBackend): nothing here changes the environment.
#include "platform/linux/AudioOutQt.h"
#include "platform/linux/AudioStreamQt.h"

#include <QAudioDevice>
#include <QMediaDevices>

// Called once on the sound system's own thread (SoundModule::connect), before anything plays:
// asking for the default output makes Qt load its media backend and connect to the sound server,
// whose client reads its configuration and cookie from the home and waits for the server. The
// players made on the main thread afterwards find the connection made. False without a server.
extern "C" Q_DECL_EXPORT bool zyConnectSound()
{
    if (!AudioOutQt::soundServerReachable())
        return false;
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
