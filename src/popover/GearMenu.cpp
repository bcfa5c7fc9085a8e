#include "popover/GearMenu.h"

GearMenu::GearMenu(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
