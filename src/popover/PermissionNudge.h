#pragma once

#include "popover/NoticeStrip.h"

class AppModel;

// The start screen's notice that window titles are wanted but other programs' windows cannot
// be read (no window manager answers, or a Wayland session). "Enable" asks again; the notice
// goes away by itself once windows can be read.
class PermissionNudge : public NoticeStrip
{
    Q_OBJECT

public:
    explicit PermissionNudge(AppModel &model, QWidget *parent = nullptr);

    void refresh();

private:
    AppModel &m_model;
};
