#pragma once
#include <QString>
#include <optional>
// What the classifier made of the thing in front.
struct Relevance {
    enum class Kind { relevant, neutral, distracting };
    Kind kind = Kind::neutral;
    QString label; // distracting only: the text shown to the user
    QString key;   // distracting only: the context key of the matched list entry
    static Relevance relevant() { return {Kind::relevant, {}, {}}; }
    static Relevance neutral() { return {Kind::neutral, {}, {}}; }
    static Relevance distracting(const QString &label, const QString &key) { return {Kind::distracting, label, key}; }
    bool isDistracting() const { return kind == Kind::distracting; }
    friend bool operator==(const Relevance &, const Relevance &) = default;
};
