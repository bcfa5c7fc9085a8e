#pragma once

#include <QString>

#include <memory>
#include <optional>

// The keyboard's layout, asked what a key types. Key combos are stored by key position (a fixed
// numbering, see KeyPositions below); the layout turns a position into the character printed on
// the user's key cap.
class KeyboardLayout
{
public:
    virtual ~KeyboardLayout() = default;

    // What the X key code types with no modifier held, on the first layout of the keyboard whose
    // letters are Latin (so a Cyrillic or Greek layout with "us" second still names keys the way
    // shortcuts are spoken of). Empty when the key types nothing, or nothing printable.
    virtual QString character(quint32 xKeyCode) const = 0;

    // The layout of this session's keyboard: the X server's keymap, else the system's default
    // layout (XKB_DEFAULT_* or the xkb rules' default). Null when neither can be read.
    static std::unique_ptr<KeyboardLayout> create();
};

// Where each stored key code sits on the keyboard, as an X key code (the Linux input code plus
// 8): the ANSI positions, with the ISO key beside the left Shift and the stored codes 105, 107
// and 113 at Print, Scroll Lock and Pause, where PC keyboards have them. Both directions are bounds-checked:
// a code outside the table has no counterpart.
namespace KeyPositions {
std::optional<quint32> xKeyCode(quint32 storedKeyCode);
std::optional<quint32> storedKeyCode(quint32 xKeyCode);
} // namespace KeyPositions
