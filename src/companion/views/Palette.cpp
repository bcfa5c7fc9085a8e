/*
 * Defines the named colours as functions that each return a reference to one shared constant, so
 * callers may keep the reference and no colour is built before it is needed. A macro writes the
 * plain 8-bit ones, and the last two are written out with fractional channels.
 */
#include "companion/views/Palette.h"

namespace Palette {

// Function-local statics: built on first read, thread-safe, kept for the life of the process.
#define ZY_PALETTE_RGB(name, r, g, b)                                                                                  \
    const QColor &name()                                                                                               \
    {                                                                                                                  \
        static const QColor colour = QColor::fromRgb(r, g, b);                                                         \
        return colour;                                                                                                 \
    }

// The numbers are red, green and blue from 0 to 255; alpha is left at fully opaque.
ZY_PALETTE_RGB(paper, 244, 241, 234)
ZY_PALETTE_RGB(paperDeep, 234, 230, 220)
ZY_PALETTE_RGB(card, 252, 251, 247)
ZY_PALETTE_RGB(ink, 19, 19, 19)
ZY_PALETTE_RGB(inkSoft, 92, 88, 80)
ZY_PALETTE_RGB(inkFaint, 156, 151, 140)
ZY_PALETTE_RGB(line, 221, 216, 205)
ZY_PALETTE_RGB(lime, 221, 243, 75)
ZY_PALETTE_RGB(amber, 243, 178, 58)
ZY_PALETTE_RGB(alarm, 255, 91, 55)
ZY_PALETTE_RGB(cool, 147, 221, 226)
ZY_PALETTE_RGB(coolPaper, 232, 242, 240)

#undef ZY_PALETTE_RGB

const QColor &inkCG()
{
    // QColor keeps 16 bits per channel, so 0.075 survives, where 19 / 255 would be about 0.0745.
    static const QColor colour = QColor::fromRgbF(0.075f, 0.075f, 0.075f, 1.0f);
    return colour;
}

const QColor &whiteCG()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f);
    return colour;
}

}
