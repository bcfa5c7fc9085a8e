#pragma once

// An underdamped spring in closed form: exact for any step, so a late frame lands where the
// motion would have been anyway. `response` is the period of the undamped spring in seconds;
// `damping` the fraction of critical damping (below 1, so it overshoots a little).
struct DampedSpring
{
    double response;
    double damping;

    struct State
    {
        double offset;
        double speed;
    };
    // Where a motion that started `offset` from the rest point, moving at `speed`, is after
    // `seconds`.
    State after(double seconds, double offset, double speed) const;
    // The way from 0 to 1 from rest: the value after `seconds`.
    double fromRest(double seconds) const { return 1 - after(seconds, 1, 0).offset; }
};
