#pragma once

class MediaDevicesInUse;

// Whether another program uses the microphone or a camera, so that spoken lines and surprises
// can wait while the user is on a call. Whatever cannot be told counts as not in use.
class MediaInUse
{
public:
    MediaInUse() = delete;

    static bool microphone();
    static bool camera();

    // Where the answers come from; chosen once at start-up (tests give a fake). Not owned;
    // forgotten when it is destroyed.
    static void setSource(MediaDevicesInUse *source);
    static MediaDevicesInUse *source();
};
