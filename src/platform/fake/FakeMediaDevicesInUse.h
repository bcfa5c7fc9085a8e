#pragma once

#include "platform/MediaDevicesInUse.h"

// Microphone and camera use that tests set.
class FakeMediaDevicesInUse : public MediaDevicesInUse
{
    Q_OBJECT

public:
    using MediaDevicesInUse::MediaDevicesInUse;

    bool microphoneInUse() override { return microphone; }
    bool cameraInUse() override { return camera; }

    bool microphone = false;
    bool camera = false;
};
