#include "app/FocusFilter.h"

#include "engine/AppModel.h"

FocusFilter::FocusFilter(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
{ }

FocusFilter::~FocusFilter() = default;

void FocusFilter::applyFromScript(bool workHours, bool quiet)
{
    if (m_model)
        m_model->applyFocusFilter(workHours, quiet);
}

QString FocusFilter::displayTitle(bool workHours, bool quiet)
{
    if (quiet)
        return QStringLiteral("Quiet");
    if (workHours)
        return QStringLiteral("Work hours");
    return QStringLiteral("No change");
}
