#pragma once

#include "companion/Personality.h"
#include "panels/NudgeFrame.h"

class AppModel;
class InkButton;
class LinkRow;

// At the start of a break: the thoughts thrown into the jar are waiting to be dealt with.
class JarTimeCard : public NudgeFrame
{
    Q_OBJECT

public:
    JarTimeCard(AppModel &model, int count, QWidget *parent = nullptr);

    static QString headlineFor(Personality personality);

    InkButton *openButton() const { return m_open; }
    LinkRow *links() const { return m_links; }

    void refresh();

private:
    AppModel &m_model;
    int m_count = 0;
    InkButton *m_open = nullptr;
    LinkRow *m_links = nullptr;
};
