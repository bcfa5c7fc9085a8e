#pragma once

#include <QString>
#include <QtGlobal>

// Status codes of a browser's automation consent, as the permission checks report them.
namespace Automation {

constexpr qint32 allowed = 0;
constexpr qint32 denied = -1743;
constexpr qint32 notAsked = -1744;
constexpr qint32 notRunning = -600;

// The status in words for the settings window; unknown codes are errors of the check itself
// and are shown with their number.
QString describe(qint32 status);

} // namespace Automation
