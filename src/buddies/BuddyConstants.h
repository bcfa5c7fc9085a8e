#pragma once

#include <QByteArrayView>

// Fixed bytes of the buddy protocol. Every copy of Zy must carry exactly these, or no two copies
// can derive matching keys; changing one is a new protocol version (the label ends in it).
namespace BuddyConstants {

// Prefixes every key-derivation info string: protocol and version, 12 bytes.
inline constexpr QByteArrayView keyLabel("zy-buddies/1");
// Put before the join code to form the pairing secret, 8 bytes.
inline constexpr QByteArrayView pairingPrefix("zy-pair:");
// Names the key of frames the guest sends to the host (7 bytes) and of frames the host sends to
// the guest (8 bytes).
inline constexpr QByteArrayView hostBoundWord("to-host");
inline constexpr QByteArrayView guestBoundWord("to-guest");

static_assert(keyLabel.size() == 12);
static_assert(pairingPrefix.size() == 8);
static_assert(hostBoundWord.size() == 7);
static_assert(guestBoundWord.size() == 8);

} // namespace BuddyConstants
