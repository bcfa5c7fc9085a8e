/*
 * Gives each mood its spoken label and its eye geometry, and supplies the field-by-field
 * arithmetic that blends poses. The poses sit in a constant table indexed by the mood's numeric
 * value, so the enumeration, its names and the table rows must keep the same order.
 */
#include "companion/Mood.h"

QString accessibilityLabel(Mood mood)
{
    switch (mood) {
    case Mood::idle:
        return QStringLiteral("ZU! is idle");
    case Mood::focused:
        return QStringLiteral("ZU! is watching calmly");
    case Mood::suspicious:
        return QStringLiteral("ZU! is suspicious");
    case Mood::annoyed:
        return QStringLiteral("ZU! is annoyed");
    case Mood::glare:
        return QStringLiteral("ZU! is glaring");
    case Mood::tired:
        return QStringLiteral("ZU! looks tired");
    case Mood::cool:
        return QStringLiteral("ZU! is on a break");
    case Mood::happy:
        return QStringLiteral("ZU! looks pleased");
    case Mood::smug:
        return QStringLiteral("ZU! looks smug");
    }
    return {};
}

// Nothing is clamped in these operators, so a difference may hold negative fields. Halfway from
// idle to cool, idle + (cool - idle) * 0.5, gives lookX 0.35 - 0.05 * 0.5 = 0.325 and shades 0.5.
EyePose &EyePose::operator+=(const EyePose &other)
{
    lookX += other.lookX;
    lookY += other.lookY;
    pupil += other.pupil;
    lidOuter += other.lidOuter;
    lidInner += other.lidInner;
    shades += other.shades;
    return *this;
}

EyePose &EyePose::operator-=(const EyePose &other)
{
    lookX -= other.lookX;
    lookY -= other.lookY;
    pupil -= other.pupil;
    lidOuter -= other.lidOuter;
    lidInner -= other.lidInner;
    shades -= other.shades;
    return *this;
}

EyePose &EyePose::operator*=(double factor)
{
    lookX *= factor;
    lookY *= factor;
    pupil *= factor;
    lidOuter *= factor;
    lidInner *= factor;
    shades *= factor;
    return *this;
}

// All six fields weigh the same, and skipping the square root keeps the order of sizes intact.
double EyePose::magnitudeSquared() const
{
    return lookX * lookX + lookY * lookY + pupil * pupil + lidOuter * lidOuter + lidInner * lidInner + shades * shades;
}

namespace {

struct PoseRow
{
    double lookX;
    double lookY;
    // Indexed by PupilColumn, so the order here must follow that enumeration.
    double pupil[3]; // view, tray, tray buddies
    double lidOuter;
    double lidInner;
    double shades;
};

// One row per mood, in case order. The tray draws small, so its pupils are a little larger
// to stay readable.
constexpr PoseRow kPoses[] = {
    { 0.35, -0.05, { 0.52, 0.60, 0.62 }, 0, 0, 0 }, // idle
    { 0.6, -0.25, { 0.56, 0.64, 0.66 }, 0, 0, 0 }, // focused
    { 0.95, 0.15, { 0.50, 0.58, 0.60 }, 0.28, 0.42, 0 }, // suspicious
    { 0.1, 0.35, { 0.50, 0.58, 0.60 }, 0.12, 0.5, 0 }, // annoyed
    { 0, 0.5, { 0.36, 0.44, 0.46 }, 0.45, 0.45, 0 }, // glare
    { -0.1, 0.65, { 0.46, 0.54, 0.56 }, 0.56, 0.46, 0 }, // tired
    { 0.3, 0, { 0.50, 0.58, 0.60 }, 0, 0, 1 }, // cool
    { 0.25, -0.7, { 0.50, 0.58, 0.60 }, 0, 0, 0 }, // happy
    { 0.85, -0.1, { 0.46, 0.54, 0.56 }, 0.36, 0.2, 0 }, // smug
};
// Catches a mood added without a row, but not rows in the wrong order.
static_assert(std::size(kPoses) == EnumNames<Mood>::names.size());

} // namespace

EyePose poseFor(Mood mood, PupilColumn column)
{
    const auto index = static_cast<std::size_t>(mood);
    // A value outside the enumeration gets the all-zero pose instead of a read past the table; a
    // negative one becomes a huge index and is caught too.
    if (index >= std::size(kPoses))
        return {};
    // For example, glare with menuBar takes row 4 and its second pupil, 0.44.
    const PoseRow &row = kPoses[index];
    return EyePose { row.lookX, row.lookY, row.pupil[static_cast<int>(column)], row.lidOuter, row.lidInner,
        row.shades };
}
