#pragma once

#include "storage/SettingsTypes.h"

// The order the application lists are shown in: by display name, ascending, compared as
// Unicode scalar values after canonical composition (so "Zoom" comes before "arc", and a name
// typed with a combining accent sorts with its composed twin). Not localised. Rules with equal
// names keep their stored order. Only the rows are sorted; the stored list keeps its order.
namespace RuleOrder {

bool lessByName(const QString &a, const QString &b);
AppRuleList sorted(const AppRuleList &rules);

} // namespace RuleOrder
