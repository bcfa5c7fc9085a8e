#pragma once

#include "storage/EnumNames.h"

// What the companion wears over its eyes on a special day. The case names travel in a buddy's
// status on the local network, so they must never change; fromString<Costume> refuses any
// other spelling.
enum class Costume { partyHat, heart, paperclipBrows, eggshell, eyepatch, catEars, pumpkin, santaHat };
template <> struct EnumNames<Costume>
{
    static constexpr std::array names { "partyHat", "heart", "paperclipBrows", "eggshell", "eyepatch", "catEars",
        "pumpkin", "santaHat" };
};
