#pragma once

#include "sensing/ModeTypes.h"
#include "storage/PlanFile.h"

#include <QList>
#include <QWidget>

#include <optional>

class AppModel;
class ChoiceChip;
class LinkButton;
class PaperField;
class PlanItemRow;
class QLabel;
class QVBoxLayout;

// Today's plan: the date, a headline, the link that brings last time's unfinished tasks
// forward, one row per task of today, the field with its estimate (and, with task kinds on,
// kind) chips, and the day summed up in one line. It grows with its list. Changes go through
// the plan's store; the page keeps only the draft, the estimate and the kind.
class PlanView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultEstimate = 45;
    static const QList<int> &estimates();

    explicit PlanView(AppModel &model, QWidget *parent = nullptr);

    void refresh();

    int estimate() const { return m_estimate; }
    std::optional<TaskKind> kind() const { return m_kind; }

    QLabel *dateLabel() const { return m_date; }
    QLabel *headline() const { return m_headline; }
    LinkButton *carryOverLink() const { return m_carry; }
    QList<PlanItemRow *> rows() const { return m_rows; }
    PaperField *field() const { return m_field; }
    QList<ChoiceChip *> estimateChips() const { return m_estimateChips; }
    QList<ChoiceChip *> kindChips() const { return m_kindChips; }
    QWidget *kindRow() const { return m_kindRow; }
    QLabel *summary() const { return m_summary; }

private:
    void add();
    void chooseEstimate(int minutes);
    void chooseKind(TaskKind kind);
    void refreshChips();
    void refreshRows(const QList<PlanItem> &items);

    AppModel &m_model;
    int m_estimate = defaultEstimate;
    std::optional<TaskKind> m_kind;

    QLabel *m_date = nullptr;
    QLabel *m_headline = nullptr;
    QWidget *m_carryHolder = nullptr;
    LinkButton *m_carry = nullptr;
    QWidget *m_rowsHolder = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
    QList<PlanItemRow *> m_rows;
    PaperField *m_field = nullptr;
    QList<ChoiceChip *> m_estimateChips;
    QWidget *m_kindRow = nullptr;
    QList<ChoiceChip *> m_kindChips;
    QWidget *m_summaryHolder = nullptr;
    QLabel *m_summary = nullptr;
};
