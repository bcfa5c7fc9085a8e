// The guest's side of a room: finding rooms nearby, joining one, and what the host sends while
// joined.

#include "buddies/BuddyLog.h"
#include "buddies/BuddyRoom.h"

#include "buddies/BuddyKeys.h"
#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddyLink.h"
#include "buddies/BuddyTrustStore.h"
#include "platform/BuddyConnection.h"
#include "platform/Crypto.h"
#include "platform/MachineAddresses.h"
#include "storage/Clock.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString serviceType = QStringLiteral("_zy-buddy._tcp");

constexpr qint64 hostSilenceMs = 45 * 1000;
// Places earlier clicks dialled that are remembered per room, at most.
constexpr qsizetype triedPlacesLimit = 4096;
constexpr qint64 rejoinWindowSecs = 600;
// A host nonce shorter than this is refused; longer ones are used whole.
constexpr qsizetype shortestHostNonce = 16;

QString unreachable(const QString &host)
{
    return QStringLiteral("Couldn't reach ") + host + QStringLiteral("'s room.");
}

// An address of the room was reached but ended or went silent without an answer: a room
// flooded with connections gives up seats that way.
QString noAnswer(const QString &host)
{
    return host + QStringLiteral("'s room didn't answer: it may be busy. Try again in a moment.");
}

QString forgotten(const QString &host)
{
    return host + QStringLiteral(" doesn't remember you. Type the code on their screen.");
}

// Pairing held back by the room while tries come from elsewhere on the network (a flood of
// connections, someone guessing its code).
QString busyPairing(const QString &host)
{
    return host
        + QStringLiteral("'s room is getting too many tries from the network. Type the code again in a moment.");
}

// The same for a one-click rejoin, where no code was typed.
QString busyRejoin(const QString &host)
{
    return host + QStringLiteral("'s room is getting too many tries from the network. Try again in a moment.");
}

// A rejoin whose room proved it holds our key, then hung up or went silent before the welcome,
// and did not take us in when dialled again: the room is there and knows us, but is busy.
QString knownButNotLetIn(const QString &host)
{
    return host + QStringLiteral("'s room knows you but didn't let you in: it may be busy. Try again in a moment.");
}

// A rejoin answered by a room that could not show it holds our key: it may be a look-alike.
QString notProven(const QString &host)
{
    return host + QStringLiteral("'s room didn't prove it knows you. Type the code only if it's on their screen now.");
}

// A typed code whose confirmation went to as many places as it may, none of which confirmed it,
// while places of the row were left: the code may be right.
QString notConfirmed(const QString &host)
{
    return host
        + QStringLiteral("'s room didn't confirm the code: something else on the network may be answering for it. "
                         "Type the code again.");
}

// The version of the handshake in the rooms' advertisements; rooms of any other are not listed.
const QString protocolVersion = QStringLiteral("2");

// Only digits of the base, one to `most` of them.
bool plainNumber(QStringView text, int base, qsizetype most)
{
    return !text.isEmpty() && text.size() <= most && std::all_of(text.cbegin(), text.cend(), [base](QChar c) {
        return (c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    });
}

// A dotted IPv4 address as four bytes: four decimal numbers up to 255, written plainly (a leading
// zero reads as octal elsewhere: 0177.0.0.1 is 127.0.0.1 to some parsers).
std::optional<std::array<quint8, 4>> ipv4Bytes(QStringView text)
{
    const QList<QStringView> parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<quint8, 4> bytes {};
    for (qsizetype i = 0; i < 4; ++i) {
        const QStringView part = parts.at(i);
        const uint value = part.toUInt();
        if (!plainNumber(part, 10, 3) || value > 255 || (part.size() > 1 && part.front() == u'0'))
            return std::nullopt;
        bytes[size_t(i)] = quint8(value);
    }
    return bytes;
}

// Groups of up to four hex digits separated by ':' (none for an empty part); the last may be an
// IPv4 address, as two groups.
std::optional<QList<quint16>> hexGroups(QStringView part, bool last)
{
    QList<quint16> groups;
    if (part.isEmpty())
        return groups;
    const QList<QStringView> pieces = part.split(QLatin1Char(':'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringView piece = pieces.at(i);
        if (last && i == pieces.size() - 1 && piece.contains(QLatin1Char('.'))) {
            const auto ipv4 = ipv4Bytes(piece);
            if (!ipv4)
                return std::nullopt;
            groups.append(quint16((*ipv4)[0] << 8 | (*ipv4)[1]));
            groups.append(quint16((*ipv4)[2] << 8 | (*ipv4)[3]));
            continue;
        }
        if (!plainNumber(piece, 16, 4))
            return std::nullopt;
        groups.append(quint16(piece.toUInt(nullptr, 16)));
    }
    return groups;
}

// A numeric address (an IPv6 one with or without its "%scope") as the sixteen bytes of IPv6, an
// IPv4 address in its mapped form (::ffff:a.b.c.d); nothing for anything else.
std::optional<std::array<quint8, 16>> addressBytes(QStringView text)
{
    const qsizetype scope = text.indexOf(QLatin1Char('%'));
    if (scope >= 0)
        text = text.left(scope);
    std::array<quint8, 16> bytes {};
    if (!text.contains(QLatin1Char(':'))) {
        const auto ipv4 = ipv4Bytes(text);
        if (!ipv4)
            return std::nullopt;
        bytes[10] = bytes[11] = 0xff;
        std::copy(ipv4->cbegin(), ipv4->cend(), bytes.begin() + 12);
        return bytes;
    }
    const qsizetype gap = text.indexOf(QStringLiteral("::"));
    if (gap >= 0 && text.indexOf(QStringLiteral("::"), gap + 1) >= 0)
        return std::nullopt;
    const auto head = hexGroups(gap >= 0 ? text.left(gap) : text, gap < 0);
    const auto tail = gap >= 0 ? hexGroups(text.mid(gap + 2), true) : std::optional<QList<quint16>>(QList<quint16> {});
    if (!head || !tail || (gap < 0 && head->size() != 8) || (gap >= 0 && head->size() + tail->size() > 7))
        return std::nullopt;
    QList<quint16> groups = *head;
    groups.resize(8 - tail->size());
    groups.append(*tail);
    for (size_t i = 0; i < 8; ++i) {
        bytes[2 * i] = quint8(groups.at(qsizetype(i)) >> 8);
        bytes[2 * i + 1] = quint8(groups.at(qsizetype(i)) & 0xff);
    }
    return bytes;
}

bool zeroBytes(const std::array<quint8, 16> &bytes, size_t from, size_t to)
{
    return std::all_of(
        bytes.cbegin() + qsizetype(from), bytes.cbegin() + qsizetype(to), [](quint8 byte) { return byte == 0; });
}

// IPv4-mapped IPv6 (::ffff:0:0/96): the IPv4 address itself, as the local stack dials it.
bool isMapped(const std::array<quint8, 16> &b)
{
    return zeroBytes(b, 0, 10) && b[10] == 0xff && b[11] == 0xff;
}

// The IPv4 host a connection to an IPv6 form ends at: IPv4-mapped, SIIT's IPv4-translated
// (::ffff:0:0:0/96) and NAT64's well-known prefix (64:ff9b::/96).
std::optional<std::array<quint8, 4>> standsForIpv4(const std::array<quint8, 16> &b)
{
    const bool translated = zeroBytes(b, 0, 8) && b[8] == 0xff && b[9] == 0xff && b[10] == 0 && b[11] == 0;
    const bool nat64 = b[0] == 0 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b && zeroBytes(b, 4, 12);
    if (!isMapped(b) && !translated && !nat64)
        return std::nullopt;
    return std::array<quint8, 4> { b[12], b[13], b[14], b[15] };
}

// IPv4 addresses an IPv6 address carries inside: 6to4 (2002::/16) its relay end's, and NAT64 for
// local use (64:ff9b:1::/48) the one at each place a prefix of /48, /56, /64 or /96 puts it,
// where the bits that prefix leaves (64 to 71, and those after the address) are zero as they
// must be.
QList<std::array<quint8, 4>> carriedIpv4(const std::array<quint8, 16> &b)
{
    if (b[0] == 0x20 && b[1] == 0x02)
        return { { b[2], b[3], b[4], b[5] } };
    if (!(b[0] == 0 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b && b[4] == 0 && b[5] == 1) || b[8] != 0)
        return {};
    struct Layout
    {
        std::array<size_t, 4> at;
        size_t restFrom;
    };
    static constexpr std::array<Layout, 4> layouts { { { { 6, 7, 9, 10 }, 11 }, { { 7, 9, 10, 11 }, 12 },
        { { 9, 10, 11, 12 }, 13 }, { { 12, 13, 14, 15 }, 16 } } };
    QList<std::array<quint8, 4>> carried;
    for (const Layout &layout : layouts) {
        if (zeroBytes(b, layout.restFrom, 16))
            carried.append({ b[layout.at[0]], b[layout.at[1]], b[layout.at[2]], b[layout.at[3]] });
    }
    return carried;
}

// An IPv4 address a room on the local network can have: not this machine or nothing (0/8),
// loopback (127/8) only when allowed, not multicast, reserved or broadcast (224/4 and up).
bool isRoomIpv4(const std::array<quint8, 4> &ipv4, bool loopbackAllowed)
{
    if (ipv4[0] == 127)
        return loopbackAllowed;
    return ipv4[0] != 0 && ipv4[0] < 224;
}

QString dotted(const std::array<quint8, 4> &ipv4)
{
    return QString::number(ipv4[0]) + QLatin1Char('.') + QString::number(ipv4[1]) + QLatin1Char('.')
        + QString::number(ipv4[2]) + QLatin1Char('.') + QString::number(ipv4[3]);
}

// What a join counts an address as: the IPv4 host an IPv6 form stands for, however it is
// written, and the IPv4 host a 6to4 address (every address of its /48) is routed to; other
// addresses by their bytes (and scope, unless left out).
// The same from the address's bytes, read once by the caller.
QString keyOf(const std::array<quint8, 16> &b, const QString &address, bool withScope)
{
    if (const auto ipv4 = standsForIpv4(b))
        return dotted(*ipv4);
    if (b[0] == 0x20 && b[1] == 0x02)
        return dotted({ b[2], b[3], b[4], b[5] });
    QString key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b.data()), 16).toHex());
    const qsizetype scope = address.indexOf(QLatin1Char('%'));
    if (withScope && scope >= 0)
        key += address.mid(scope);
    return key;
}

