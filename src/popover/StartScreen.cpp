#include "popover/StartScreen.h"

StartScreen::StartScreen(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
