/*
 * Names keys by the character on their cap, read from an xkbcommon keymap that comes from the X
 * server or is compiled from layout names. Each factory returns an object that already has a
 * keymap, or null. Lookups go through refresh() first, which replaces the keymap and the chosen
 * Latin layout together, so the index always belongs to the keymap it is used with. An object made
 * from names has no connection, so its keymap stays as it was built.
 */
#include "platform/linux/KeyboardLayoutXkb.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QProcessEnvironment>

#include "platform/linux/LinuxSession.h"

namespace {

constexpr qint64 keymapAgeMs = 1000;

// Q, A and Z: a layout that types Latin letters on all three counts as Latin.
constexpr xkb_keycode_t letterKeys[] = { 16 + 8, 30 + 8, 44 + 8 };

// Takes the symbol at shift level 0, the one typed with no modifier held. In a keymap of two
// layouts, a key with a single group asked for layout 1 is looked up in group 0.
xkb_keysym_t plainSym(xkb_keymap *keymap, xkb_keycode_t key, xkb_layout_index_t layout)
{
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
    if (layouts == 0)
        return XKB_KEY_NoSymbol;
    // A key with fewer groups than the keymap types its first group's symbols in the others.
    const xkb_keysym_t *syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout < layouts ? layout : 0, 0, &syms);
    return count >= 1 && syms ? syms[0] : XKB_KEY_NoSymbol;
}

bool latinLetter(xkb_keysym_t sym)
{
    return (sym >= XKB_KEY_a && sym <= XKB_KEY_z) || (sym >= XKB_KEY_A && sym <= XKB_KEY_Z);
}

// Only the script is tested, not which letter: a layout with "a" on the Q key still counts. With
// "ru,us", layout 0 gives Cyrillic letters, so the answer is 1. Without any Latin layout it falls
// back to 0.
xkb_layout_index_t firstLatinLayout(xkb_keymap *keymap)
{
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        bool latin = true;
        for (const xkb_keycode_t key : letterKeys)
            latin = latin && latinLetter(plainSym(keymap, key, layout));
        if (latin)
            return layout;
    }
    return 0;
}

// A dead key types nothing by itself; its key cap shows the accent, which is the spacing form
// of the mark it adds.
char32_t deadKeyAccent(xkb_keysym_t sym)
{
    switch (sym) {
    case XKB_KEY_dead_grave:
        return U'`';
    case XKB_KEY_dead_acute:
        return U'\u00B4';
    case XKB_KEY_dead_circumflex:
        return U'^';
    case XKB_KEY_dead_tilde:
        return U'~';
    case XKB_KEY_dead_macron:
        return U'\u00AF';
    case XKB_KEY_dead_breve:
        return U'\u02D8';
    case XKB_KEY_dead_abovedot:
        return U'\u02D9';
    case XKB_KEY_dead_diaeresis:
        return U'\u00A8';
    case XKB_KEY_dead_abovering:
        return U'\u02DA';
    case XKB_KEY_dead_doubleacute:
        return U'\u02DD';
    case XKB_KEY_dead_caron:
        return U'\u02C7';
    case XKB_KEY_dead_cedilla:
        return U'\u00B8';
    case XKB_KEY_dead_ogonek:
        return U'\u02DB';
    default:
        // Zero tells character() that the symbol is not one of these dead keys and that its own
        // text is to be used.
        return 0;
    }
}

} // namespace

// The unref calls accept null, so an object given up halfway through a factory is released here as
// well.
KeyboardLayoutXkb::~KeyboardLayoutXkb()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::unique_ptr<KeyboardLayoutXkb> KeyboardLayoutXkb::fromNames(
    const QString &layout, const QString &variant, const QString &model)
{
    std::unique_ptr<KeyboardLayoutXkb> made(new KeyboardLayoutXkb);
    made->m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!made->m_context)
        return nullptr;
    // The names struct only points into these arrays, so they have to live until the keymap is
    // compiled.
    const QByteArray layoutName = layout.toUtf8(), variantName = variant.toUtf8(), modelName = model.toUtf8();
    xkb_rule_names names {};
    names.layout = layout.isEmpty() ? nullptr : layoutName.constData();
    names.variant = variant.isEmpty() ? nullptr : variantName.constData();
    names.model = model.isEmpty() ? nullptr : modelName.constData();
    made->m_keymap = xkb_keymap_new_from_names(made->m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!made->m_keymap)
        return nullptr;
    made->m_latin = firstLatinLayout(made->m_keymap);
    return made;
}

std::unique_ptr<KeyboardLayoutXkb> KeyboardLayoutXkb::fromServer()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, and that object still has to be released
    // with xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<KeyboardLayoutXkb> made(new KeyboardLayoutXkb);
    // From here on the object owns the connection, so the early returns below close it through the
    // destructor.
    made->m_connection = connection;
    made->m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!made->m_context
        || !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    made->m_device = xkb_x11_get_core_keyboard_device_id(connection);
    if (made->m_device < 0)
        return nullptr;
    // The age timer has not started yet, so this call is sure to read the keymap.
    made->refresh();
    if (!made->m_keymap)
        return nullptr;
    return made;
}

void KeyboardLayoutXkb::refresh() const
{
    if (!m_connection || (m_age.isValid() && !m_age.hasExpired(keymapAgeMs)))
        return;
    // Started before the reading, so a failed one also waits out the full age before the next try.
    m_age.start();
    if (xcb_connection_has_error(m_connection))
        return; // the server went away: the last keymap read still names the keys
    // The old keymap is released only once a new one exists; a failed reading leaves the old names
    // in use.
    if (xkb_keymap *fresh
        = xkb_x11_keymap_new_from_device(m_context, m_connection, m_device, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
        xkb_keymap_unref(m_keymap);
        m_keymap = fresh;
        m_latin = firstLatinLayout(m_keymap);
    }
}

quint32 KeyboardLayoutXkb::latinLayout() const
{
    refresh();
    return m_latin;
}

QString KeyboardLayoutXkb::character(quint32 xKeyCode) const
{
    refresh();
    if (!m_keymap || xKeyCode < xkb_keymap_min_keycode(m_keymap) || xKeyCode > xkb_keymap_max_keycode(m_keymap))
        return {};
    const xkb_keysym_t sym = plainSym(m_keymap, xKeyCode, m_latin);
    if (sym == XKB_KEY_NoSymbol)
        return {};
    // Tested before the conversion below, which has no text for a dead key.
    if (const char32_t accent = deadKeyAccent(sym))
        return QString::fromUcs4(&accent, 1);
    char utf8[16] = {};
    if (xkb_keysym_to_utf8(sym, utf8, sizeof utf8) <= 0)
        return {};
    // Trimming turns the space bar's text into an empty string, so it has no name either.
    const QString text = QString::fromUtf8(utf8).trimmed();
    // Tab, Return, Escape and Delete type control characters, which name nothing.
    for (const QChar c : text) {
        if (!c.isPrint())
            return {};
    }
    return text;
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::create()
{
    // A Wayland session may have a DISPLAY too, so the session is checked before the server is
    // asked. The fallback is the default keymap, and the result is null if that does not compile
    // either.
    if (LinuxSession::untrustedReason(QProcessEnvironment::systemEnvironment()).isEmpty()) {
        if (auto server = KeyboardLayoutXkb::fromServer())
            return server;
    }
    return KeyboardLayoutXkb::fromNames({});
}
