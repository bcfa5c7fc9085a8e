/*
 * Collects facts about many top-level windows in one round of requests to the X server. read()
 * goes over the window list twice: first it asks and keeps the slot numbers, then it picks up the
 * replies by slot and fills one XWindowFacts per window. askClientLists and clientList split the
 * work the same way, so their requests can share a batch with others. Asking has to come before
 * collecting, on the same batch, because a slot number means nothing elsewhere. identify() works
 * later, from the collected facts alone, to find the app behind a window.
 */
#include "platform/linux/XWindows.h"

#include "platform/UntrustedText.h"
#include "platform/linux/ProcessInfo.h"

#include <algorithm>
#include <limits>

namespace XWindows {

namespace {

using UntrustedText::Encoding;

// Limits given to the decoder, apart from the limits on what is requested. A title request asks
// for up to 1024 units of 32 bits, which is 4096 bytes, and the decoder is then held to 1024.
constexpr qsizetype maxTitleLength = 1024;
constexpr qsizetype maxNameLength = 256;

// One window's slot numbers in the batch. A slot left at -1 was not asked for, and read() takes a
// default XProperty in its place.
struct Slots
{
    int netName = -1, name = -1, pid = -1, wmClass = -1, gtk = -1, kde = -1, machine = -1;
    int types = -1, states = -1, protocols = -1, geometry = -1, position = -1, extents = -1, attributes = -1;
};

// Chooses the decoder from the property's reported type. Data that is not in 8-bit units, or has a
// type other than these three, has no encoding, and text() turns that into an empty string.
std::optional<Encoding> textEncoding(const XConnection &x, const XProperty &property)
{
    if (property.format != 8)
        return std::nullopt;
    if (property.type == x.atom(XConnection::utf8String))
        return Encoding::utf8;
    if (property.type == XCB_ATOM_STRING)
        return Encoding::latin1;
    if (property.type == x.atom(XConnection::compoundText))
        return Encoding::compoundText;
    return std::nullopt;
}

QString text(const XConnection &x, const XProperty &property, qsizetype maxLength)
{
    const auto encoding = textEncoding(x, property);
    return encoding ? UntrustedText::decode(property.bytes, *encoding, maxLength) : QString();
}

bool contains(const std::vector<quint32> &items, xcb_atom_t atom)
{
    // The XCB_NONE test comes first so that an atom without a value cannot match a zero in the
    // list.
    return atom != XCB_NONE && std::find(items.begin(), items.end(), atom) != items.end();
}

// Makes short and full host names comparable: "Box.lan" and "box" both give "box".
QString firstLabel(const QString &host)
{
    return host.section(QLatin1Char('.'), 0, 0).toLower();
}

} // namespace

// The result has the same length and order as `windows`. `fields` is a sum of Field bits, and
// facts that were not asked for keep their defaults, so `ordinary` stays true without `kind`.
// `exists` is learned only from replies, so it stays false when `fields` is 0.
std::vector<XWindowFacts> read(XBatch &batch, const std::vector<xcb_window_t> &windows, int fields)
{
    XConnection &x = batch.x();
    std::vector<Slots> asked(windows.size());
    // Only asks. Reading a reply inside this loop would mean waiting for the server window by
    // window.
    for (size_t i = 0; i < windows.size(); ++i) {
        const xcb_window_t w = windows[i];
        Slots &s = asked[i];
        if (fields & title) {
            s.netName = askTitle(batch, w, true);
            s.name = askTitle(batch, w, false);
        }
        if (fields & identity) {
            s.pid = batch.getProperty(w, x.atom(XConnection::netWmPid), XCB_ATOM_CARDINAL, 1);
            s.wmClass = batch.getProperty(w, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 128);
            s.gtk = batch.getProperty(w, x.atom(XConnection::gtkApplicationId), XCB_GET_PROPERTY_TYPE_ANY, 64);
            s.kde = batch.getProperty(w, x.atom(XConnection::kdeNetWmDesktopFile), XCB_GET_PROPERTY_TYPE_ANY, 64);
            s.machine = batch.getProperty(w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 64);
        }
        if (fields & kind) {
            s.types = batch.getProperty(w, x.atom(XConnection::netWmWindowType), XCB_ATOM_ATOM, 32);
            s.states = batch.getProperty(w, x.atom(XConnection::netWmState), XCB_ATOM_ATOM, 32);
        }
        if (fields & protocols)
            s.protocols = batch.getProperty(w, x.atom(XConnection::wmProtocols), XCB_ATOM_ATOM, 32);
        if (fields & frame) {
            s.geometry = batch.getGeometry(w);
            // Geometry alone gives a position relative to the parent, which is often the window
            // manager's frame, so the root position needs its own request.
            s.position = batch.translateToRoot(w);
            s.extents = batch.getProperty(w, x.atom(XConnection::netFrameExtents), XCB_ATOM_CARDINAL, 4);
        }
        if (fields & mapState)
            s.attributes = batch.getAttributes(w);
    }

    // Looked up at the first call and kept for the life of the process.
    static const QString localHost = firstLabel(ProcessInfo::hostName());
    std::vector<XWindowFacts> result(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        const Slots &s = asked[i];
        XWindowFacts &facts = result[i];
        facts.window = windows[i];
        // Notes as a side effect that the window answered. `exists` can only go from false to true
        // here, so one failed request does not undo an earlier answer.
        auto property = [&](int slot) {
            XProperty value = slot >= 0 ? batch.property(slot) : XProperty();
            facts.exists = facts.exists || value.answered;
            return value;
        };
        if (fields & title) {
            facts.netWmName = titleText(x, property(s.netName));
            facts.wmName = titleText(x, property(s.name));
            const QString &value = facts.netWmName.isEmpty() ? facts.wmName : facts.netWmName;
            if (!value.isEmpty())
                facts.title = value;
        }
        if (fields & identity) {
            const auto pid = property(s.pid).first();
            // The property is unsigned 32-bit. A value above 2147483647 would turn negative in the
            // cast, so it leaves pid at 0, as does an unset property.
            if (pid && *pid > 0 && *pid <= quint32(std::numeric_limits<qint32>::max()))
                facts.pid = qint32(*pid);
            const XProperty wmClass = property(s.wmClass);
            // WM_CLASS holds two null-ended strings, the instance and then the class. value()
            // gives an empty string for a missing one. Unlike text(), this reads any 8-bit type
            // other than UTF8_STRING as Latin-1.
            if (wmClass.format == 8) {
                const auto encoding
                    = wmClass.type == x.atom(XConnection::utf8String) ? Encoding::utf8 : Encoding::latin1;
                const QStringList names = UntrustedText::decodeList(wmClass.bytes, encoding, 2, maxNameLength);
                facts.hints.wmInstance = names.value(0);
                facts.hints.wmClass = names.value(1);
            }
            const XProperty gtk = property(s.gtk);
            if (gtk.format == 8)
                facts.hints.gtkApplicationId = UntrustedText::decode(gtk.bytes, Encoding::utf8, maxNameLength);
            const XProperty kde = property(s.kde);
            if (kde.format == 8)
                facts.hints.kdeDesktopFile = UntrustedText::decode(kde.bytes, Encoding::utf8, maxNameLength);
            // A pid only means something on the machine that runs the client.
            const QString machine = text(x, property(s.machine), maxNameLength);
            // Has to follow the pid assignment above, which it takes back. If either host name is
            // unknown, the pid is kept.
            if (!machine.isEmpty() && !localHost.isEmpty() && firstLabel(machine) != localHost)
                facts.pid = 0;
        }
        if (fields & kind) {
            const std::vector<quint32> types = property(s.types).items();
            const std::vector<quint32> states = property(s.states).items();
            facts.desktopOrDock = contains(types, x.atom(XConnection::netWmWindowTypeDesktop))
                || contains(types, x.atom(XConnection::netWmWindowTypeDock));
            // Desktop or dock wins over other types: a window listing both dock and normal is not
            // ordinary. One that lists only, say, a utility type is neither.
            facts.ordinary = !facts.desktopOrDock
                && (types.empty() || contains(types, x.atom(XConnection::netWmWindowTypeNormal))
                    || contains(types, x.atom(XConnection::netWmWindowTypeDialog)));
            facts.hidden = contains(states, x.atom(XConnection::netWmStateHidden));
            facts.aboveOrBelow = contains(states, x.atom(XConnection::netWmStateAbove))
                || contains(states, x.atom(XConnection::netWmStateBelow));
        }
        if (fields & protocols)
            facts.acceptsDelete = contains(property(s.protocols).items(), x.atom(XConnection::wmDeleteWindow));
        if (fields & frame) {
            const auto *geometry = batch.reply<xcb_get_geometry_reply_t>(s.geometry);
            const auto *position = batch.reply<xcb_translate_coordinates_reply_t>(s.position);
            const std::vector<quint32> extents = property(s.extents).items();
            facts.exists = facts.exists || geometry;
            // Without both replies `frame` stays absent, so callers can tell an unknown place from
            // an empty rectangle.
            if (geometry && position) {
                // Frame extents are the decorations the window manager added around the window.
                const bool framed = extents.size() == 4
                    && std::all_of(extents.begin(), extents.end(), [](quint32 e) { return e < 10'000; });
                // The property's order is left, right, top, bottom. With the window at (105, 130),
                // size 800 x 600 and extents 5, 5, 30, 5, the frame is at (100, 100), size 810 x
                // 635. A wrong count, or a single value of 10000 or more, drops all four, and the
                // frame is then the bare window.
                const int left = framed ? int(extents[0]) : 0;
                const int right = framed ? int(extents[1]) : 0;
                const int top = framed ? int(extents[2]) : 0;
                const int bottom = framed ? int(extents[3]) : 0;
                facts.frame = QRect(position->dst_x - left, position->dst_y - top, geometry->width + left + right,
                    geometry->height + top + bottom);
            }
        }
        if (fields & mapState) {
            const auto *attributes = batch.reply<xcb_get_window_attributes_reply_t>(s.attributes);
            facts.exists = facts.exists || attributes;
            // Viewable is stricter than mapped: the window's ancestors must be mapped too. No
            // reply counts as not viewable.
            facts.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        }
    }
    return result;
}

// _NET_WM_NAME is requested as UTF8_STRING only, so another type yields no value. WM_NAME may come
// in several encodings, so any type is taken and textEncoding() sorts it out later.
int askTitle(XBatch &batch, xcb_window_t window, bool netName)
{
    XConnection &x = batch.x();
    return netName
        ? batch.getProperty(window, x.atom(XConnection::netWmName), x.atom(XConnection::utf8String), maxTitleLongs)
        : batch.getProperty(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, maxTitleLongs);
}

QString titleText(const XConnection &x, const XProperty &property)
{
    return text(x, property, maxTitleLength);
}

// Works on a copy of the hints, as `facts` holds everything but the executable. `executable` is
// filled before the lookup, so it is set whatever resolve() finds.
ResolvedApp identify(const XWindowFacts &facts, DesktopEntries &entries, QString *executable)
{
    AppHints hints = facts.hints;
    hints.executable = ProcessInfo::executableName(facts.pid);
    if (executable)
        *executable = hints.executable;
    return entries.resolve(hints);
}

// Asks for both lists at once, since whether the fallback is needed shows only when the first
// reply is in.
ClientListSlots askClientLists(XBatch &batch)
{
    XConnection &x = batch.x();
    ClientListSlots asked;
    asked.stacking
        = batch.getProperty(x.root(), x.atom(XConnection::netClientListStacking), XCB_ATOM_WINDOW, maxClientLongs);
    asked.plain = batch.getProperty(x.root(), x.atom(XConnection::netClientList), XCB_ATOM_WINDOW, maxClientLongs);
    return asked;
}

std::vector<xcb_window_t> clientList(XBatch &batch, const ClientListSlots &asked)
{
    const XProperty stacking = batch.property(asked.stacking);
    const XProperty plain = batch.property(asked.plain);
    std::vector<quint32> items = stacking.items();
    // Taken when the stacking list is unset or empty. By the window manager convention the plain
    // list runs in the order windows were first mapped, not in stacking order.
    if (items.empty())
        items = plain.items();
    items.erase(std::remove(items.begin(), items.end(), quint32(XCB_NONE)), items.end());
    return items;
}

} // namespace XWindows
