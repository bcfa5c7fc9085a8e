/*
 * Works out the spring's offset and speed at a given time directly from its starting state.
 */
#include "companion/views/DampedSpring.h"

#include <cmath>
#include <numbers>

DampedSpring::State DampedSpring::after(double seconds, double offset, double speed) const
{
    const double omega = 2 * std::numbers::pi / response;
    const double decay = damping * omega;
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    const double envelope = std::exp(-decay * seconds);
    const double cosine = std::cos(omegaD * seconds);
    const double sine = std::sin(omegaD * seconds);
    const double a = offset;
    // Makes the speed at time 0, omegaD * b - decay * a, equal `speed`. It divides by omegaD, so
    // damping has to stay below 1.
    const double b = (speed + decay * offset) / omegaD;
    return { envelope * (a * cosine + b * sine),
        envelope * (-decay * (a * cosine + b * sine) + omegaD * (b * cosine - a * sine)) };
}
