#pragma once

#include "storage/EnumNames.h"

#include <QString>

// The verdict on what is in front: work on the task, a distraction, or neither.
class Relevance
{
public:
    enum class Kind { distracting, relevant, neutral };

    // A distraction, with the text shown to the user (a site's or application's name) and the
    // context key of the list entry it matched.
    static Relevance distracting(QString label, QString key);
    static Relevance relevant();
    static Relevance neutral();

    Kind kind() const { return m_kind; }
    bool isDistracting() const { return m_kind == Kind::distracting; }
    // Empty unless distracting.
    const QString &label() const { return m_label; }
    const QString &key() const { return m_key; }

    // Same kind and, for a distraction, the same label and key.
    bool operator==(const Relevance &) const = default;

private:
    Relevance(Kind kind, QString label, QString key);

    Kind m_kind = Kind::neutral;
    QString m_label;
    QString m_key;
};

template <> struct EnumNames<Relevance::Kind>
{
    static constexpr std::array names { "distracting", "relevant", "neutral" };
};
