#include "sensing/TaskWords.h"

#include <QTextBoundaryFinder>

namespace {

// One code point starting at `index`, and how many UTF-16 units it takes. A lone surrogate
// reads as itself, which is neither a letter nor a number.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype *width)
{
    const QChar first = text[index];
    if (first.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(first, text[index + 1]);
    }
    *width = 1;
    return first.unicode();
}

bool hasLetter(QStringView text)
{
    qsizetype width = 1;
    for (qsizetype i = 0; i < text.size(); i += width) {
        if (QChar::isLetter(codePointAt(text, i, &width)))
            return true;
    }
    return false;
}

void addKeyword(QStringView token, QSet<QString> &result)
{
    QString lower = token.toString().toLower();
    if (TaskWords::stopwords().contains(lower))
        return;
    if (TaskWords::characterCount(lower) >= 4) {
        result.insert(std::move(lower));
        return;
    }
    // Short words are noise unless written as an acronym, and a run of digits ("123") is not one.
    if (TaskWords::characterCount(token) == 3 && token.toString().toUpper() == token && hasLetter(token))
        result.insert(std::move(lower));
}

} // namespace

const QSet<QString> &TaskWords::stopwords()
{
    // Function-local static: built once, and safe if two threads race to the first call.
    static const QSet<QString> words = [] {
        const char *const list[] = { "the", "and", "for", "with", "that", "this", "from", "into", "about", "some",
            "make", "finish", "finally", "work", "working", "study", "write", "read", "reading", "check", "update",
            "start", "today", "thing", "things", "stuff", "just", "more", "need", "should", "would", "could", "then",
            "than", "also", "normal", "project", "task", "research", "learn", "learning", "look", "looking", "plan",
            "planning", "done", "doing", "get", "have", "first", "real", "really", "very" };
        QSet<QString> set;
        for (const char *word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

QSet<QString> TaskWords::keywords(QStringView text)
{
    QSet<QString> result;
    qsizetype start = -1;
    qsizetype width = 1;
    for (qsizetype i = 0; i < text.size(); i += width) {
        const bool inWord = QChar::isLetterOrNumber(codePointAt(text, i, &width));
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            addKeyword(text.mid(start, i - start), result);
            start = -1;
        }
    }
    if (start >= 0)
        addKeyword(text.mid(start), result);
    return result;
}

qsizetype TaskWords::characterCount(QStringView text)
{
    // Plain ASCII is one character per unit, except that CR LF is a single character; this
    // skips the boundary finder for nearly every word and name we meet.
    bool simple = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x7f || c.unicode() == u'\r') {
            simple = false;
            break;
        }
    }
    if (simple)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}
