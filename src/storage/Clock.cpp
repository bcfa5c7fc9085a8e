#include "storage/Clock.h"

namespace {
class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
}

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}
