#include "popover/BreakView.h"

BreakView::BreakView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
