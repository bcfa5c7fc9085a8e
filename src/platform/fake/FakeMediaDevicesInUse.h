#pragma once

#include "platform/MediaDevicesInUse.h"

// Microphone and camera use that tests set.
class FakeMediaDevicesInUse : public MediaDevicesInUse
{
    Q_OBJECT

public:
    using MediaDevicesInUse::MediaDevicesInUse;

    bool microphoneInUse() override
    {
        ++asked;
        return microphone;
    }
    bool cameraInUse() override
    {
        ++asked;
        return camera;
    }

    bool microphone = false;
    bool camera = false;
    // How often the devices were asked about: the real question may start a process.
    int asked = 0;
};
