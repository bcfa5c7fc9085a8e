#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// One block of interleaved output the render callback fills: either floats or 16-bit
// integers, whichever the device takes; the other pointer is null.
struct AudioBlock
{
    float *floats = nullptr;
    qint16 *ints = nullptr;
    int channels = 2;
    qsizetype frames = 0;
};

// A stereo output that pulls its samples from a callback, or loops a sound file. Its volume is
// the one loudness control and outlives stop and start. Nothing here waits for the device: an
// output that is missing or refuses to start makes start() return false and stays silent.
class AudioStream : public QObject
{
    Q_OBJECT

public:
    // Called with each block the device wants, possibly on an audio thread: it must not
    // allocate, lock or touch anything but its own state.
    using RenderCallback = std::function<void(const AudioBlock &)>;

    using QObject::QObject;
    ~AudioStream() override = default;

    // Starts pulling from the callback; false, and silence, when there is no output to use.
    virtual bool start(RenderCallback render) = 0;
    // Starts looping the sound file without end; false, and silence, when there is no output or
    // the file cannot be opened.
    virtual bool startLoop(const QString &file) = 0;
    // Stops at once; after it returns the callback is not called again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // The output level, 0 … 1 (values outside are held at the nearest end).
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;

    // The system's default output.
    static std::unique_ptr<AudioStream> create(QObject *parent = nullptr);
};
