#pragma once

#include "storage/PlanFile.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class AppModel;
class QLabel;
class QVBoxLayout;

// One of today's open plan items as a clickable row: an empty ring, the text on one line, the
// kind and the estimate at the right end.
class PlanRow : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PlanRow(const PlanItem &item, QWidget *parent = nullptr);

    const PlanItem &item() const { return m_item; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlanItem m_item;
};

// "Today's plan" on the start screen: the items the screen passes (three at most), each taken
// into the draft with a click, "Edit" for the plan page, and how many more there are.
class PlanPicker : public QWidget
{
    Q_OBJECT

public:
    PlanPicker(AppModel &model, const QList<PlanItem> &items, int more, QWidget *parent = nullptr);

    // Rebuilds the rows only when something changed.
    void setItems(const QList<PlanItem> &items, int more);
    QList<PlanRow *> rows() const { return m_rows; }
    // "+2 more", or empty when not shown.
    QString moreText() const;

private:
    AppModel &m_model;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<PlanRow *> m_rows;
    QList<PlanItem> m_items;
    QLabel *m_more = nullptr;
};
