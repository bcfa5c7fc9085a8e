#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// The editor of the calendar's focus words: the words on one line ("None" when there are none)
// with a "Clear" button, and a field to add one. Words are kept as typed, ends trimmed; a word
// already listed in any letter case is not added again. Like the other list editors it shows
// what setWords() gives it and announces every edit with wordsEdited().
class KeywordListEditor : public QWidget
{
    Q_OBJECT

public:
    // The line shows at most this many characters of words; the rest are counted.
    static constexpr qsizetype maxShownCharacters = 400;

    explicit KeywordListEditor(QWidget *parent = nullptr);

    // The words as the line shows them: "None", or the words that fit in maxShownCharacters
    // (a longer first word cut with "…") and "and N more" for the rest, so that a settings file
    // written by hand with a hundred thousand words costs the pane nothing.
    static QString shownWords(const QStringList &words);

    void setWords(const QStringList &words);
    QStringList words() const { return m_words; }

signals:
    void wordsEdited(const QStringList &words);

private:
    void add(const QString &typed);
    void redraw();

    QStringList m_words;
    QLabel *m_value = nullptr;
    QPushButton *m_clear = nullptr;
};