QString addressKey(const QString &address, bool withScope = true)
{
    const std::optional<std::array<quint8, 16>> bytes = addressBytes(address);
    return bytes ? keyOf(*bytes, address, withScope) : address;
}

// Whether a room on the local network can be at an address of these bytes (BuddyRoom::isRoomPlace).
bool isRoomBytes(const std::array<quint8, 16> &b, bool loopbackAllowed)
{
    // An IPv4 address, or an IPv6 form of one: the IPv4 rules hold. Loopback written as mapped is
    // this machine's; reached through a translator it is no room's either.
    if (const auto ipv4 = standsForIpv4(b))
        return isRoomIpv4(*ipv4, loopbackAllowed && isMapped(b));
    // An IPv4 address carried inside (6to4, NAT64 for local use) follows the IPv4 rules too.
    const QList<std::array<quint8, 4>> carried = carriedIpv4(b);
    if (std::any_of(carried.cbegin(), carried.cend(), [](const auto &ipv4) { return !isRoomIpv4(ipv4, false); }))
        return false;
    // IPv6: ::1 is loopback; :: and the rest of ::/96 (IPv4-compatible, long retired) no room's;
    // ff00::/8 is multicast.
    if (zeroBytes(b, 0, 12)) {
        const bool loopback = b[12] == 0 && b[13] == 0 && b[14] == 0 && b[15] == 1;
        return loopback && loopbackAllowed;
    }
    return b[0] != 0xff;
}

// Loopback, in any form that stands for it.
bool isLoopbackBytes(const std::array<quint8, 16> &b)
{
    return (standsForIpv4(b) && b[12] == 127) || (zeroBytes(b, 0, 15) && b[15] == 1);
}

// One address of one place, as a join's tables count it.
QString placeKey(const NearbyPlace &place)
{
    return addressKey(place.address) + QLatin1Char('\n') + QString::number(place.port);
}

} // namespace

ServiceDiscovery *BuddyRoom::discovery()
{
    if (!m_discovery) {
        m_ownDiscovery = ServiceDiscovery::create();
        m_discovery = m_ownDiscovery.get();
    }
    return m_discovery;
}

void BuddyRoom::updateBrowsing()
{
    const bool wanted
        = (m_role.kind == BuddyRole::Kind::off || m_role.kind == BuddyRole::Kind::joining) && m_enabled && m_discovers;
    if (wanted) {
        if (!m_browser)
            startBrowsing();
        return;
    }
    if (m_browser) {
        // Deleting the browser stops it: nothing it would still report reaches the room.
        m_browser.reset();
        setNearby({});
    }
}

void BuddyRoom::startBrowsing()
{
    m_browser = discovery()->browse(serviceType);
    ServiceBrowser *browser = m_browser.get();
    // The places remembered rooms last proved our key at are resolved before a crowd of others.
    QStringList remembered;
    for (const TrustedBuddy &buddy : m_trust->buddies()) {
        if (buddy.place && !remembered.contains(buddy.place->service))
            remembered.append(buddy.place->service);
    }
    browser->preferNames(remembered);
    // The browser belongs to the room, so these connections end with it.
    connect(browser, &ServiceBrowser::resultsChanged, this, [this, browser] {
        if (m_browser.get() == browser)
            updateNearby();
    });
    connect(browser, &ServiceBrowser::stateChanged, this, [this, browser](DiscoveryState state) {
        if (m_browser.get() == browser)
            browsingStateChanged(state);
    });
    // A join that waits for the browser ends once nothing is left to resolve. Looked at a moment
    // later, so that results that came with the same answer are taken first.
    connect(browser, &ServiceBrowser::resolvingChanged, this, [this, browser] {
        if (m_browser.get() != browser || !m_client)
            return;
        QTimer::singleShot(0, this, [this] {
            if (m_role.kind == BuddyRole::Kind::joining)
                joinIdle();
        });
    });
    // A browser may know its state and first results before it has reported anything.
    if (browser->state() != DiscoveryState::waiting)
        browsingStateChanged(browser->state());
    // Remembered rooms have their rows before anything is heard.
    updateNearby();
}

void BuddyRoom::browsingStateChanged(DiscoveryState state)
{
    switch (state) {
    case DiscoveryState::noDaemon:
        showNoDaemon();
        return;
    case DiscoveryState::ready:
        if (isNoDaemonProblem())
            setProblem(std::nullopt);
        return;
    case DiscoveryState::waiting:
    case DiscoveryState::failed:
        // Any other trouble shows nothing and keeps the list as it is.
        return;
    }
}

