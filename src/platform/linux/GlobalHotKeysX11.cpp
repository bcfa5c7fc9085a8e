/*
 * Turns stored key combinations into key grabs on the X root window and reports a press by the id
 * it was registered under. installHandler has to succeed first: it reads which modifier bits carry
 * Alt, Super and Num Lock, and grab refuses until then. A combination is translated to the
 * server's keycode and state, grabbed in its lock variants and kept in m_registrations, where
 * presses are looked up. After a reconnect the bits are read again and the kept combinations
 * translated and grabbed afresh.
 */
#include "platform/linux/GlobalHotKeysX11.h"

#include "platform/KeyboardLayout.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/XConnection.h"

#include <QProcessEnvironment>

#include <array>
#include <cstdlib>

namespace {

constexpr quint32 ctrlStored = 0x100, shiftStored = 0x200, altStored = 0x800, superStored = 0x1000;
constexpr quint32 storedModifiers = ctrlStored | shiftStored | altStored | superStored;

constexpr xcb_keysym_t numLockSym = 0xff7f;
constexpr xcb_keysym_t altSyms[] = {0xffe9, 0xffea}; // Alt_L, Alt_R
constexpr xcb_keysym_t superSyms[] = {0xffeb, 0xffec}; // Super_L, Super_R

template<std::size_t N>
bool contains(const xcb_keysym_t (&syms)[N], xcb_keysym_t sym)
{
    for (const xcb_keysym_t s : syms) {
        if (s == sym)
            return true;
    }
    return false;
}

} // namespace

GlobalHotKeysX11::GlobalHotKeysX11(std::shared_ptr<XConnection> x, QObject *parent)
    : GlobalHotKeys(parent)
    , m_x(std::move(x))
{ }

GlobalHotKeysX11::~GlobalHotKeysX11()
{
    // The connection is shared and may outlive this object, so its grabs are given back here; a
    // closed one holds none.
    if (!m_x->isConnected())
        return;
    for (const Registration &registration : std::as_const(m_registrations)) {
        if (registration.held)
            ungrabOnServer(registration.grab);
    }
    m_x->flush();
}

bool GlobalHotKeysX11::installHandler()
{
    // Connecting the signals a second time would make one press fire twice.
    if (m_installed)
        return true;
    if (!m_x->ensureConnected())
        return false;
    readModifierMapping();
    connect(m_x.get(), &XConnection::keyPressed, this, &GlobalHotKeysX11::onKeyPress);
    connect(m_x.get(), &XConnection::keyReleased, this, &GlobalHotKeysX11::onKeyRelease);
    connect(m_x.get(), &XConnection::connected, this, &GlobalHotKeysX11::onConnected);
    m_installed = true;
    return true;
}

void GlobalHotKeysX11::readModifierMapping()
{
    // Cleared first, so that a failed reading leaves zeros: toX then refuses Alt and Super, and
    // only the Caps Lock variants are grabbed.
    m_alt = m_super = m_numLock = 0;
    if (!m_x->isConnected())
        return;
    xcb_connection_t *c = m_x->connection();
    const xcb_setup_t *setup = xcb_get_setup(c);
    const quint8 first = setup->min_keycode;
    const quint8 count = quint8(setup->max_keycode - setup->min_keycode + 1);
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
    // Both requests go out before either answer is awaited, and the two waits share one deadline.
    const auto modifierCookie = xcb_get_modifier_mapping(c);
    const auto keyboardCookie = xcb_get_keyboard_mapping(c, first, count);
    XReply<xcb_get_modifier_mapping_reply_t> modifiers(
        static_cast<xcb_get_modifier_mapping_reply_t *>(m_x->waitForReply(modifierCookie.sequence, deadline)));
    XReply<xcb_get_keyboard_mapping_reply_t> keyboard(
        static_cast<xcb_get_keyboard_mapping_reply_t *>(m_x->waitForReply(keyboardCookie.sequence, deadline)));
    if (!modifiers || !keyboard)
        return;
    // Both replies are read from their own lengths, each entry checked to lie within them.
    const int perKey = keyboard->keysyms_per_keycode;
    const int symCount = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    const int keyCount = xcb_get_modifier_mapping_keycodes_length(modifiers.get());
    const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(modifiers.get());
    // Mod1 … Mod5 are the modifiers 3 … 7; Shift, Lock and Control have fixed bits.
    for (int modifier = 3; modifier < 8; ++modifier) {
        const quint16 bit = quint16(1u << modifier);
        for (int k = 0; k < perModifier; ++k) {
            // The table holds perModifier keycodes for each modifier in turn: with 4 of them,
            // modifier 6 (Mod4, bit 0x40) has entries 24 to 27.
            const int at = modifier * perModifier + k;
            if (at >= keyCount)
                break;
            const xcb_keycode_t key = keys[at];
            // Unused places hold keycode 0, which is below the first keycode and would give a
            // negative row.
            if (key < first || perKey <= 0)
                continue;
            const int row = (key - first) * perKey;
            for (int level = 0; level < perKey && row + level < symCount; ++level) {
                const xcb_keysym_t sym = syms[row + level];
                // The first modifier found for each keeps it, so a key listed under two of them
                // counts for the lower.
                if (sym == numLockSym && !m_numLock)
                    m_numLock = bit;
                else if (contains(altSyms, sym) && !m_alt)
                    m_alt = bit;
                else if (contains(superSyms, sym) && !m_super)
                    m_super = bit;
            }
        }
    }
}

