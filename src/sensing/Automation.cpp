/*
 * Puts a consent status into words, keeping the number of an unlisted code visible: -50 reads
 * "Unavailable (-50)".
 */
#include "sensing/Automation.h"

QString Automation::describe(qint32 status)
{
    switch (status) {
    case allowed:
        return QStringLiteral("Allowed");
    case denied:
        return QStringLiteral("Denied");
    case notAsked:
        return QStringLiteral("Not asked yet");
    case notRunning:
        return QStringLiteral("Not running");
    default:
        return QStringLiteral("Unavailable (") + QString::number(status) + QLatin1Char(')');
    }
}
