/*
 * Turns a guest into its display name, one fixed text for each enumerator.
 */
#include "companion/Guest.h"

QString title(Guest guest)
{
    switch (guest) {
    case Guest::paperclip:
        return QStringLiteral("Paperclip");
    case Guest::calendarPage:
        return QStringLiteral("Calendar page");
    case Guest::envelope:
        return QStringLiteral("Envelope");
    case Guest::egg:
        return QStringLiteral("Egg");
    case Guest::rubberDuck:
        return QStringLiteral("Rubber duck");
    case Guest::blackCat:
        return QStringLiteral("Black cat");
    case Guest::tabGhost:
        return QStringLiteral("Tab ghost");
    case Guest::fairyLights:
        return QStringLiteral("Fairy lights");
    case Guest::partyPopper:
        return QStringLiteral("Party popper");
    case Guest::cake:
        return QStringLiteral("Cake");
    case Guest::mug:
        return QStringLiteral("Mug");
    }
    // The switch has no default, so a compiler can warn about an enumerator without a case. A
    // value outside the enumeration ends up here and gets an empty text.
    return {};
}
