#pragma once

#include <QAbstractButton>

// A button that stands for one choice: checked while it is chosen. A click only reports itself;
// the owner decides what becomes chosen, so nothing, a click or a screen reader, flips the state
// behind the owner's back. Screen readers hear a choice of one among several as a radio button
// and a choice that stands alone (a day of a week) as a check box; their press and toggle
// actions are a click.
class ChoiceButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Pick {
        one, // one of a group: choosing it drops the others
        many, // on or off by itself
    };

    explicit ChoiceButton(Pick pick, QWidget *parent = nullptr);

    // Gives another checkable button class of Zy's own the same face on the accessibility bus:
    // a segment whose group acts on its click (QButtonGroup::idClicked) would otherwise be
    // checked by a screen reader's toggle with nothing chosen. A plain Qt button class keeps
    // Qt's own face.
    static void exposeAsChoice(QAbstractButton *button, Pick pick);

    Pick pick() const { return m_pick; }
    bool chosen() const { return isChecked(); }

protected:
    // Clicking never flips the state by itself.
    void nextCheckState() override { }

private:
    Pick m_pick;
};
