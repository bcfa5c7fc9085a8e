#pragma once

#include "storage/EnumNames.h"

// The background sounds a session can play; off plays nothing.
enum class AmbientSound { off, brown, pink, cafe };
template<>
struct EnumNames<AmbientSound>
{
    static constexpr std::array names{"off", "brown", "pink", "cafe"};
};
