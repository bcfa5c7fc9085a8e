/*
 * Resolves a cue to a sound name, fetches its bytes from CueSounds and hands them to the current
 * output.
 */
#include "companion/SoundPlayer.h"

#include "companion/CueSounds.h"
#include "platform/AudioOut.h"

#include <QPointer>

namespace {

// QPointer turns null when the output is destroyed, so play() finds null instead of a dangling
// pointer.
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
    const QByteArray sound = CueSounds::sound(name(cue, pack));
    if (!sound.isEmpty())
        out->playCue(sound, volume);
}

void SoundPlayer::prepare()
{
    CueSounds::prepare(soundNames());
}
