#pragma once

#include <QString>

#include <optional>

// What one member shares with a buddy room. Mood, phase and costume travel as their case names,
// so a member running another version still reads.
struct BuddyStatus
{
    QString id;
    QString name;
    QString mood;
    QString phase;
    // Minutes left in the member's focus session or break; absent when neither runs.
    std::optional<int> minutesLeft;
    // Sent as "caught".
    int catches = 0;
    // Only when the member shares it.
    std::optional<QString> task;
    std::optional<QString> costume;

    bool operator==(const BuddyStatus &) const = default;

    // Trimmed of white space and line breaks at both ends, cut to its first 24 user-perceived
    // characters (not bytes, so an emoji is never split); an empty result becomes "Buddy".
    static QString cleanName(const QString &name);
};
