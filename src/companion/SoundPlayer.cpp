#include "companion/SoundPlayer.h"

#include "companion/CueSounds.h"
#include "platform/AudioOut.h"

#include <QPointer>

namespace {

QPointer<AudioOut> &currentOutput()
{
    static QPointer<AudioOut> output;
    return output;
}

} // namespace

void SoundPlayer::setOutput(AudioOut *output)
{
    currentOutput() = output;
}

AudioOut *SoundPlayer::output()
{
    return currentOutput().data();
}

void SoundPlayer::play(SoundCue cue, Personality pack)
{
    AudioOut *out = output();
    if (!out)
        return;
    // A sound whose file must be written first plays once it is written, off this thread.
    CueSounds::whenReady(name(cue, pack), [](const QString &file) {
        if (AudioOut *out = output())
            out->playCue(file, volume);
    });
}