void BuddyRoom::updateNearby()
{
    QHash<QString, NearbyRoom> rooms;
    // Per id, the advertisements (service name and machine) already taken, by their place in
    // the row (0, or a look-alike's index + 1): the same room heard over IPv4 and IPv6 or on
    // another interface is one place with one more address, another service carrying its id is
    // a look-alike. Looked up, not searched: a crowd of look-alikes may be a thousand strong.
    QHash<QString, QHash<QString, qsizetype>> places;
    for (const DiscoveredService &found : m_browser->results()) {
        const auto id = found.txt.constFind(QStringLiteral("id"));
        if (id == found.txt.cend() || *id == m_id || found.txt.value(QStringLiteral("v")) != protocolVersion)
            continue;
        const QString place = found.endpoint.name + QLatin1Char('\n') + found.hostName;
        QHash<QString, qsizetype> &seen = places[*id];
        const qsizetype known = seen.value(place, -1);
        if (known == 0) {
            NearbyRoom &room = rooms[*id];
            if (found.address != room.address && !room.moreAddresses.contains(found.address))
                room.moreAddresses.append(found.address);
            continue;
        }
        if (known > 0) {
            NearbyPlace &lookAlike = rooms[*id].lookAlikes[known - 1];
            if (found.address != lookAlike.address && !lookAlike.moreAddresses.contains(found.address))
                lookAlike.moreAddresses.append(found.address);
            continue;
        }
        seen.insert(place, seen.size());
        if (rooms.contains(*id)) {
            rooms[*id].lookAlikes.append(NearbyPlace { found.endpoint.name, found.address, found.port });
            continue;
        }
        QString name = found.txt.value(QStringLiteral("name"));
        // Only a name with no characters at all falls back; one of spaces cleans to "Buddy".
        if (name.isEmpty())
            name = found.endpoint.name;
        rooms.insert(
            *id, NearbyRoom { *id, BuddyStatus::cleanName(name), found.endpoint.name, found.address, found.port });
    }
    // A remembered room that proved our key keeps its row while no advertisement carries its id:
    // anyone on the network can keep a room off every list by answering the probes of each name
    // it takes, and its one click dials where the key was proved first, listed or not.
    for (const TrustedBuddy &buddy : m_trust->buddies()) {
        if (!buddy.place || buddy.id == m_id || rooms.contains(buddy.id))
            continue;
        NearbyRoom remembered { buddy.id, BuddyStatus::cleanName(buddy.name), buddy.place->service,
            buddy.place->address, buddy.place->port };
        remembered.listed = false;
        rooms.insert(buddy.id, remembered);
    }
    QList<NearbyRoom> nearby = rooms.values();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(nearby.begin(), nearby.end(),
        [&collator](const NearbyRoom &a, const NearbyRoom &b) { return collator.compare(a.hostName, b.hostName) < 0; });
    setNearby(nearby);
    if (m_role.kind == BuddyRole::Kind::joining) {
        addListedPlaces();
        return;
    }

    // A host lost a short while ago is back: join it again with its remembered key, once.
    if (m_role.kind != BuddyRole::Kind::off || !m_rejoin || m_rejoin->until <= m_clock->now())
        return;
    const NearbyRoom *back = listed(m_rejoin->hostID);
    if (!back || !m_trust->key(back->hostID))
        return;
    const NearbyRoom room = *back;
    join(room);
}

void BuddyRoom::join(const NearbyRoom &room, const std::optional<QString> &code)
{
    if (!m_enabled || m_role.kind != BuddyRole::Kind::off)
        return;
    // A typed code pairs (the code entry shows only when a code is wanted, a remembered key kept
    // or not); without one the remembered key is offered.
    const std::optional<QByteArray> key = code ? std::nullopt : m_trust->key(room.hostID);
    if (!key && !code) {
        setAskingCode(room);
        return;
    }
    setAskingCode(std::nullopt);
    setProblem(std::nullopt);
    m_rejoin.reset();
    m_ownAddressKeys.clear();
    for (const QString &address : m_ownAddresses ? m_ownAddresses() : MachineAddresses::current())
        m_ownAddressKeys.insert(addressKey(address, false));
    // Every place the id is advertised from is tried, with the key until one proves it, with a
    // typed code until one answers; first the place that proved the key last time, listed now or
    // not: anyone can advertise the id under any name, so neither a name nor a place in the list
    // tells the room, and an advert may lag behind the room itself.
    QList<NearbyPlace> places = placesOf(room);
    ClientHandshake client;
    client.room = room;
    client.pairing = !key;
    client.code = code;
    client.startedMs = m_clock->elapsedMs();
    if (const std::optional<RoomPlace> last = m_trust->place(room.hostID)) {
        NearbyPlace remembered { last->service, last->address, last->port };
        client.rememberedPlace = placeKey(remembered);
        client.rememberedMachine = addressKey(last->address);
        // Listed there, it is resolved again under the name it is listed as.
        for (const NearbyPlace &place : std::as_const(places)) {
            for (const QString &address : QStringList { place.address } + place.moreAddresses) {
                if (place.port == last->port
                    && placeKey(NearbyPlace { {}, address, place.port }) == client.rememberedPlace)
                    remembered.endpoint = place.endpoint;
            }
        }
        places.prepend(remembered);
    }
    client.order = placesToTry(room.hostID, places);
    client.untried = client.order;
    for (qsizetype i = 0; i < client.order.size(); ++i)
        client.ranks.insert(placeKey(client.order.at(i)), i);
    m_client = std::move(client);
    setRole(BuddyRole::joining(room.hostName));
    dialDue();
    // Nothing could be dialled: said from the event loop, the join having begun.
    if (m_client && m_client->attempts.isEmpty())
        wakeJoinIn(0);
}

QList<NearbyPlace> BuddyRoom::joinOrder(const QList<NearbyPlace> &places, const std::optional<RoomPlace> &last)
{
    // Each address read once: a crowd may be a thousand strong, and a click orders it anew.
    const QString lastKey = last ? addressKey(last->address) : QString();
    QList<int> ranks;
    QList<QString> keys;
    for (const NearbyPlace &place : places) {
        keys.append(addressKey(place.address));
        ranks.append(!last || keys.constLast() != lastKey ? 0 : place.port == last->port ? 2 : 1);
    }
    QList<NearbyPlace> ordered;
    for (int rank = 2; rank >= 1; --rank) {
        for (qsizetype i = 0; i < places.size(); ++i) {
            if (ranks.at(i) == rank)
                ordered.append(places.at(i));
        }
    }
    // The others by address (an IPv6 form of an IPv4 address counted as that address): one place
    // of each, in the order they were listed, before a second of any.
    QList<QString> machines;
    QHash<QString, QList<NearbyPlace>> byMachine;
    for (qsizetype i = 0; i < places.size(); ++i) {
        const NearbyPlace &place = places.at(i);
        if (ranks.at(i) != 0)
            continue;
        const QString &machine = keys.at(i);
        if (!byMachine.contains(machine))
            machines.append(machine);
        byMachine[machine].append(place);
    }
    for (qsizetype round = 0; ordered.size() < places.size(); ++round) {
        for (const QString &machine : std::as_const(machines)) {
            const QList<NearbyPlace> &at = byMachine[machine];
            if (round < at.size())
                ordered.append(at.at(round));
        }
    }
    return ordered;
}

bool BuddyRoom::isRoomPlace(const QString &address, quint16 port, bool loopbackAllowed)
{
    const std::optional<std::array<quint8, 16>> bytes = addressBytes(address);
    return port != 0 && bytes && isRoomBytes(*bytes, loopbackAllowed);
}

bool BuddyRoom::isOwnAddress(const QString &address) const
{
    const std::optional<std::array<quint8, 16>> bytes = addressBytes(address);
    // Loopback is judged by isRoomPlace.
    return bytes && !isLoopbackBytes(*bytes) && m_ownAddressKeys.contains(keyOf(*bytes, address, false));
}

QList<NearbyPlace> BuddyRoom::placesOf(const NearbyRoom &room)
{
    return QList<NearbyPlace> { NearbyPlace { room.endpoint, room.address, room.port, room.moreAddresses } }
    + room.lookAlikes;
}

QList<NearbyPlace> BuddyRoom::dialableAddresses(
    const QList<NearbyPlace> &places, const QHash<QString, qsizetype> &known) const
{
    QSet<QString> seen;
    QList<NearbyPlace> addresses;
    for (const NearbyPlace &place : places) {
        for (const QString &address : QStringList { place.address } + place.moreAddresses) {
            // Read once: a crowd may be a thousand strong, and each click goes through it.
            const std::optional<std::array<quint8, 16>> bytes = addressBytes(address);
            if (place.port == 0 || !bytes || !isRoomBytes(*bytes, m_loopbackPlacesAllowed)
                || (!isLoopbackBytes(*bytes) && m_ownAddressKeys.contains(keyOf(*bytes, address, false))))
                continue;
            // An IPv4-mapped address is dialled as its IPv4 address, which is what it counts as.
            const QString dialled = isMapped(*bytes) && address.contains(QLatin1Char(':'))
                ? dotted({ (*bytes)[12], (*bytes)[13], (*bytes)[14], (*bytes)[15] })
                : address;
            const QString key = keyOf(*bytes, dialled, true) + QLatin1Char('\n') + QString::number(place.port);
            if (!known.contains(key) && !seen.contains(key)) {
                seen.insert(key);
                addresses.append(NearbyPlace { place.endpoint, dialled, place.port });
            }
        }
    }
    return addresses;
}

