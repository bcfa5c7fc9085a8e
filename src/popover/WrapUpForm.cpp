#include "popover/WrapUpForm.h"

WrapUpForm::WrapUpForm(AppModel &model, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_compact(compact)
{ }

bool WrapUpForm::needed(const CompletedSession &, const SettingsStore &)
{
    return false;
}
