#pragma once

#include "storage/EnumNames.h"

#include <QString>

// The companion's expressions. The case name is also what a buddy's status carries.
enum class Mood { idle, focused, suspicious, annoyed, glare, tired, cool, happy, smug };
template <> struct EnumNames<Mood>
{
    static constexpr std::array names { "idle", "focused", "suspicious", "annoyed", "glare", "tired", "cool", "happy",
        "smug" };
};

// What a screen reader says for the eyes, e.g. "ZU! is idle".
QString accessibilityLabel(Mood mood);

// The geometry of one expression. It behaves as a vector so an animation can blend one pose
// into another field by field.
struct EyePose
{
    // Gaze as a fraction of the pupil's free travel: +1 fully right / fully down (y points down).
    double lookX = 0;
    double lookY = 0;
    // Pupil width as a fraction of the eye's width.
    double pupil = 0;
    // How far the upper lid comes down at the outer and the inner corner, as a fraction of the
    // eye's height.
    double lidOuter = 0;
    double lidInner = 0;
    // Sunglasses: 0 none … 1 fully on, the eyes then hidden.
    double shades = 0;

    static EyePose zero() { return {}; }

    EyePose &operator+=(const EyePose &other);
    EyePose &operator-=(const EyePose &other);
    EyePose &operator*=(double factor);
    friend EyePose operator+(EyePose a, const EyePose &b) { return a += b; }
    friend EyePose operator-(EyePose a, const EyePose &b) { return a -= b; }
    friend EyePose operator*(EyePose a, double factor) { return a *= factor; }
    friend EyePose operator*(double factor, EyePose a) { return a *= factor; }

    double magnitudeSquared() const;

    // Field by field; a field that is not a number is never equal.
    bool operator==(const EyePose &) const = default;
};

// The pupil sizes differ with where the eyes are drawn; every other field is the same.
enum class PupilColumn {
    view, // the eyes views
    menuBar, // the companion's own eyes in the status item
    menuBarBuddy // a buddy's small eyes in the status item
};

// The fixed pose of a mood.
EyePose poseFor(Mood mood, PupilColumn column = PupilColumn::view);