const NearbyRoom *BuddyRoom::listed(const QString &hostID) const
{
    const auto found = std::find_if(m_nearby.cbegin(), m_nearby.cend(),
        [&hostID](const NearbyRoom &room) { return room.listed && room.hostID == hostID; });
    return found == m_nearby.cend() ? nullptr : &*found;
}

QList<NearbyPlace> BuddyRoom::placesToTry(const QString &hostID, const QList<NearbyPlace> &places)
{
    const QList<NearbyPlace> addresses = dialableAddresses(places);
    const std::optional<RoomPlace> last = m_trust->place(hostID);
    QList<NearbyPlace> ordered = joinOrder(addresses, last);
    // Places earlier clicks dialled go after the others, but the ones like the place that proved
    // the key last time stay first. Once every other one was dialled, a new round begins.
    QSet<QString> &tried = m_triedPlaces[hostID];
    // Each place looked at once: a crowd may be a thousand strong.
    QList<NearbyPlace> fresh;
    QList<NearbyPlace> dialledBefore;
    const QString lastKey = last ? addressKey(last->address) : QString();
    bool onlyLikeTheLast = true;
    for (const NearbyPlace &place : std::as_const(ordered)) {
        const QString machine = addressKey(place.address);
        const bool likeTheLast = last && machine == lastKey;
        if (!likeTheLast && tried.contains(machine + QLatin1Char('\n') + QString::number(place.port))) {
            dialledBefore.append(place);
        } else {
            fresh.append(place);
            onlyLikeTheLast = onlyLikeTheLast && likeTheLast;
        }
    }
    if (onlyLikeTheLast) {
        tried.clear();
        return ordered;
    }
    return fresh + dialledBefore;
}

void BuddyRoom::addListedPlaces()
{
    if (!m_client || m_client->denied || m_client->chosen)
        return;
    const QString &hostID = m_client->room.hostID;
    const NearbyRoom *room = listed(hostID);
    if (!room)
        return;
    const QList<NearbyPlace> places = placesOf(*room);
    const QList<NearbyPlace> fresh = dialableAddresses(places, m_client->ranks);
    if (fresh.isEmpty())
        return;
    // The new places take their turn in the join's order, as if they had been listed at the click.
    QSet<QString> waiting;
    for (const NearbyPlace &place : fresh)
        waiting.insert(placeKey(place));
    for (const NearbyPlace &place : std::as_const(m_client->untried))
        waiting.insert(placeKey(place));
    m_client->order = placesToTry(hostID, m_client->order + fresh);
    m_client->ranks.clear();
    m_client->untried.clear();
    for (qsizetype i = 0; i < m_client->order.size(); ++i) {
        const NearbyPlace &place = m_client->order.at(i);
        m_client->ranks.insert(placeKey(place), i);
        if (waiting.contains(placeKey(place)))
            m_client->untried.append(place);
    }
    for (ClientAttempt &attempt : m_client->attempts)
        attempt.rank = m_client->ranks.value(placeKey(attempt.place), attempt.rank);
    dialDue();
}

bool BuddyRoom::inFirstMoments(const ClientAttempt &attempt, qint64 nowMs)
{
    return nowMs - attempt.startedMs < nextPlaceAfterMs
        && (!attempt.connected || nowMs - attempt.connectedMs < silentAfterMs);
}

void BuddyRoom::wakeJoinIn(qint64 afterMs)
{
    if (!m_client)
        return;
    const qint64 at = m_clock->elapsedMs() + afterMs;
    const qint64 now = m_clock->elapsedMs();
    if (m_client->wakeMs && *m_client->wakeMs >= now && *m_client->wakeMs <= at)
        return;
    m_client->wakeMs = at;
    QTimer::singleShot(afterMs + 5, Qt::PreciseTimer, this, [this] {
        if (m_role.kind == BuddyRole::Kind::joining)
            advanceJoin();
    });
}

void BuddyRoom::dialDue()
{
    const qint64 now = m_clock->elapsedMs();
    if (!m_client || m_client->denied || m_client->chosen)
        return;
    // Connections in their first moments; the first address has a moment alone.
    qsizetype fresh = 0;
    for (const ClientAttempt &attempt : std::as_const(m_client->attempts)) {
        if (inFirstMoments(attempt, now))
            ++fresh;
    }
    if (fresh == 0 && m_client->dialled)
        m_client->alone = false;
    while (m_client && !m_client->untried.isEmpty() && !m_client->denied && !m_client->chosen) {
        if (fresh >= (m_client->alone ? 1 : dialsAtOnce))
            break;
        if (m_client->attempts.size() >= openAtOnce) {
            // A place on its second try waits for a connection to end rather than push one out.
            if (m_client->madeWay.contains(placeKey(m_client->untried.constFirst())))
                break;
            // The least plausible connection past its first moments makes way, so the place that
            // proved the key last time keeps its chance while a crowd is dialled; it is tried once
            // more at the end, while the join lasts, since a busy room may answer late.
            BuddyLink *oldest = nullptr;
            qsizetype oldestRank = -1;
            for (auto it = m_client->attempts.cbegin(); it != m_client->attempts.cend(); ++it) {
                if (!inFirstMoments(*it, now) && it->rank > oldestRank) {
                    oldest = it.key();
                    oldestRank = it->rank;
                }
            }
            if (!oldest)
                break;
            ClientAttempt attempt = m_client->attempts.take(oldest);
            stopConnecting(attempt);
            m_client->otherFailure = true;
            if (attempt.connected)
                m_client->unanswered = true;
            dropLink(oldest);
            resolveAgain(attempt.place);
            if (!m_client->madeWay.contains(placeKey(attempt.place)) && mayDialAgain(attempt.place)) {
                m_client->madeWay.insert(placeKey(attempt.place));
                m_client->untried.append(attempt.place);
            }
            continue;
        }
        if (!startAttempt())
            break;
        ++fresh;
    }
    if (!m_client || m_client->denied || m_client->chosen)
        return;
    const qint64 at = m_clock->elapsedMs();
    if (m_client->untried.isEmpty()) {
        wakeAtPlaceLimit();
        return;
    }
    // The next ones go once the first of these has had its moment.
    std::optional<qint64> firstEnd;
    for (const ClientAttempt &attempt : std::as_const(m_client->attempts)) {
        if (!inFirstMoments(attempt, at))
            continue;
        qint64 end = attempt.startedMs + nextPlaceAfterMs;
        if (attempt.connected)
            end = std::min(end, attempt.connectedMs + silentAfterMs);
        firstEnd = firstEnd ? std::min(*firstEnd, end) : end;
    }
    if (firstEnd)
        wakeJoinIn(std::max<qint64>(0, *firstEnd - at));
}

