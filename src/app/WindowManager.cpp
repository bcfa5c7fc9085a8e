#include "app/WindowManager.h"

#include "engine/AppModel.h"

WindowManager &WindowManager::shared()
{
    static WindowManager manager;
    return manager;
}

void WindowManager::setModel(AppModel *model)
{
    m_model = model;
}

void WindowManager::showSettings() { }

void WindowManager::showOnboarding() { }