// Needs an open connection, whose setup gives the keycode range. With Alt on Mod1 (0x08), stored
// 0x900 (Ctrl and Alt) becomes state 0x0c.
std::optional<GlobalHotKeysX11::Grab> GlobalHotKeysX11::toX(quint32 keyCode, quint32 modifiers) const
{
    // Bits beyond the four modifiers (a hand-edited map) cannot be pressed.
    if (modifiers & ~storedModifiers)
        return std::nullopt;
    const auto key = KeyPositions::xKeyCode(keyCode);
    const xcb_setup_t *setup = xcb_get_setup(m_x->connection());
    if (!key || *key < setup->min_keycode || *key > setup->max_keycode)
        return std::nullopt;
    quint16 state = 0;
    if (modifiers & ctrlStored)
        state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & shiftStored)
        state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & altStored) {
        // Without a bit for it the combination is refused; leaving Alt out would grab the key with
        // fewer modifiers than asked for.
        if (!m_alt)
            return std::nullopt;
        state |= m_alt;
    }
    if (modifiers & superStored) {
        if (!m_super)
            return std::nullopt;
        state |= m_super;
    }
    return Grab{quint8(*key), state};
}

bool GlobalHotKeysX11::grabOnServer(const Grab &grab)
{
    xcb_connection_t *c = m_x->connection();
    const std::array<quint16, 4> locks{0, XCB_MOD_MASK_LOCK, m_numLock, quint16(XCB_MOD_MASK_LOCK | m_numLock)};
    std::array<xcb_void_cookie_t, 4> cookies{};
    // Without a Num Lock bit the last two variants would repeat the first two. With Num Lock on
    // 0x10, Ctrl (0x04) is grabbed as 0x04, 0x06, 0x14 and 0x16.
    const int variants = m_numLock ? 4 : 2;
    for (int i = 0; i < variants; ++i)
        cookies[i] = xcb_grab_key_checked(c, 1, m_x->root(), quint16(grab.state | locks[i]), grab.key,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // One round trip answers all four: once its reply is in, every check below is known.
    const auto sync = xcb_get_input_focus(c);
    XReply<void> synced(m_x->waitForReply(sync.sequence, QDeadlineTimer(XConnection::replyTimeoutMs), true));
    // A missing answer counts as a refusal, even if no grab reported an error.
    bool granted = synced != nullptr && m_x->isConnected();
    for (int i = 0; i < variants; ++i) {
        if (!m_x->isConnected())
            break;
        // The loop goes on after a refusal, so that each variant's error is collected and freed.
        if (xcb_generic_error_t *error = xcb_request_check(c, cookies[i])) {
            granted = false; // BadAccess: another client holds this combination
            std::free(error);
        }
    }
    if (!granted && m_x->isConnected()) {
        // Nothing half-held: the variants that were granted go back.
        ungrabOnServer(grab);
        m_x->flush();
    }
    return granted;
}

// Only queues the requests; callers flush. The Num Lock bit must be the one used for grabbing,
// which holds because it is read again only on a new connection, where no grab is left.
void GlobalHotKeysX11::ungrabOnServer(const Grab &grab)
{
    xcb_connection_t *c = m_x->connection();
    const std::array<quint16, 4> locks{0, XCB_MOD_MASK_LOCK, m_numLock, quint16(XCB_MOD_MASK_LOCK | m_numLock)};
    const int variants = m_numLock ? 4 : 2;
    for (int i = 0; i < variants; ++i)
        xcb_ungrab_key(c, grab.key, m_x->root(), quint16(grab.state | locks[i]));
}

bool GlobalHotKeysX11::grab(quint32 id, quint32 keyCode, quint32 modifiers)
{
    // An id in use is refused, not replaced: it has to be released first.
    if (!m_installed || !m_x->isConnected() || m_registrations.contains(id))
        return false;
    const auto grab = toX(keyCode, modifiers);
    if (!grab)
        return false;
    // Compared here because the server reports no error when the same client grabs a combination
    // twice; releasing one id would then take the key from the other.
    for (const Registration &other : std::as_const(m_registrations)) {
        if (other.held && other.grab.key == grab->key && other.grab.state == grab->state)
            return false; // one id per combination, as for any other client
    }
    if (!grabOnServer(*grab))
        return false;
    m_registrations.insert(id, Registration{keyCode, modifiers, *grab, true});
    return true;
}

void GlobalHotKeysX11::release(quint32 id)
{
    const auto it = m_registrations.constFind(id);
    if (it == m_registrations.constEnd())
        return;
    // Copied, because the erase below ends the iterator's validity.
    const Registration registration = *it;
    m_registrations.erase(it);
    if (registration.held && m_x->isConnected()) {
        ungrabOnServer(registration.grab);
        // Given back at once, so that registering the same combination again finds it free.
        m_x->flush();
    }
}

void GlobalHotKeysX11::onKeyRelease(quint8 key, quint32 time)
{
    m_releasedKey = key;
    m_releasedAt = time;
}

void GlobalHotKeysX11::onKeyPress(quint8 key, quint16 state, quint32 time)
{
    // A key held since time 1000 may repeat as a release and a press both at 1500: that press is
    // dropped, while one at 1700 after a release at 1500 fires.
    const bool repeat = key == m_releasedKey && time == m_releasedAt;
    // Forgotten after one press, so that a release can cancel only the press right after it.
    m_releasedKey = 0;
    if (repeat)
        return;
    // The locks are part of the state but not of the combination.
    const quint16 held = state & quint16(~(XCB_MOD_MASK_LOCK | m_numLock)) & 0xff;
    for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it) {
        if (it->held && it->grab.key == key && it->grab.state == held) {
            emit GlobalHotKeys::pressed(it.key());
            // Leaves at once, since a slot may have called grab or release and changed the hash
            // being walked.
            return;
        }
    }
}

void GlobalHotKeysX11::onConnected()
{
    // A new connection holds nothing: every registration is grabbed again, as far as it can be.
    readModifierMapping();
    for (Registration &registration : m_registrations) {
        // Translated again from the stored combination, as Alt and Super may sit on other bits
        // now.
        const auto grab = toX(registration.keyCode, registration.modifiers);
        // One that fails keeps its id but is passed over by onKeyPress, and is tried again at the
        // next connection.
        registration.held = grab && grabOnServer(*grab);
        if (grab)
            registration.grab = *grab;
    }
}

// The object returned grants no combination until installHandler has succeeded.
std::unique_ptr<GlobalHotKeys> GlobalHotKeys::create()
{
    // Under Wayland a grab on XWayland's root window would only see keys typed into X programs;
    // the connection is then never opened and every registration fails.
    const bool x11 = LinuxSession::untrustedReason(QProcessEnvironment::systemEnvironment()).isEmpty();
    return std::make_unique<GlobalHotKeysX11>(std::make_shared<XConnection>(x11, nullptr, false));
}
