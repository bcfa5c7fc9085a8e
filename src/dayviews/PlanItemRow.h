#pragma once

#include "dayviews/ItemRow.h"
#include "storage/PlanFile.h"

class AppModel;
class ClampedLabel;
class LinkButton;
class QLabel;

// One task of today's plan: the done toggle, the text over its detail line (estimate, time
// spent, kind; alarm-red once more than five minutes over), and while the pointer is over the
// row "Start" (when the task is open and no focus session runs) and delete.
class PlanItemRow : public ItemRow
{
    Q_OBJECT

public:
    static constexpr int height = 40;

    PlanItemRow(AppModel &model, const PlanItem &item, QWidget *parent = nullptr);

    const PlanItem &item() const { return m_item; }
    void setItem(const PlanItem &item);
    // Shows or hides "Start" for the model's phase now.
    void refreshTrailing();

    DoneToggle *toggle() const { return m_toggle; }
    ClampedLabel *textLabel() const { return m_text; }
    QLabel *detailLabel() const { return m_detail; }
    LinkButton *startButton() const { return m_start; }
    RowIconButton *deleteButton() const { return m_delete; }

protected:
    void hoverChanged() override { refreshTrailing(); }

private:
    void refresh();

    AppModel &m_model;
    PlanItem m_item;
    DoneToggle *m_toggle = nullptr;
    ClampedLabel *m_text = nullptr;
    QLabel *m_detail = nullptr;
    LinkButton *m_start = nullptr;
    RowIconButton *m_delete = nullptr;
};
