#include "companion/VoicePlayer.h"

#include "platform/AudioOut.h"

#include <algorithm>
#include <utility>

VoicePlayer::VoicePlayer(AudioOut *output)
    : m_output(output)
{ }

double VoicePlayer::clampedVolume(double volume)
{
    // NaN fails the comparison and so gives silence, like any volume at or below 0.
    return volume > 0 ? std::min(volume, 1.0) : 0.0;
}

bool VoicePlayer::play(const QString &file, double volume, std::function<void(bool started)> started)
{
    return m_output && m_output->playRecording(file, clampedVolume(volume), std::move(started));
}

void VoicePlayer::stop()
{
    if (m_output)
        m_output->stopRecording();
}

bool VoicePlayer::isPlaying() const
{
    return m_output && m_output->recordingPlaying();
}
