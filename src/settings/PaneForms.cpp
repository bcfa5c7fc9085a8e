#include "settings/PaneForms.h"

#include "engine/AppModel.h"

#include <QWidget>

namespace PaneForms {

QWidget *make(SettingsPane pane, AppModel &model, QWidget *parent)
{
    Q_UNUSED(model);
    Q_UNUSED(parent);
    switch (pane) {
    default:
        return nullptr;
    }
}

} // namespace PaneForms
