#include "popover/SuspiciousView.h"

SuspiciousView::SuspiciousView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
