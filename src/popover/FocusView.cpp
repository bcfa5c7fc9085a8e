#include "popover/FocusView.h"

FocusView::FocusView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
