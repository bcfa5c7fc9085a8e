#include "settings/PaneForms.h"

#include "engine/AppModel.h"
#include "settings/FocusPane.h"
#include "settings/GeneralPane.h"

#include <QWidget>

namespace PaneForms {

QWidget *make(SettingsPane pane, AppModel &model, QWidget *parent)
{
    switch (pane) {
    case SettingsPane::general: return new GeneralPane(model, parent);
    case SettingsPane::focus: return new FocusPane(model, parent);
    default:
        return nullptr;
    }
}

} // namespace PaneForms
