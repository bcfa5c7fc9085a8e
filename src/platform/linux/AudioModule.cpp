// The entry points of the sound module (libzy_audio.so). Qt Multimedia and the libraries it
// brings (PulseAudio, the codecs, Qt Network) are loaded with this module, when the first sound
// is asked for, not when Zy starts. SoundModule finds and loads it. The media backend was chosen
// before (AudioOut::chooseBackend): nothing here changes the environment.
#include "platform/linux/AudioOutQt.h"
#include "platform/linux/AudioStreamQt.h"

extern "C" Q_DECL_EXPORT AudioOut *zyCreateAudioOut()
{
    return new AudioOutQt;
}

extern "C" Q_DECL_EXPORT AudioStream *zyCreateAudioStream()
{
    return new AudioStreamQt;
}
