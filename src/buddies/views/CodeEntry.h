#pragma once

#include "buddies/BuddyRoom.h"

#include <QWidget>

class AppModel;
class InkButton;
class LinkButton;
class QLabel;
class QLineEdit;

// Where the user types the four-digit code from the host's screen. Only numbers stay in the
// field, at most four; the fourth sends the code at once. "Cancel" stops asking.
class CodeEntry : public QWidget
{
    Q_OBJECT

public:
    static constexpr int codeLength = 4;

    CodeEntry(AppModel &model, const NearbyRoom &nearby, QWidget *parent = nullptr);

    // The characters of the text that are numbers in the Unicode sense (any script, fractions,
    // Roman numerals), in order, the first four. Counted in user-visible characters.
    static QString filter(const QString &text);
    // User-visible characters (grapheme clusters) of a text.
    static int characters(const QString &text);

    const NearbyRoom &nearby() const { return m_nearby; }
    QString prompt() const;
    QLineEdit *field() const { return m_field; }
    InkButton *joinButton() const { return m_join; }
    LinkButton *cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void edited(const QString &text);
    // Sends a complete code: the field is emptied first, then the room joins with it.
    void submit();

    BuddyRoom &m_room;
    NearbyRoom m_nearby;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_field = nullptr;
    InkButton *m_join = nullptr;
    LinkButton *m_cancel = nullptr;
};
