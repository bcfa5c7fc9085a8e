/*
 * Translates key positions between the stored numbering and X key codes. A single list of pairs
 * feeds both directions: the first lookup expands it into two arrays, and later lookups only index
 * them. A code without a pair gives an empty optional.
 */
#include "platform/KeyboardLayout.h"

#include <array>
#include <utility>

namespace {

// Stored key code → Linux input code (linux/input-event-codes.h).
constexpr std::pair<quint8, quint16> positions[] = {
    // letters
    {0, 30}, {1, 31}, {2, 32}, {3, 33}, {4, 35}, {5, 34}, {6, 44}, {7, 45}, {8, 46}, {9, 47}, {11, 48},
    {12, 16}, {13, 17}, {14, 18}, {15, 19}, {16, 21}, {17, 20}, {31, 24}, {32, 22}, {34, 23}, {35, 25},
    {37, 38}, {38, 36}, {40, 37}, {45, 49}, {46, 50},
    // digits
    {18, 2}, {19, 3}, {20, 4}, {21, 5}, {23, 6}, {22, 7}, {26, 8}, {28, 9}, {25, 10}, {29, 11},
    // punctuation
    {27, 12}, {24, 13}, {33, 26}, {30, 27}, {41, 39}, {39, 40}, {50, 41}, {42, 43}, {43, 51}, {47, 52},
    {44, 53}, {10, 86},
    // editing and navigation
    {36, 28}, {48, 15}, {49, 57}, {51, 14}, {53, 1}, {117, 111}, {114, 110}, {115, 102}, {119, 107},
    {116, 104}, {121, 109}, {123, 105}, {124, 106}, {126, 103}, {125, 108}, {110, 127},
    // function keys; F13–F15 are Print, Scroll Lock and Pause on PC keyboards
    {122, 59}, {120, 60}, {99, 61}, {118, 62}, {96, 63}, {97, 64}, {98, 65}, {100, 66}, {101, 67},
    {109, 68}, {103, 87}, {111, 88}, {105, 99}, {107, 70}, {113, 119}, {106, 186}, {64, 187}, {79, 188},
    {80, 189}, {90, 190},
    // keypad
    {82, 82}, {83, 79}, {84, 80}, {85, 81}, {86, 75}, {87, 76}, {88, 77}, {89, 71}, {91, 72}, {92, 73},
    {65, 83}, {67, 55}, {69, 78}, {75, 98}, {76, 96}, {78, 74}, {81, 117}, {71, 69},
    // volume
    {72, 115}, {73, 114}, {74, 113},
    // Japanese keyboards
    {93, 124}, {94, 89}, {95, 95},
};

constexpr quint32 evdevToX = 8;
// These sizes also bound the unchecked writes in tables(): a new pair needs a stored code below
// 128 and a Linux code below 248, as 8 is added before indexing.
constexpr std::size_t storedCount = 128;
constexpr std::size_t xCount = 256;

struct Tables
{
    std::array<qint16, storedCount> toX {};
    std::array<qint16, xCount> toStored {};
};

const Tables &tables()
{
    // Built on first use, which C++ makes thread-safe, and only read afterwards.
    static const Tables built = [] {
        Tables t;
        // -1 marks a code without a counterpart; 0 could not, since stored code 0 is a real key.
        t.toX.fill(-1);
        t.toStored.fill(-1);
        for (const auto &[stored, evdev] : positions) {
            // The pair {0, 30} sets toX[0] to 38 and toStored[38] to 0.
            t.toX[stored] = qint16(evdev + evdevToX);
            t.toStored[evdev + evdevToX] = qint16(stored);
        }
        return t;
    }();
    return built;
}

} // namespace

namespace KeyPositions {

std::optional<quint32> xKeyCode(quint32 storedKeyCode)
{
    // The range test comes first because it guards the array index.
    if (storedKeyCode >= storedCount || tables().toX[storedKeyCode] < 0)
        return std::nullopt;
    return quint32(tables().toX[storedKeyCode]);
}

std::optional<quint32> storedKeyCode(quint32 xKeyCode)
{
    if (xKeyCode >= xCount || tables().toStored[xKeyCode] < 0)
        return std::nullopt;
    return quint32(tables().toStored[xKeyCode]);
}

} // namespace KeyPositions
