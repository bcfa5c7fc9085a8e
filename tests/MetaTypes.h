#pragma once

// The types that tests of one folder take as columns of their data rows, declared to Qt's
// meta-type system once: a folder's tests are compiled as one unit (GroupedTest.h).

#include "buddies/BuddyRoom.h"
#include "companion/Personality.h"
#include "panels/FloatingPanel.h"
#include "sensing/ActivitySnapshot.h"
#include "sensing/ExternalCommand.h"
#include "storage/HistoryFile.h"
#include "storage/KeyCombo.h"
#include "storage/SettingsTypes.h"

#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>

#include <optional>

Q_DECLARE_METATYPE(ActivitySnapshot)
Q_DECLARE_METATYPE(AppRuleList)
Q_DECLARE_METATYPE(BuddyRole)
Q_DECLARE_METATYPE(DayStats)
Q_DECLARE_METATYPE(ExternalCommand)
Q_DECLARE_METATYPE(FloatingPanel::Placement)
Q_DECLARE_METATYPE(Personality)
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<KeyCombo>)
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(std::optional<QString>)
