/*
 * Shows a list of words as one line of text and lets the user add to it or empty it. The input row
 * and the Clear button both change the list through setWords(), which stores and redraws, and then
 * emit wordsEdited(). setWords() itself emits nothing, so an owner can pass the stored list back
 * in without starting a loop.
 */
#include "settings/KeywordListEditor.h"

#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/ListEdits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KeywordListEditor::KeywordListEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *line = new QWidget(this);
    auto *lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Focus words"), line);
    label->setTextFormat(Qt::PlainText);
    lineLayout->addWidget(label);
    lineLayout->addStretch(1);
    m_value = new QLabel(line);
    m_value->setObjectName(QStringLiteral("words"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setWordWrap(true);
    FormStyle::makeSecondary(m_value);
    lineLayout->addWidget(m_value);
    m_clear = new QPushButton(QStringLiteral("Clear"), line);
    m_clear->setObjectName(QStringLiteral("clear"));
    lineLayout->addWidget(m_clear);
    layout->addWidget(line);
    layout->addWidget(FormGroup::inputRow(QStringLiteral("Add a word"), QStringLiteral("e.g. Heads down"),
        [this](const QString &typed) { add(typed); }, this));

    connect(m_clear, &QPushButton::clicked, this, [this] {
        setWords({});
        emit wordsEdited(m_words);
    });
    // Comes last, as redraw() needs both m_value and m_clear.
    redraw();
}

void KeywordListEditor::setWords(const QStringList &words)
{
    m_words = words;
    redraw();
}

void KeywordListEditor::add(const QString &typed)
{
    if (const std::optional<QStringList> longer = ListEdits::addKeyword(m_words, typed)) {
        setWords(*longer);
        emit wordsEdited(m_words);
    }
}

QString KeywordListEditor::shownWords(const QStringList &words)
{
    if (words.isEmpty())
        return QStringLiteral("None");
    QString shown;
    qsizetype count = 0;
    for (const QString &word : words) {
        const QString separated = count == 0 ? word : QStringLiteral(", ") + word;
        // The separator counts toward the limit. With three words of 250 characters the second
        // would make 250 + 252 = 502, over 400, so the line shows the first and " and 2 more".
        if (shown.size() + separated.size() > maxShownCharacters) {
            if (count == 0) {
                // A first word of 500 characters becomes 399 plus the ellipsis, exactly 400, and
                // counts as shown.
                shown = word.left(maxShownCharacters - 1) + QChar(0x2026);
                ++count;
            }
            break;
        }
        shown += separated;
        ++count;
    }
    // The loop stops at the first word that does not fit, so the rest is the tail of the list.
    // This ending comes on top of the limit.
    if (count < words.size())
        shown += QStringLiteral(" and ") + QString::number(words.size() - count) + QStringLiteral(" more");
    return shown;
}

void KeywordListEditor::redraw()
{
    m_value->setText(shownWords(m_words));
    m_clear->setVisible(!m_words.isEmpty());
}
