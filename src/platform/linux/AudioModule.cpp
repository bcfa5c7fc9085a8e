// The entry points of the sound module (libzy_audio.so). The sound server's client library and
// Qt Multimedia (for decoding recordings) are loaded with this module, when the first sound is
// asked for, not when Zy starts. SoundModule finds and loads it. The media backend was chosen
// before (AudioOut::chooseBackend): nothing here changes the environment.
#include "platform/linux/AudioOutQt.h"
#include "platform/linux/AudioStreamQt.h"
#include "platform/linux/PulseOutput.h"

// Called on the sound system's own thread (SoundModule::connect), before anything plays: the
// connection to the sound server, whose client reads its configuration and cookie from the home
// and waits for the server. The connection and the streams all live on that thread from then on,
// and so does the connection made again after the server went away. False without a server.
extern "C" Q_DECL_EXPORT bool zyConnectSound()
{
    return AudioOutQt::soundServerReachable() && PulseOutput::connect();
}

extern "C" Q_DECL_EXPORT AudioOut *zyCreateAudioOut()
{
    return new AudioOutQt;
}

extern "C" Q_DECL_EXPORT AudioStream *zyCreateAudioStream()
{
    return new AudioStreamQt;
}
