#pragma once

#include <QWidget>

class AppModel;
class Eyes;
class HandNote;

// The "hmm." bubble, the first quiet sign of drift: the eyes looking sideways and a handwritten
// "hmm." on a paper capsule. It looks the same for every personality and setting, always light,
// and always at its own size, so the panel fits itself to it.
class HintBubble : public QWidget
{
    Q_OBJECT

public:
    static constexpr int bubbleHeight = 44;

    explicit HintBubble(AppModel &model, QWidget *parent = nullptr);

    Eyes *eyes() const { return m_eyes; }
    HandNote *note() const { return m_note; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Eyes *m_eyes = nullptr;
    HandNote *m_note = nullptr;
};
