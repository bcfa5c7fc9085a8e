#pragma once

#include <QWidget>

#include <optional>

class AppModel;
class ChoiceChip;
class QLabel;
class WhileShown;

// Deep or shallow work for the next session, written to the model's draft kind; clicking the
// chosen kind again chooses none. While "Deep" is chosen a line tells the user's best stretch
// for deep work, from the last two weeks of history.
class KindPicker : public QWidget
{
    Q_OBJECT

public:
    explicit KindPicker(AppModel &model, QWidget *parent = nullptr);

    ChoiceChip *deepButton() const { return m_deep; }
    ChoiceChip *shallowButton() const { return m_shallow; }
    // The hint shown now; empty when none is.
    QString hintText() const;

    void refresh();

private:
    void pick(int kind);

    AppModel &m_model;
    WhileShown *m_whileShown = nullptr;
    ChoiceChip *m_deep = nullptr;
    ChoiceChip *m_shallow = nullptr;
    QLabel *m_hint = nullptr;
};
