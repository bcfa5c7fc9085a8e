#pragma once

#include "engine/EngineFakes.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// What "settings.json" holds right now, read from the disk rather than from the store, so a
// test sees what a control really saved.
inline QJsonObject storedSettings(const ModelRig &rig)
{
    QFile file(rig.defaults->filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The file's bytes, to show that something wrote nothing.
inline QByteArray storedBytes(const ModelRig &rig)
{
    QFile file(rig.defaults->filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
