#pragma once

#include <QObject>

#include <memory>

// Whether another program records from a microphone or holds a camera, so the companion can
// keep quiet during calls. Each answer is quick: it never waits for the system, and whatever
// cannot be told counts as not in use.
class MediaDevicesInUse : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~MediaDevicesInUse() override = default;

    virtual bool microphoneInUse() = 0;
    virtual bool cameraInUse() = 0;

    // The system's sound server and video devices.
    static std::unique_ptr<MediaDevicesInUse> create(QObject *parent = nullptr);
};
