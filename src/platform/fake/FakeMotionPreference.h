/*
 * Holds the reduced-motion flag in memory and emits reduceMotionChanged only when a set value
 * differs from the stored one.
 */
#pragma once

#include "platform/MotionPreference.h"

class FakeMotionPreference : public MotionPreference
{
    Q_OBJECT

public:
    using MotionPreference::MotionPreference;

    bool reduceMotion() const override { return m_reduce; }
    void setReduceMotion(bool reduce)
    {
        if (reduce == m_reduce)
            return;
        m_reduce = reduce;
        emit reduceMotionChanged(reduce);
    }

private:
    bool m_reduce = false;
};
