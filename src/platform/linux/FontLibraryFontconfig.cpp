#include "platform/FontLibrary.h"

#include <fontconfig/fontconfig.h>

namespace FontLibrary {

void settle()
{
    // The configuration Qt's font database uses is the library's current one: read it now, and
    // turn its rescan interval to 0, which switches the looks off.
    if (!FcInit())
        return;
    if (FcConfig *config = FcConfigGetCurrent())
        FcConfigSetRescanInterval(config, 0);
}

bool rescans()
{
    FcConfig *config = FcConfigGetCurrent();
    return config && FcConfigGetRescanInterval(config) != 0;
}

} // namespace FontLibrary
