#include "storage/LocalTime.h"

#include <cstdlib>
#include <string>

namespace {

constexpr qint64 spanMs = 15 * 60 * 1000;

struct Known
{
    qint64 span = 0;
    int offset = 0;
    bool set = false;
    std::string zone; // the TZ variable it was found under
};

qint64 spanOf(qint64 msecs)
{
    // Floor division, so moments before 1970 fall into the span that holds them.
    return msecs >= 0 ? msecs / spanMs : -((-msecs + spanMs - 1) / spanMs);
}

} // namespace

QDateTime LocalTime::of(const QDateTime &moment)
{
    if (!moment.isValid())
        return moment.toLocalTime();
    thread_local Known known;
    const char *variable = std::getenv("TZ");
    const std::string zone = variable ? std::string(1, '=') + variable : std::string();
    const qint64 span = spanOf(moment.toMSecsSinceEpoch());
    if (!known.set || known.span != span || known.zone != zone) {
        const QDateTime local = moment.toLocalTime();
        if (!local.isValid())
            return local;
        known = Known { span, local.offsetFromUtc(), true, zone };
    }
    return moment.toOffsetFromUtc(known.offset);
}
