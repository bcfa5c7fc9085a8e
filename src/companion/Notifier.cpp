/*
 * Passes notifications on to one shared sink that it does not own. The QPointer turns null when
 * the sink is destroyed, and posts are then dropped silently.
 */
#include "companion/Notifier.h"

#include "platform/NotificationSink.h"

#include <QPointer>

namespace {

QPointer<NotificationSink> &currentSink()
{
    static QPointer<NotificationSink> sink;
    return sink;
}

} // namespace

void Notifier::setSink(NotificationSink *sink)
{
    currentSink() = sink;
}

NotificationSink *Notifier::sink()
{
    return currentSink().data();
}

void Notifier::post(const QString &title, const QString &body)
{
    if (NotificationSink *target = sink())
        target->post(title, body);
}
