#pragma once

#include "platform/KeyboardLayout.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

struct xkb_context;
struct xkb_keymap;
struct xcb_connection_t;

// Key names from an xkbcommon keymap: the X server's (read again when the last reading is a
// second old, so a layout switched meanwhile is followed without a round trip per name), or one
// built from layout names (the system default, and the tests' "us" or "ru,us").
class KeyboardLayoutXkb : public KeyboardLayout
{
public:
    ~KeyboardLayoutXkb() override;

    // From rules names; empty strings take xkbcommon's defaults. Null when no keymap compiles
    // (an unknown layout, or no xkb data on the system).
    static std::unique_ptr<KeyboardLayoutXkb> fromNames(
        const QString &layout, const QString &variant = {}, const QString &model = {});
    // The keymap of the X server on DISPLAY; null without a server or its keyboard extension.
    static std::unique_ptr<KeyboardLayoutXkb> fromServer();

    QString character(quint32 xKeyCode) const override;

    // The layout index whose letters are Latin, as character() uses it.
    quint32 latinLayout() const;

private:
    KeyboardLayoutXkb() = default;
    void refresh() const;

    xkb_context *m_context = nullptr;
    mutable xkb_keymap *m_keymap = nullptr;
    mutable quint32 m_latin = 0;
    xcb_connection_t *m_connection = nullptr;
    qint32 m_device = -1;
    mutable QElapsedTimer m_age;
};
