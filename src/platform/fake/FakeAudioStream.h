#pragma once

#include "platform/AudioStream.h"

#include <QList>

#include <algorithm>

// An output without a device: it remembers what it was asked to do, and tests pull frames
// from the render callback themselves.
class FakeAudioStream : public AudioStream
{
    Q_OBJECT

public:
    using AudioStream::AudioStream;

    bool start(RenderCallback render) override
    {
        ++starts;
        if (failStart)
            return false;
        m_render = std::move(render);
        loopFile.clear();
        running = true;
        return true;
    }
    bool startLoop(const QString &file) override
    {
        ++starts;
        if (failStart)
            return false;
        m_render = nullptr;
        loopFile = file;
        running = true;
        return true;
    }
    void stop() override
    {
        if (running)
            ++stops;
        running = false;
        m_render = nullptr;
        loopFile.clear();
    }
    bool isRunning() const override { return running; }

    void setVolume(float value) override
    {
        level = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
        volumes.append(level);
    }
    float volume() const override { return level; }

    // What the running callback renders next, interleaved stereo; empty when nothing pulls.
    QList<float> pull(qsizetype frames)
    {
        QList<float> samples(frames * 2, 0.0f);
        if (!running || !m_render)
            return {};
        m_render(AudioBlock { samples.data(), nullptr, 2, frames });
        return samples;
    }
    QList<qint16> pullInts(qsizetype frames)
    {
        QList<qint16> samples(frames * 2, 0);
        if (!running || !m_render)
            return {};
        m_render(AudioBlock { nullptr, samples.data(), 2, frames });
        return samples;
    }

    bool failStart = false;
    bool running = false;
    int starts = 0;
    int stops = 0;
    QString loopFile;
    float level = 1.0f;
    // Every volume set, in order.
    QList<float> volumes;

private:
    RenderCallback m_render;
};
