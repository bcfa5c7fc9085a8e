#include "snapshots/Snapshotter.h"

namespace Snapshotter {

void run(const QString &directory)
{
    Q_UNUSED(directory);
}

} // namespace Snapshotter
