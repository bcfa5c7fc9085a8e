/*
 * Answers both questions from one shared source pointer, and with false while there is none.
 */
#include "companion/MediaInUse.h"

#include "platform/MediaDevicesInUse.h"

#include <QPointer>

namespace {

QPointer<MediaDevicesInUse> &currentSource()
{
    // QPointer turns null when the object is destroyed, so a later question gets false instead of
    // reaching a dead object.
    static QPointer<MediaDevicesInUse> source;
    return source;
}

} // namespace

void MediaInUse::setSource(MediaDevicesInUse *source)
{
    currentSource() = source;
}

MediaDevicesInUse *MediaInUse::source()
{
    return currentSource().data();
}

bool MediaInUse::microphone()
{
    MediaDevicesInUse *devices = source();
    return devices && devices->microphoneInUse();
}

bool MediaInUse::camera()
{
    MediaDevicesInUse *devices = source();
    return devices && devices->cameraInUse();
}
