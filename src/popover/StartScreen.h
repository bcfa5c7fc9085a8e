#pragma once

#include "popover/StartText.h"

#include <QList>
#include <QWidget>

#include <optional>

class AppModel;
class CompanionEyes;
class DurationPicker;
class GearMenu;
class HandNote;
class InkButton;
class KindPicker;
class LinkButton;
class PaperField;
class PermissionNudge;
class PlanPicker;
class QLabel;
class QVBoxLayout;
class SoftButton;
class StackedHeadline;
class SuggestionChip;
class WhileShown;
class WorkdayLine;

// The popover's main screen while no session runs: name the task, pick a length and start, or
// take one of the offers around the field (the guessed task, the breadcrumb left last time,
// today's plan, the recent tasks). The draft lives in the model; the screen only decides what to
// show and which model action a control calls, and redraws whenever what it reads changes.
class StartScreen : public QWidget
{
    Q_OBJECT

public:
    explicit StartScreen(AppModel &model, QWidget *parent = nullptr);

    // The title over the field.
    static QString title();

    // What the screen offers for the model's current state.
    StartText::Offers offers() const;

    PaperField *taskField() const { return m_task; }
    PaperField *stepField() const { return m_step; }
    // Under the task field while a paste or key went beyond the longest task.
    QLabel *taskLimitLine() const { return m_taskLimit; }
    StackedHeadline *titleView() const { return m_title; }
    InkButton *startButton() const { return m_start; }
    SoftButton *justGoButton() const { return m_justGo; }
    SuggestionChip *guessChip() const { return m_guessChip; }
    SuggestionChip *pickUpChip() const { return m_pickUpChip; }
    PlanPicker *planPicker() const { return m_planPicker; }
    DurationPicker *durationPicker() const { return m_duration; }
    KindPicker *kindPicker() const { return m_kind; }
    QList<LinkButton *> recentRows() const { return m_recentRows; }
    HandNote *note() const { return m_note; }
    WorkdayLine *workdayLine() const { return m_workday; }
    PermissionNudge *permissionNudge() const { return m_permission; }
    // The top padding of the pick-up chip's slot (12 alone, 6 under the guess chip).
    int pickUpGap() const;

    // Sets every piece from the model.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void submit();
    void justGo();
    void draftTaskChanged();
    void setRecent(const QStringList &names);

    AppModel &m_model;
    WhileShown *m_whileShown = nullptr;
    CompanionEyes *m_eyes = nullptr;
    GearMenu *m_gear = nullptr;
    StackedHeadline *m_title = nullptr;
    QWidget *m_guessSlot = nullptr;
    SuggestionChip *m_guessChip = nullptr;
    QWidget *m_pickUpSlot = nullptr;
    SuggestionChip *m_pickUpChip = nullptr;
    QWidget *m_planSlot = nullptr;
    PlanPicker *m_planPicker = nullptr;
    PaperField *m_task = nullptr;
    QLabel *m_taskLimit = nullptr;
    QWidget *m_stepSlot = nullptr;
    PaperField *m_step = nullptr;
    QWidget *m_recentSlot = nullptr;
    QVBoxLayout *m_recentLayout = nullptr;
    QList<LinkButton *> m_recentRows;
    QStringList m_recentNames;
    // The made-later rows the Tab order was last put in place with.
    std::optional<QList<QWidget *>> m_chainedRows;
    DurationPicker *m_duration = nullptr;
    QWidget *m_kindSlot = nullptr;
    KindPicker *m_kind = nullptr;
    InkButton *m_start = nullptr;
    SoftButton *m_justGo = nullptr;
    QWidget *m_noteSlot = nullptr;
    HandNote *m_note = nullptr;
    QWidget *m_gap = nullptr;
    QWidget *m_permissionSlot = nullptr;
    PermissionNudge *m_permission = nullptr;
    QWidget *m_workdaySlot = nullptr;
    WorkdayLine *m_workday = nullptr;
};
