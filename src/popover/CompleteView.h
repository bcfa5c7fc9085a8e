#pragma once

#include "storage/PlanFile.h"

#include <QWidget>

#include <optional>

class AppModel;
class ClampedLabel;
class CompanionEyes;
class HandNote;
class InkButton;
class QLabel;
class SoftButton;
class StackedHeadline;
class StatusPill;
class WrapUpForm;

// The popover's screen between a finished (or stopped) session and what comes next: the result,
// the numbers, the wrap-up form when one is due, and the ways on.
class CompleteView : public QWidget
{
    Q_OBJECT

public:
    // The minutes line keeps to this many lines, however long the task.
    static constexpr int minutesLines = 3;

    explicit CompleteView(AppModel &model, QWidget *parent = nullptr);

    void refresh();

    StatusPill *pill() const { return m_pill; }
    StackedHeadline *headline() const { return m_headline; }
    ClampedLabel *minutesLine() const { return m_minutes; }
    QLabel *numbersLine() const { return m_numbers; }
    WrapUpForm *wrapUp() const { return m_form; }
    InkButton *breakButton() const { return m_break; }
    SoftButton *nextButton() const { return m_next; }
    SoftButton *finishButton() const { return m_finish; }
    CompanionEyes *eyes() const { return m_eyes; }

protected:
    // Return presses the push button that has the keyboard; on a choice (the wrap-up's outcomes)
    // or with none, it takes the break, unless it was typed into one of the form's fields.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish();
    // The wrap-up's entries, saved before the screen moves on.
    void keepEntries();
    void elideNext();

    AppModel &m_model;
    StatusPill *m_pill = nullptr;
    StackedHeadline *m_headline = nullptr;
    HandNote *m_note = nullptr;
    CompanionEyes *m_eyes = nullptr;
    QWidget *m_group = nullptr;
    ClampedLabel *m_minutes = nullptr;
    QLabel *m_numbers = nullptr;
    QWidget *m_formHolder = nullptr;
    WrapUpForm *m_form = nullptr;
    InkButton *m_break = nullptr;
    SoftButton *m_next = nullptr;
    SoftButton *m_finish = nullptr;
    // The plan item "Next: " offers, as last drawn.
    std::optional<PlanItem> m_nextItem;
    QString m_nextTitle;
};
