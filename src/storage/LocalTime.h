#pragma once

#include <QDateTime>

// Moments as the local wall clock shows them. Converting to local time asks the C library, which
// looks at the time-zone file again on every call; the engine converts its clock several times a
// second. The local offset found for a moment is kept for the quarter of an hour (in UTC) around
// it, so a tick converts without the library. Offsets change only at transitions, which fall on
// whole quarter hours, and a change of the TZ variable is noticed at once; a new system zone
// file is taken up within the quarter hour.
namespace LocalTime {

// The same instant with the local offset it has then; date() and time() are the local ones.
// An invalid moment stays invalid.
QDateTime of(const QDateTime &moment);

} // namespace LocalTime
