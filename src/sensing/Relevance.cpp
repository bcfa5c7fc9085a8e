/*
 * Builds verdicts through named factories over a private constructor, so only a distraction can be
 * given a label and key.
 */
#include "sensing/Relevance.h"

Relevance::Relevance(Kind kind, QString label, QString key)
    : m_kind(kind)
    , m_label(std::move(label))
    , m_key(std::move(key))
{ }

Relevance Relevance::distracting(QString label, QString key)
{
    return Relevance(Kind::distracting, std::move(label), std::move(key));
}

Relevance Relevance::relevant()
{
    // Empty strings make all relevant verdicts compare equal.
    return Relevance(Kind::relevant, QString(), QString());
}

Relevance Relevance::neutral()
{
    return Relevance(Kind::neutral, QString(), QString());
}
