// The surprises' galleries and guest cards.

#include "snapshots/StagedRun.h"

QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> Snapshotter::surpriseShots(AppModel &)
{
    return {};
}