bool BuddyRoom::startAttempt()
{
    if (!m_client || m_client->untried.isEmpty())
        return false;
    const qint64 now = m_clock->elapsedMs();
    const NearbyRoom &room = m_client->room;
    const auto role = BuddyExchange::Role::guest;
    ClientAttempt attempt;
    while (true) {
        if (m_client->untried.isEmpty())
            return false;
        attempt.place = m_client->untried.takeFirst();
        attempt.machine = addressKey(attempt.place.address);
        const QString place = placeKey(attempt.place);
        // A place dialled again (the one that proved the key) is not counted twice.
        if (m_client->dialledPlaces.contains(place))
            break;
        if (m_client->placesCounted >= placesPerJoin) {
            // A place still connecting may be refused yet, which gives its share back: the
            // others wait for it; with none left the join dials no more.
            m_client->untried.prepend(attempt.place);
            if (!m_client->connectingAt.isEmpty())
                return false;
            m_client->untried.clear();
            m_client->waitingAt.clear();
            return false;
        }
        if (m_client->dialledAt.value(attempt.machine) >= placesPerAddress) {
            // The address's share is taken. A place there still connecting may be refused yet,
            // which gives its share back: this one waits for it.
            if (m_client->connectingAt.value(attempt.machine) > 0)
                m_client->waitingAt[attempt.machine].append(attempt.place);
            continue;
        }
        ++m_client->dialledAt[attempt.machine];
        ++m_client->placesCounted;
        attempt.counted = true;
        m_client->dialledPlaces.insert(place);
        // A crowd that keeps changing names would grow this without end: start over.
        QSet<QString> &tried = m_triedPlaces[room.hostID];
        if (tried.size() >= triedPlacesLimit)
            tried.clear();
        tried.insert(place);
        break;
    }
    attempt.rank = m_client->ranks.value(placeKey(attempt.place), m_client->ranks.size());
    attempt.nonce = BuddyKeys::nonce();
    if (m_client->pairing) {
        attempt.exchange = std::make_shared<BuddyExchange>(
            BuddyExchange::pairing(role, m_client->code.value_or(QString()), m_id, room.hostID));
    } else {
        const std::optional<QByteArray> key = m_trust->key(room.hostID);
        if (!key) {
            // The key was forgotten meanwhile: nothing more to try with.
            m_client->untried.clear();
            m_client->again.clear();
            if (m_client->attempts.isEmpty())
                joinFailed();
            return false;
        }
        attempt.exchange = std::make_shared<BuddyExchange>(BuddyExchange::rejoin(role, *key, m_id, room.hostID));
    }
    attempt.startedMs = now;
    attempt.connecting = true;
    ++m_client->connectingAt[attempt.machine];
    const BuddyMessage hello = BuddyMessage::Hello { m_id, m_name, attempt.nonce, !m_client->pairing,
        BuddyMessage::protocolVersion, attempt.exchange->share() };
    const NearbyPlace where = attempt.place;
    m_client->dialled = true;

    BuddyConnection *connection
        = m_connect ? m_connect(where.address, where.port) : BuddyConnection::create(where.address, where.port);
    auto *link = new BuddyLink(connection, now, this);
    m_client->attempts.insert(link, attempt);
    const QPointer<BuddyRoom> self(this);
    link->onReady = [self, hello](BuddyLink *ready) {
        if (self && self->m_client && self->m_client->attempts.contains(ready)) {
            ClientAttempt &attempt = self->m_client->attempts[ready];
            attempt.connected = true;
            attempt.connectedMs = self->m_clock->elapsedMs();
            self->stopConnecting(attempt);
            // Silent this long, it makes way for the next address.
            if (!self->m_client->untried.isEmpty())
                self->wakeJoinIn(silentAfterMs);
        }
        ready->send(hello);
    };
    link->onMessage = [self](BuddyLink *from, const BuddyMessage &message, bool sealed) {
        if (self)
            self->clientReceived(from, message, sealed);
    };
    link->onClose = [self](BuddyLink *closed) {
        if (self)
            self->clientLinkClosed(closed);
    };
    link->start();
    return true;
}

void BuddyRoom::advanceJoin()
{
    const qint64 now = m_clock->elapsedMs();
    if (!m_client || m_client->denied)
        return;
    if (m_client->chosen) {
        // The address that answered has its own time to finish.
        if (now - m_client->chosen->startedMs > placeLimitMs) {
            if (pairingGoesOn(m_hostLink, std::nullopt))
                return;
            const QString &host = m_client->room.hostName;
            setProblem(m_client->proven ? knownButNotLetIn(host) : unreachable(host));
            m_client->denied = true;
            if (m_hostLink && !m_hostLink->isClosed())
                m_hostLink->close();
            else
                endJoin();
        }
        return;
    }
    const bool overBound = now - m_client->startedMs > joinLimitMs;
    if (overBound) {
        m_client->untried.clear();
        m_client->waitingAt.clear();
        m_client->again.clear();
    }
    // Each address has its own time; past the join's bound every one is given up. Only those
    // due are gone through again: the heartbeat comes with up to openAtOnce of them open.
    QList<BuddyLink *> links;
    for (auto it = m_client->attempts.cbegin(); it != m_client->attempts.cend(); ++it) {
        if (overBound || now - it->startedMs > placeLimitMs
            || (!it->connected && now - it->startedMs >= std::min(nextPlaceAfterMs, connectLimitMs)))
            links.append(it.key());
    }
    for (BuddyLink *link : links) {
        if (!m_client || m_client->denied)
            return;
        const auto attempt = m_client->attempts.constFind(link);
        if (attempt == m_client->attempts.cend())
            continue;
        if (overBound || now - attempt->startedMs > placeLimitMs
            || (!attempt->connected && now - attempt->startedMs > connectLimitMs)) {
            attemptFailed(link, attempt->connected ? AttemptEnd::unanswered : AttemptEnd::unreachable);
            continue;
        }
        // Not even connected in its first moments: the room may have moved while its advert
        // stayed. Its service is resolved again now, so a new address is dialled as it comes.
        if (!attempt->connected && now - attempt->startedMs >= nextPlaceAfterMs) {
            // A copy: an answer that comes at once may dial more, and the table may grow.
            const NearbyPlace place = attempt->place;
            resolveAgain(place);
        }
    }
    if (!m_client || m_client->denied)
        return;
    // Addresses cut before are due again.
    for (qsizetype i = 0; i < m_client->again.size();) {
        if (m_client->again.at(i).second <= now)
            m_client->untried.append(m_client->again.takeAt(i).first);
        else
            ++i;
    }
    if (!m_client->untried.isEmpty())
        dialDue();
    joinIdle();
}

bool BuddyRoom::waitsForBrowser() const
{
    // Only for places the join may still dial: a rejoin looks for any place of the room's id, a
    // pairing for its own place after asking for it to be resolved again.
    return m_client && m_browser && m_browser->unresolvedCount() > 0
        && (!m_client->pairing || !m_client->resolvedAgain.isEmpty()) && m_client->placesCounted < placesPerJoin
        && m_clock->elapsedMs() - m_client->startedMs < joinLimitMs;
}

void BuddyRoom::wakeAtPlaceLimit()
{
    // Nothing more to dial: the join wakes when the first of those open is past its time, or past
    // its first moments unconnected (its service is then resolved again).
    std::optional<qint64> next;
    for (const ClientAttempt &attempt : std::as_const(m_client->attempts)) {
        qint64 at = attempt.startedMs + (attempt.connected ? placeLimitMs : connectLimitMs);
        if (!attempt.connected && !attempt.place.endpoint.isEmpty()
            && !m_client->resolvedAgain.contains(attempt.place.endpoint))
            at = std::min(at, attempt.startedMs + nextPlaceAfterMs - 1);
        next = std::min(next.value_or(at), at);
    }
    if (next)
        wakeJoinIn(std::max<qint64>(0, *next + 1 - m_clock->elapsedMs()));
}

void BuddyRoom::joinIdle()
{
    if (!m_client || m_client->denied || m_client->chosen || !m_client->untried.isEmpty() || !m_client->again.isEmpty())
        return;
    if (!m_client->attempts.isEmpty()) {
        wakeAtPlaceLimit();
        return;
    }
    if (waitsForBrowser()) {
        // The heartbeat looks too; this wakes the join at its bound.
        wakeJoinIn(std::max<qint64>(0, joinLimitMs + 1 - (m_clock->elapsedMs() - m_client->startedMs)));
        return;
    }
    joinFailed();
}

bool BuddyRoom::mayDialAgain(const NearbyPlace &place) const
{
    // A typed code also has the row's own place, a handful of addresses the user chose: a room
    // flooded with connections may give its seat up, so they are dialled again too.
    const QString key = placeKey(place);
    return m_client
        && ((m_client->pairing && place.endpoint == m_client->room.endpoint) || key == m_client->provenPlace
            || key == m_client->rememberedPlace);
}

