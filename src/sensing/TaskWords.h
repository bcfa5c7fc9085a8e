#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

// The words of a task text that say what the task is about. Shared by the classifier, the
// learned rules, the task guesser and the research tracking, so all of them agree on what a
// task "mentions".
namespace TaskWords {

// Lower-case filler words that say nothing about a task ("the", "finish", "project", …).
const QSet<QString> &stopwords();

// The lower-case keywords of a text: its runs of letters and digits, minus stopwords, kept when
// they have at least four characters or are a three-character acronym with a letter ("API",
// "Q3A"). A set: order and repeats are lost.
QSet<QString> keywords(QStringView text);

// User-perceived characters (grapheme clusters), so "é" written with a combining accent or a
// flag emoji counts as one.
qsizetype characterCount(QStringView text);

} // namespace TaskWords
