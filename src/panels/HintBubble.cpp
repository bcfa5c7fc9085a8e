#include "panels/HintBubble.h"

HintBubble::HintBubble(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{ }
