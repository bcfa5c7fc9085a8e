#pragma once

#include "storage/EnumNames.h"

#include <QString>

// The characters that drop by on special days; the case name is also the identity the surprise
// previews and the snapshot mode list them by.
enum class Guest {
    paperclip,
    calendarPage,
    envelope,
    egg,
    rubberDuck,
    blackCat,
    tabGhost,
    fairyLights,
    partyPopper,
    cake,
    mug
};
template <> struct EnumNames<Guest>
{
    static constexpr std::array names { "paperclip", "calendarPage", "envelope", "egg", "rubberDuck", "blackCat",
        "tabGhost", "fairyLights", "partyPopper", "cake", "mug" };
};

// The display name, also what a screen reader says for the guest's drawing.
QString title(Guest guest);

// One appearance of a guest: a big headline and a line below it.
struct GuestVisit
{
    Guest guest = Guest::paperclip;
    QString headline;
    QString line;

    bool operator==(const GuestVisit &) const = default;
};

// What the paperclip's card is about: the writing-a-letter tip, or having been found.
enum class PaperclipTip { letter, found };