void BuddyRoom::resolveAgain(const NearbyPlace &place)
{
    // Past the join's bound an answer would come too late.
    if (!m_client || !m_browser || place.endpoint.isEmpty() || m_client->resolvedAgain.contains(place.endpoint)
        || m_clock->elapsedMs() - m_client->startedMs >= joinLimitMs)
        return;
    const QString name = place.endpoint;
    m_client->resolvedAgain.insert(name);
    m_browser->resolveAgain(name);
}

void BuddyRoom::attemptFailed(BuddyLink *link, AttemptEnd end, std::optional<BuddyDenial> denial)
{
    if (!m_client || !m_client->attempts.contains(link))
        return;
    ClientAttempt attempt = m_client->attempts.take(link);
    stopConnecting(attempt);
    if (end != AttemptEnd::refusedKey && !m_client->otherFailure) {
        m_client->otherFailure = true;
        m_client->otherDenial = denial;
    } else if (end == AttemptEnd::denied && !m_client->otherDenial) {
        m_client->otherDenial = denial;
    }
    if (end == AttemptEnd::unanswered || end == AttemptEnd::cut)
        m_client->unanswered = true;
    dropLink(link);
    if (end == AttemptEnd::unanswered || end == AttemptEnd::cut || end == AttemptEnd::unreachable)
        resolveAgain(attempt.place);
    // Another port at the address the key was proved at last time: the room reopened there (its
    // machine started Zy again), and a place there that took the connection is far more likely
    // the room than a stranger. Such places share retriesPerAddress tries again, so a third
    // party at that address gets a few more connections a click at most.
    const bool sharesTheProvenAddress = !mayDialAgain(attempt.place) && m_client->rememberedMachine
        && attempt.machine == *m_client->rememberedMachine && m_client->addressRetries < retriesPerAddress;
    if (end == AttemptEnd::cut && (mayDialAgain(attempt.place) || sharesTheProvenAddress)) {
        // The room may have given our seat up to make room in a flood: once more, a little later,
        // while the join's bound allows.
        const int cuts = ++m_client->cuts[placeKey(attempt.place)];
        const qint64 afterMs = nextPlaceAfterMs << (cuts - 1);
        const qint64 now = m_clock->elapsedMs();
        if (cuts <= retriesPerAddress && now - m_client->startedMs + afterMs < joinLimitMs) {
            if (sharesTheProvenAddress)
                ++m_client->addressRetries;
            m_client->again.append({ attempt.place, now + afterMs });
            QTimer::singleShot(afterMs + 5, Qt::PreciseTimer, this, [this] {
                if (m_role.kind == BuddyRole::Kind::joining)
                    advanceJoin();
            });
        }
    }
    // Another address, or another place carrying the same id: the real room may be there.
    if (!m_client->untried.isEmpty())
        dialDue();
    joinIdle();
}

void BuddyRoom::joinFailed()
{
    if (!m_client)
        return;
    m_client->denied = true;
    const NearbyRoom room = m_client->room;
    if (m_client->proven) {
        // The room proved our key, then hung up, and dialling it again did not get us in.
        setProblem(knownButNotLetIn(room.hostName));
    } else if (m_client->pairing || m_client->otherFailure || m_client->dialledPlaces.isEmpty()) {
        // The real room may be full, busy or away rather than absent (or had no address a room
        // can have): the user reads what the addresses said.
        if (m_client->otherDenial)
            denied(*m_client->otherDenial, false);
        else
            setProblem(m_client->unanswered ? noAnswer(room.hostName) : unreachable(room.hostName));
    } else {
        // Every place refused the key or failed to prove it, none of them sealed under it: any
        // stranger can do that, so the key stays on offer for the next click. The user hears that
        // the room the code would go to has not shown it is the one paired with; a typed code
        // pairs anew, should the host really have forgotten us.
        setProblem(notProven(room.hostName));
        setAskingCode(room);
        qCInfo(lcBuddies, "rejoin not proven");
    }
    endJoin();
}

void BuddyRoom::chooseAttempt(BuddyLink *link)
{
    m_client->chosen = m_client->attempts.take(link);
    if (m_client->pairing) {
        // Anyone can answer a typed code with a challenge: the places not done with are kept, in
        // the join's order, should this one not confirm the code. One that was being tried is
        // dialled once more at most.
        QList<ClientAttempt> open = m_client->attempts.values();
        std::sort(
            open.begin(), open.end(), [](const ClientAttempt &a, const ClientAttempt &b) { return a.rank < b.rank; });
        QList<NearbyPlace> rest;
        for (const ClientAttempt &attempt : std::as_const(open)) {
            const QString key = placeKey(attempt.place);
            if (!m_client->resumed.contains(key)) {
                m_client->resumed.insert(key);
                rest.append(attempt.place);
            }
        }
        rest += m_client->untried;
        for (const QList<NearbyPlace> &waiting : std::as_const(m_client->waitingAt))
            rest += waiting;
        for (const auto &[place, dueMs] : std::as_const(m_client->again))
            rest.append(place);
        m_client->rest = rest;
    }
    m_client->untried.clear();
    m_client->again.clear();
    // The other addresses are let go: the join goes on here alone.
    dropAttempts();
    m_hostLink = link;
}

bool BuddyRoom::pairingGoesOn(BuddyLink *link, std::optional<BuddyDenial> denial)
{
    if (!m_client || !m_client->pairing || !m_client->chosen || m_client->denied || !link || link != m_hostLink)
        return false;
    if (m_client->rest.isEmpty())
        return false;
    // Places at the address of one that took the confirmation and did not confirm the code go
    // after the others: the room is far more likely elsewhere.
    m_client->unconfirmed.insert(m_client->chosen->machine);
    std::stable_partition(m_client->rest.begin(), m_client->rest.end(),
        [this](const NearbyPlace &place) { return !m_client->unconfirmed.contains(addressKey(place.address)); });
    if (m_client->confirmations >= confirmationsPerCode) {
        // The code may be right: the room may be among the places left.
        m_client->denied = true;
        setProblem(notConfirmed(m_client->room.hostName));
        setAskingCode(m_client->room);
        qCInfo(lcBuddies, "typed code not confirmed by any place it went to");
        endJoin();
        return true;
    }
    // What this place said counts only once no place is left: a refused code then says so.
    m_client->otherFailure = true;
    if (denial == BuddyDenial::wrongCode || (denial && !m_client->otherDenial))
        m_client->otherDenial = denial;
    if (!denial)
        m_client->unanswered = true;
    qCInfo(lcBuddies, "typed code not confirmed by one place; trying the others");
    m_client->chosen.reset();
    m_hostLink = nullptr;
    dropLink(link);
    m_client->untried = std::exchange(m_client->rest, {});
    // The next in order has its first moments alone again.
    m_client->alone = true;
    m_client->dialled = false;
    dialDue();
    if (m_client && m_client->attempts.isEmpty())
        wakeJoinIn(0);
    return true;
}

void BuddyRoom::dropAttempts()
{
    if (!m_client)
        return;
    const QList<BuddyLink *> links = m_client->attempts.keys();
    m_client->attempts.clear();
    m_client->connectingAt.clear();
    m_client->waitingAt.clear();
    for (BuddyLink *link : links)
        dropLink(link);
}

void BuddyRoom::stopConnecting(ClientAttempt &attempt)
{
    if (!m_client || !attempt.connecting)
        return;
    attempt.connecting = false;
    const auto connecting = m_client->connectingAt.find(attempt.machine);
    if (connecting != m_client->connectingAt.end() && --*connecting <= 0)
        m_client->connectingAt.erase(connecting);
    placeSettled(attempt.machine);
}

