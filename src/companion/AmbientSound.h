#pragma once

#include "storage/EnumNames.h"

#include <QString>
#include <QStringList>

// The background sounds a session can play; off plays nothing.
enum class AmbientSound { off, brown, pink, cafe };
template <> struct EnumNames<AmbientSound>
{
    static constexpr std::array names { "off", "brown", "pink", "cafe" };
};

// The folders the program's own resources are looked up in (ResourceBundle::resourceFolders).
QStringList ambientResourceFolders();

// A loop of a few minutes is a few megabytes; a larger file is not the café.
constexpr qint64 maxCafeLoopBytes = 64 * 1024 * 1024;

// The café loop "ambient-cafe.mp3" in the first folder that has it as a regular file of at most
// maxCafeLoopBytes; empty when none does.
QString cafeLoopFile(const QStringList &folders = ambientResourceFolders());

// Whether the sound can be played at all. The noises are made on the fly; the café needs its
// recording, which is not part of every installation.
bool isAvailable(AmbientSound sound, const QStringList &folders = ambientResourceFolders());
