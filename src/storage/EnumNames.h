#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

// Stored and sent enumerations keep their case names as raw values. Each one specialises
// EnumNames with its names in case order; toString / fromString / allCases then come for free.
//
//   enum class TaskKind { deep, shallow };
//   template<> struct EnumNames<TaskKind> { static constexpr std::array names{"deep", "shallow"}; };
template<class E>
struct EnumNames;

// Only enumerations with names qualify: an unconstrained toString would be found by
// argument-dependent lookup for every global type (QString, Qt Test's own toString calls).
template<class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::names; };

template<NamedEnum E>
QString toString(E value)
{
    const auto &names = EnumNames<E>::names;
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? QString::fromLatin1(names[index]) : QString();
}

// Exact, case-sensitive match; anything else is "no such value".
template<NamedEnum E>
std::optional<E> fromString(QStringView text)
{
    const auto &names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template<NamedEnum E>
constexpr auto allCases()
{
    constexpr std::size_t count = EnumNames<E>::names.size();
    std::array<E, count> cases{};
    for (std::size_t i = 0; i < count; ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}
