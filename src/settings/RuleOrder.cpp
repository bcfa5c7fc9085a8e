#include "settings/RuleOrder.h"

#include <algorithm>

namespace {

// QString compares UTF-16 units, which puts characters beyond the first plane before
// U+E000…U+FFFF; comparing scalar values does not.
QList<uint> scalars(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

namespace RuleOrder {

bool lessByName(const QString &a, const QString &b)
{
    const QList<uint> left = scalars(a);
    const QList<uint> right = scalars(b);
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

AppRuleList sorted(const AppRuleList &rules)
{
    // Each name is worked out once, not once per comparison.
    QList<std::pair<QList<uint>, qsizetype>> keys;
    keys.reserve(rules.size());
    for (qsizetype i = 0; i < rules.size(); ++i)
        keys.append({ scalars(rules.at(i).name), i });
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end());
    });
    AppRuleList order;
    order.reserve(rules.size());
    for (const auto &key : std::as_const(keys))
        order.append(rules.at(key.second));
    return order;
}

} // namespace RuleOrder
