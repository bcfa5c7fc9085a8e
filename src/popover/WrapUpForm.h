#pragma once

#include "companion/views/ChoiceButton.h"
#include "companion/views/SessionParts.h"
#include "storage/PlanFile.h"

#include <QAbstractButton>

#include <optional>

class AppModel;
class InkButton;
class MicroLabel;
class PaperField;
class ReadingStop;
class SettingsStore;
class SoftButton;
struct CompletedSession;

// One outcome chip of the wrap-up form: lime and bold when chosen; the whole box takes clicks.
class OutcomeChip : public ChoiceButton
{
    Q_OBJECT

public:
    OutcomeChip(Outcome outcome, QWidget *parent = nullptr);
    Outcome outcome() const { return m_outcome; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Outcome m_outcome;
};

// The form after a session: its name, how it went, the next step. Compact inside the
// session-done card. It keeps only what is typed and chosen; every save goes through the model.
class WrapUpForm : public RoundedBox
{
    Q_OBJECT

public:
    WrapUpForm(AppModel &model, bool compact, QWidget *parent = nullptr);

    // Whether a finished session asks for the form: it has no name, or breadcrumbs are on, or
    // the daily plan is on and it came from a plan item.
    static bool needed(const CompletedSession &session, const SettingsStore &settings);

    void refresh();
    // Saves what is filled in; nothing when it cannot be saved yet (Return in an empty field).
    void save();
    // Return in a field: saves, or, when only the answer is missing, takes the keyboard to the
    // answers; what was typed stays.
    void submit();
    // Before the screen or card moves on: what was typed or chosen is saved when it can be, so a
    // "TAKE A BREAK" or "Finish" after an answer and a next step loses neither.
    void keepEntries();
    bool canSave() const;
    QString savedLine() const;

    PaperField *nameField() const { return m_name; }
    // Under the name field while a paste went beyond the longest task.
    QLabel *nameLimitLine() const { return m_nameLimit; }
    PaperField *nextField() const { return m_next; }
    OutcomeChip *chip(Outcome outcome) const;
    SoftButton *planButton() const { return m_plan; }
    InkButton *saveButton() const { return m_save; }
    QLabel *savedLabel() const { return m_saved; }
    // The stop of the keyboard that says the saved line.
    QWidget *savedStop() const;
    std::optional<Outcome> outcome() const { return m_outcome; }

protected:
    // Return in the form presses the push button that has the keyboard and saves from a field,
    // and neither reaches the screen's default button; on a choice it chooses in the card and
    // goes on to the completion screen's default button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(Outcome outcome);
    void clearEntries();

    AppModel &m_model;
    bool m_compact;
    std::optional<Outcome> m_outcome;
    bool m_wasSaved = false;

    QWidget *m_nameSection = nullptr;
    MicroLabel *m_nameLabel = nullptr;
    PaperField *m_name = nullptr;
    QLabel *m_nameLimit = nullptr;
    QWidget *m_outcomeSection = nullptr;
    MicroLabel *m_outcomeLabel = nullptr;
    QList<OutcomeChip *> m_chips;
    PaperField *m_next = nullptr;
    SoftButton *m_plan = nullptr;
    InkButton *m_save = nullptr;
    ReadingStop *m_savedRow = nullptr;
    QLabel *m_saved = nullptr;
};
