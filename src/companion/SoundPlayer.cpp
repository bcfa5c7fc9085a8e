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
    const QString file = CueSounds::file(name(cue, pack));
    if (!file.isEmpty())
        out->playCue(file, volume);
}
