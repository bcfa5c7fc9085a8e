#pragma once

#include "storage/SettingsTypes.h"

#include <QList>
#include <QStringList>

// The factory lists: the defaults of the list settings and what "Restore default lists" puts
// back. Applications are named by their desktop-file id where they have one.
namespace Defaults {

const AppRuleList &relevantApps();
const AppRuleList &distractingApps();
const QStringList &relevantDomains();
const QStringList &distractingDomains();

// Monday to Friday, as weekday numbers with 1 = Sunday.
const QList<int> &workDays();
const QStringList &calendarKeywords();

} // namespace Defaults
