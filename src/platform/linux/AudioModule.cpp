// The entry points of the sound module (libzy_audio.so). Qt Multimedia and the libraries it
// brings (PulseAudio, the codecs, Qt Network) are loaded with this module, when the first sound
// is asked for, not when Zy starts. SoundModule finds and loads it.
#include "platform/linux/AudioOutQt.h"
#include "platform/linux/AudioStreamQt.h"

extern "C" Q_DECL_EXPORT AudioOut *zyCreateAudioOut()
{
    AudioOutQt::chooseBackend();
    return new AudioOutQt;
}

extern "C" Q_DECL_EXPORT AudioStream *zyCreateAudioStream()
{
    // The same media backend as the recordings, whichever of the two is built first.
    AudioOutQt::chooseBackend();
    return new AudioStreamQt;
}
