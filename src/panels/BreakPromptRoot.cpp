#include "panels/BreakPromptRoot.h"

BreakPromptRoot::BreakPromptRoot(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
