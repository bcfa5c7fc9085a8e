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
    explicit KeywordListEditor(QWidget *parent = nullptr);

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
