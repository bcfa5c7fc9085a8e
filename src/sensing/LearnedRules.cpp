/*
 * Remembers which contexts were accepted for which task words, and looks them up again for a new
 * task. The constructor loads the list from m_file, learn() merges keywords into it and contexts()
 * only reads it. Both take their words from TaskWords::keywords, so a match is plain string
 * equality. A change is made in memory first, then marked unsaved, announced and written whole;
 * saveIfNeeded() picks up a write that did not succeed.
 */
#include "sensing/LearnedRules.h"

#include "sensing/TaskWords.h"
#include "storage/Json.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// Ascending by code point, so words outside the Basic Multilingual Plane sort after every
// other character rather than among the surrogate range.
bool codePointLess(const QString &a, const QString &b)
{
    // UTF-16 units would put U+1F600 (D83D DE00) before U+FF01; as code points it comes after.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

QStringList sortedWords(const QSet<QString> &words)
{
    // A QSet has no fixed iteration order, so the sort is what gives equal sets equal stored
    // lists.
    QStringList sorted(words.cbegin(), words.cend());
    std::sort(sorted.begin(), sorted.end(), codePointLess);
    return sorted;
}

} // namespace

QJsonObject LearnedRule::toJson() const
{
    return QJsonObject {
        { QStringLiteral("key"), key },
        { QStringLiteral("words"), QJsonArray::fromStringList(words) },
    };
}

std::optional<LearnedRule> LearnedRule::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    LearnedRule rule;
    rule.key = reader.string(QStringLiteral("key"));
    const QJsonArray words = reader.array(QStringLiteral("words"));
    for (const QJsonValue &word : words) {
        // One entry that is not a string rejects the whole rule, not just that word.
        if (!word.isString())
            return std::nullopt;
        rule.words.append(word.toString());
    }
    if (!reader.ok())
        return std::nullopt;
    return rule;
}

LearnedRules::LearnedRules(QObject *parent)
    : QObject(parent)
{
    // When the load yields no list, the rules start out empty.
    m_rules = m_file.load<QList<LearnedRule>>(&LearnedRules::decode).value_or(QList<LearnedRule>());
}

QJsonValue LearnedRules::encode(const QList<LearnedRule> &rules)
{
    return Json::fromList(rules);
}

std::optional<QList<LearnedRule>> LearnedRules::decode(const QJsonValue &value)
{
    return Json::toList<LearnedRule>(value);
}

void LearnedRules::setRules(const QList<LearnedRule> &rules)
{
    m_rules = rules;
    // Whatever was waiting for the disk belonged to the old list.
    m_file.forgetUnsaved();
    emit rulesChanged();
}

QSet<QString> LearnedRules::contexts(const QString &task) const
{
    QSet<QString> keys;
    const QSet<QString> keywords = TaskWords::keywords(task);
    if (keywords.isEmpty())
        return keys;
    for (const LearnedRule &rule : m_rules) {
        // A loaded or replaced list may repeat a key; once one of its rules matched, the rest need
        // no look.
        if (keys.contains(rule.key))
            continue;
        for (const QString &word : rule.words) {
            // One shared word is enough: a rule with "draft" and "intro" applies to a task with
            // "intro" and "email".
            if (keywords.contains(word)) {
                keys.insert(rule.key);
                break;
            }
        }
    }
    return keys;
}

void LearnedRules::learn(const QString &key, const QString &task)
{
    QSet<QString> keywords = TaskWords::keywords(task);
    const auto existing
        = std::find_if(m_rules.begin(), m_rules.end(), [&](const LearnedRule &rule) { return rule.key == key; });
    if (existing != m_rules.end()) {
        // Words are only ever added here: "draft" in the rule and "intro" in the task leave both.
        // The rule keeps its place in the list.
        for (const QString &word : std::as_const(existing->words))
            keywords.insert(word);
        existing->words = sortedWords(keywords);
    } else {
        m_rules.append(LearnedRule { key, sortedWords(keywords) });
    }
    m_file.markUnsaved();
    emit rulesChanged();
    save();
}

bool LearnedRules::saveIfNeeded()
{
    return m_file.saveIfNeeded([this] { return encode(m_rules); });
}

void LearnedRules::save()
{
    // The mark stays until the bytes are on disk, so the next change or check tries again.
    m_file.save(encode(m_rules));
}
