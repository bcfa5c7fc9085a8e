#include "settings/PaneForms.h"

#include "engine/AppModel.h"
#include "settings/CoachingPane.h"
#include "settings/StartingPane.h"

#include <QWidget>

namespace PaneForms {

QWidget *make(SettingsPane pane, AppModel &model, QWidget *parent)
{
    switch (pane) {
    case SettingsPane::starting:
        return new StartingPane(model.settings(), parent);
    case SettingsPane::coaching:
        return new CoachingPane(model.settings(), parent);
    default:
        return nullptr;
    }
}

} // namespace PaneForms
