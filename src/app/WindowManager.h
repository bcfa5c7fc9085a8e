#pragma once

#include "engine/AppModel.h"

#include <QObject>
#include <QPointer>

// The settings and onboarding windows. They do not exist yet: showing either does nothing until
// those windows are built; the launch sequence and the menus already call through here.
class WindowManager : public QObject
{
    Q_OBJECT

public:
    static WindowManager &shared();

    AppModel *model() const { return m_model; }
    // Weak: the delegate owns the model.
    void setModel(AppModel *model);

    void showSettings();
    void showOnboarding();

private:
    using QObject::QObject;

    QPointer<AppModel> m_model;
};
