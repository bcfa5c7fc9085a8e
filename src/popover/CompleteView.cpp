#include "popover/CompleteView.h"

CompleteView::CompleteView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
