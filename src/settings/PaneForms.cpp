#include "settings/PaneForms.h"

#include "engine/AppModel.h"
#include "settings/ExtrasPane.h"
#include "settings/WorkdayPane.h"

#include <QWidget>

namespace PaneForms {

QWidget *make(SettingsPane pane, AppModel &model, QWidget *parent)
{
    switch (pane) {
    case SettingsPane::workday:
        return new WorkdayPane(model, parent);
    case SettingsPane::extras:
        return new ExtrasPane(model, parent);
    default:
        return nullptr;
    }
}

} // namespace PaneForms
