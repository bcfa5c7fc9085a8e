#pragma once

#include <QWidget>

class AppModel;

// The gear button at the end of the popover's header row and the menu it opens.
class GearMenu : public QWidget
{
    Q_OBJECT

public:
    explicit GearMenu(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
