#include "panels/InterventionRoot.h"

InterventionRoot::InterventionRoot(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
