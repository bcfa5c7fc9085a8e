#pragma once

#include <QString>

// What one member shares with a buddy room. For now only the name cleaning that every display
// name goes through, the user's own included.
struct BuddyStatus
{
    // Trimmed of white space and line breaks at both ends, cut to its first 24 user-perceived
    // characters (not bytes, so an emoji is never split); an empty result becomes "Buddy".
    static QString cleanName(const QString &name);
};
