#pragma once

#include "storage/EnumNames.h"

#include <QString>

// What the companion's eyes can wear; each one is unlocked by a trophy.
enum class EyeAccessory { partyHat, headband, crown, halo };
template<>
struct EnumNames<EyeAccessory>
{
    static constexpr std::array names{"partyHat", "headband", "crown", "halo"};
};

// The id of the trophy that unlocks the accessory.
QString unlockingTrophy(EyeAccessory accessory);