void BuddyRoom::placeSettled(const QString &machine)
{
    const auto waiting = m_client->waitingAt.find(machine);
    if (waiting == m_client->waitingAt.end())
        return;
    const qsizetype free = placesPerAddress - m_client->dialledAt.value(machine);
    if (free > 0) {
        // Shares given back: as many places go on, ahead of the others as they were.
        const QList<NearbyPlace> due = waiting->first(std::min(free, waiting->size()));
        waiting->remove(0, due.size());
        if (waiting->isEmpty())
            m_client->waitingAt.erase(waiting);
        m_client->untried = due + m_client->untried;
    } else if (m_client->connectingAt.value(machine) == 0) {
        // The share went to places that connected: the rest are not dialled in this join.
        m_client->waitingAt.erase(waiting);
    }
}

void BuddyRoom::dropLink(BuddyLink *link)
{
    if (!link)
        return;
    if (link->isClosed()) {
        link->deleteLater();
        return;
    }
    link->onClose = [this](BuddyLink *closed) { forgetLink(closed); };
    link->close();
}

void BuddyRoom::endJoin()
{
    dropAttempts();
    m_client.reset();
    BuddyLink *link = m_hostLink;
    m_hostLink = nullptr;
    dropLink(link);
    setBuddies({});
    setRole(BuddyRole::off());
    updateBrowsing();
}

void BuddyRoom::clientReceived(BuddyLink *link, const BuddyMessage &message, bool sealed)
{
    // An address still being tried, or the one the join or membership goes on with.
    const bool trying = m_client && m_client->attempts.contains(link);
    if (!trying && (!m_hostLink || m_hostLink != link))
        return;
    const QDateTime now = m_clock->now();
    link->setLastHeardMs(m_clock->elapsedMs());
    // An address that has not answered yet has no keys: only plain frames can come from it.
    if (trying && message.kind() != BuddyMessage::Kind::challenge && message.kind() != BuddyMessage::Kind::denied)
        return;

    switch (message.kind()) {
    case BuddyMessage::Kind::hello:
    case BuddyMessage::Kind::auth:
        return;
    case BuddyMessage::Kind::challenge: {
        const auto *challenge = message.as<BuddyMessage::Challenge>();
        if (!trying) {
            // A second challenge.
            brokeOff(link);
            return;
        }
        const ClientAttempt &attempt = m_client->attempts[link];
        if (link->keys() || challenge->nonce.size() < shortestHostNonce
            || !attempt.exchange->finish(challenge->share, attempt.nonce, challenge->nonce)) {
            attemptFailed(link, m_client->pairing ? AttemptEnd::unreachable : AttemptEnd::refusedKey);
            return;
        }
        // A rejoin goes on only where the host has shown it holds the remembered key.
        if (!m_client->pairing) {
            if (!challenge->proof || !attempt.exchange->peerProves(*challenge->proof)) {
                attemptFailed(link, AttemptEnd::refusedKey);
                return;
            }
            m_client->proven = true;
            m_client->provenPlace = placeKey(attempt.place);
        }
        chooseAttempt(link);
        if (m_client->pairing)
            ++m_client->confirmations;
        link->setKeys(m_client->chosen->exchange->keys());
        link->send(BuddyMessage::Auth { m_id, m_name, m_client->chosen->exchange->proof() });
        return;
    }
    case BuddyMessage::Kind::denied: {
        const BuddyDenial reason = message.as<BuddyMessage::Denied>()->reason;
        // A rejoin refused in a plain frame by a place that never proved our key could come
        // from anybody, whatever its reason: another place may prove it, or the user is told.
        if (trying && !m_client->pairing && !sealed) {
            const bool refusedKey = reason == BuddyDenial::unknownBuddy || reason == BuddyDenial::wrongCode;
            if (refusedKey)
                qCInfo(lcBuddies, "join denied: %s", qUtf8Printable(toString(reason)));
            attemptFailed(link, refusedKey ? AttemptEnd::refusedKey : AttemptEnd::denied,
                refusedKey ? std::nullopt : std::optional<BuddyDenial>(reason));
            return;
        }
        // The room says it remembers us while we hold its key: the typed code is not needed, the
        // key is offered at once (it has to prove itself like any rejoin).
        if (trying && m_client->pairing && reason == BuddyDenial::alreadyPaired
            && m_trust->key(m_client->room.hostID)) {
            qCInfo(lcBuddies, "join denied: %s", qUtf8Printable(toString(reason)));
            const NearbyRoom *row = listed(m_client->room.hostID);
            const NearbyRoom room = row ? *row : m_client->room;
            m_client->denied = true;
            endJoin();
            join(room);
            return;
        }
        // A typed code goes on to the row's other places: a plain refusal before any keys could
        // come from any of them. The user reads the first once none is left.
        if (trying && m_client->pairing && !sealed) {
            attemptFailed(link, AttemptEnd::denied, reason);
            return;
        }
        // So does a plain refusal after the code's confirmation went out: a place that took it
        // and refused it may be anyone's, and proves the code wrong only when none is left.
        if (!trying && !sealed && pairingGoesOn(link, reason))
            return;
        denied(reason, sealed);
        if (trying)
            endJoin();
        else
            link->close();
        return;
    }
    case BuddyMessage::Kind::welcome:
        if (sealed)
            welcomed(link, *message.as<BuddyMessage::Welcome>());
        return;
    case BuddyMessage::Kind::roster: {
        if (!sealed)
            return;
        QList<Buddy> buddies;
        for (const BuddyStatus &status : message.as<BuddyMessage::Roster>()->members) {
            const BuddyStatus member = status.sanitized();
            if (member.id == m_id)
                continue;
            // A room holds the host and seven guests; a longer roster is cut, not grown into.
            if (buddies.size() >= rowsLimit)
                break;
            buddies.append(Buddy { member, now, link->peerID() == member.id });
        }
        setBuddies(buddies);
        return;
    }
    case BuddyMessage::Kind::status: {
        if (!sealed)
            return;
        const BuddyStatus status = message.as<BuddyMessage::Status>()->status.sanitized();
        upsert(status, link->peerID() == status.id);
        return;
    }
    case BuddyMessage::Kind::left: {
        if (!sealed)
            return;
        const QString &id = message.as<BuddyMessage::Left>()->id;
        QList<Buddy> buddies = m_buddies;
        buddies.removeIf([&id](const Buddy &buddy) { return buddy.status.id == id; });
        setBuddies(buddies);
        return;
    }
    case BuddyMessage::Kind::poke: {
        const auto *poke = message.as<BuddyMessage::Poke>();
        if (sealed && poke->to == m_id)
            receivePoke(poke->from);
        return;
    }
    case BuddyMessage::Kind::bye:
        if (sealed)
            hostSaidBye(link);
        return;
    }
}

void BuddyRoom::welcomed(BuddyLink *link, const BuddyMessage::Welcome &welcome)
{
    if (!m_client || !m_client->chosen || welcome.hostID != m_client->room.hostID) {
        brokeOff(link);
        return;
    }
    const QString name = BuddyStatus::cleanName(welcome.hostName);
    // A pairing ends with the host's key confirmation; then both ends derive the same buddy key
    // from the exchange. A trusted join keeps the key it has.
    if (m_client->pairing) {
        if (!welcome.proof || !m_client->chosen->exchange->peerProves(*welcome.proof)) {
            brokeOff(link);
            return;
        }
        QByteArray buddyKey = m_client->chosen->exchange->buddyKey();
        m_trust->remember(welcome.hostID, name, buddyKey);
        Crypto::wipe(buddyKey);
    }
    // The place that proved the key goes first at the next rejoin.
    const NearbyPlace &place = m_client->chosen->place;
    m_trust->rememberPlace(welcome.hostID, RoomPlace { place.endpoint, place.address, place.port });
    m_triedPlaces.remove(welcome.hostID);
    link->setPeerID(welcome.hostID);
    m_client.reset();
    setRole(BuddyRole::joined(welcome.hostID, name));
    updateBrowsing();
    // Announce ourselves now rather than at the next heartbeat.
    m_lastSent.reset();
    if (m_own)
        tick(*m_own, m_clock->now());
    qCInfo(lcBuddies, "joined a room");
}

