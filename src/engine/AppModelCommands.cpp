// Commands from outside the running program: zy:// links, automation actions and the desktop's
// Focus filter.

#include "engine/AppModel.h"

#include "storage/SettingsStore.h"

void AppModel::handle(const QUrl &url)
{
    Q_UNUSED(url);
}

void AppModel::perform(const ExternalCommand &command)
{
    Q_UNUSED(command);
}

void AppModel::applyFocusFilter(bool workHours, bool quiet)
{
    Q_UNUSED(workHours);
    Q_UNUSED(quiet);
}
