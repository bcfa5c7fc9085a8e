#include "panels/NudgeRoot.h"

NudgeRoot::NudgeRoot(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