void BuddyRoom::brokeOff(BuddyLink *link)
{
    // A typed code's place that broke the handshake before the welcome may be anyone's.
    if (pairingGoesOn(link, std::nullopt))
        return;
    // Not a room cut in a flood: nothing is dialled again, and a room that proved our key is not
    // said to be out of reach.
    if (m_role.kind == BuddyRole::Kind::joining && m_client && !m_client->denied) {
        m_client->denied = true;
        const QString &host = m_client->room.hostName;
        setProblem(m_client->proven ? knownButNotLetIn(host) : unreachable(host));
    }
    link->close();
}

void BuddyRoom::hostSaidBye(BuddyLink *link)
{
    if (m_role.kind == BuddyRole::Kind::joined)
        setProblem(m_role.hostName + QStringLiteral(" closed the room."));
    // A room its host closed is not rejoined.
    m_rejoin.reset();
    m_client.reset();
    m_hostLink = nullptr;
    link->close();
    link->deleteLater();
    setBuddies({});
    setRole(BuddyRole::off());
    updateBrowsing();
}

void BuddyRoom::denied(BuddyDenial reason, bool sealed)
{
    if (!m_client)
        return;
    m_client->denied = true;
    const NearbyRoom room = m_client->room;
    const QString &host = room.hostName;
    switch (reason) {
    case BuddyDenial::wrongCode:
        if (m_client->pairing) {
            m_wrongCodeAt.insert(room.hostID, m_clock->now());
            setProblem(QStringLiteral("That's not the code. Try again."));
            setAskingCode(room);
            break;
        }
        [[fallthrough]];
    case BuddyDenial::unknownBuddy:
        // The host no longer knows our key. A refusal sealed under the key proves the host said
        // so; a plain one could come from anybody on the network, so the key is kept and offered
        // again at the next click: the code is asked for, and a pairing it starts replaces the key.
        if (sealed)
            m_trust->forget(room.hostID);
        setProblem(forgotten(host));
        setAskingCode(room);
        break;
    case BuddyDenial::full:
        setProblem(host + QStringLiteral("'s room is full."));
        break;
    case BuddyDenial::closed:
        setProblem(host + QStringLiteral("'s room just closed."));
        break;
    case BuddyDenial::tryLater: {
        // Pairing from here is paused after wrong codes, or the room holds pairing back while
        // it is flooded or being guessed at; the code itself was never judged. Only the first
        // follows this guest's own wrong codes.
        const QDateTime wrongAt = m_wrongCodeAt.value(room.hostID);
        const bool ownDoing = wrongAt.isValid() && wrongAt.msecsTo(m_clock->now()) <= pairingPauseMaxMs;
        if (!m_client->pairing)
            setProblem(busyRejoin(host));
        else
            setProblem(ownDoing ? QStringLiteral("Too many tries. Try again in a moment.") : busyPairing(host));
        if (m_client->pairing)
            setAskingCode(room);
        break;
    }
    case BuddyDenial::alreadyPaired:
        // The host keeps an earlier pairing under our id; once it forgets it, the code pairs.
        setProblem(host
            + QStringLiteral(" still remembers an earlier pairing with you. Ask them to forget you in Settings, "
                             "then type the code again."));
        if (m_client->pairing)
            setAskingCode(room);
        break;
    case BuddyDenial::otherVersion:
        // Only a copy of Zy that speaks another version of the handshake says so.
        setProblem(host + QStringLiteral("'s room runs a version of ZU! that this one can't talk to."));
        break;
    }
    qCInfo(lcBuddies, "join denied: %s", qUtf8Printable(toString(reason)));
}

void BuddyRoom::clientLinkClosed(BuddyLink *link)
{
    // An address that closed before it answered: the next one may be the real room.
    if (m_client && m_client->attempts.contains(link)) {
        ClientAttempt &attempt = m_client->attempts[link];
        if (!attempt.connected && attempt.counted) {
            // The connection could not be made (refused, or no way there): it cost the address
            // nothing, so another place there, the room's own maybe, takes its share.
            attempt.counted = false;
            --m_client->placesCounted;
            const auto counted = m_client->dialledAt.find(attempt.machine);
            if (counted != m_client->dialledAt.end() && --*counted <= 0)
                m_client->dialledAt.erase(counted);
        }
        attemptFailed(link, attempt.connected ? AttemptEnd::cut : AttemptEnd::unreachable);
        return;
    }
    if (!m_hostLink || m_hostLink != link)
        return;
    switch (m_role.kind) {
    case BuddyRole::Kind::joined:
        setProblem(QStringLiteral("Lost ") + m_role.hostName + QStringLiteral("'s room. I'll rejoin when it's back."));
        m_rejoin = Rejoin { m_role.hostID, m_clock->now().addSecs(rejoinWindowSecs) };
        qCInfo(lcBuddies, "lost the room");
        break;
    case BuddyRole::Kind::joining:
        if (m_client && m_client->proven && !m_client->denied && m_client->chosen) {
            // The room proved our key, then hung up before the welcome (a room in a flood may
            // give a waiting seat up): dialled again like any address cut without a word.
            const NearbyPlace place = m_client->chosen->place;
            m_client->chosen.reset();
            m_hostLink = nullptr;
            link->deleteLater();
            const int cuts = ++m_client->cuts[placeKey(place)];
            const qint64 afterMs = nextPlaceAfterMs << (cuts - 1);
            const qint64 now = m_clock->elapsedMs();
            if (cuts <= retriesPerAddress && now - m_client->startedMs + afterMs < joinLimitMs) {
                m_client->again.append({ place, now + afterMs });
                QTimer::singleShot(afterMs + 5, Qt::PreciseTimer, this, [this] {
                    if (m_role.kind == BuddyRole::Kind::joining)
                        advanceJoin();
                });
                return;
            }
            setProblem(knownButNotLetIn(m_role.hostName));
            m_client->denied = true;
            break;
        }
        // The address that answered hung up or broke the handshake before the welcome: with a
        // typed code, the row's other places are tried.
        if (pairingGoesOn(link, std::nullopt))
            return;
        if (!m_client || !m_client->denied)
            setProblem(unreachable(m_role.hostName));
        break;
    case BuddyRole::Kind::off:
    case BuddyRole::Kind::hosting:
        break;
    }
    endJoin();
}

void BuddyRoom::tickJoining(const QDateTime &now)
{
    switch (m_role.kind) {
    case BuddyRole::Kind::joining:
        advanceJoin();
        return;
    case BuddyRole::Kind::joined:
        if (m_hostLink && m_clock->elapsedMs() - m_hostLink->lastHeardMs() > hostSilenceMs) {
            if (!m_hostLink->isClosed())
                m_hostLink->close();
            return;
        }
        if (m_own && shouldSend(*m_own, now)) {
            if (m_hostLink)
                m_hostLink->send(BuddyMessage::Status { *m_own });
            m_lastSent = m_own;
            m_lastSentAt = now;
        }
        return;
    case BuddyRole::Kind::off:
    case BuddyRole::Kind::hosting:
        return;
    }
}

bool BuddyRoom::shouldSend(const BuddyStatus &status, const QDateTime &now) const
{
    if (!m_lastSent || *m_lastSent != status)
        return true;
    return !m_lastSentAt.isValid() || m_lastSentAt.msecsTo(now) >= resendAfterMs;
}

void BuddyRoom::leaveAsGuest()
{
    BuddyLink *link = m_hostLink;
    m_hostLink = nullptr;
    const bool joined = m_role.kind == BuddyRole::Kind::joined;
    dropAttempts();
    m_client.reset();
    if (link) {
        if (link->isClosed()) {
            link->deleteLater();
        } else {
            // Our hold on it is gone already, so its close is not taken for a lost room. The
            // goodbye waits in the retiring set until it has left, or is cut off after 5 s.
            link->onClose = [this](BuddyLink *closed) { forgetLink(closed); };
            if (joined)
                lastWord(link, BuddyMessage::Bye {});
            // Not joined yet, or the goodbye could not go: nothing more to wait for.
            if (!link->isClosing() && !link->isClosed())
                link->close();
        }
    }
    setBuddies({});
    setRole(BuddyRole::off());
    updateBrowsing();
}
