/*
 * Maps each accessory to the id of a trophy in the achievement catalogue; a value outside the
 * enumeration gives a null string.
 */
#include "storage/EyeAccessory.h"

QString unlockingTrophy(EyeAccessory accessory)
{
    switch (accessory) {
    case EyeAccessory::partyHat:
        return QStringLiteral("first");
    case EyeAccessory::headband:
        return QStringLiteral("cleanTen");
    case EyeAccessory::crown:
        return QStringLiteral("days7");
    case EyeAccessory::halo:
        return QStringLiteral("spotless");
    }
    return QString();
}
