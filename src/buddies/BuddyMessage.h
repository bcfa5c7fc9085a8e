#pragma once

#include "buddies/BuddyStatus.h"
#include "storage/EnumNames.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <variant>

// Why a host refuses a guest; sent as the case name.
// tryLater: pairing from the guest's address, or in the whole room, is held after wrong codes.
// alreadyPaired: the code was right, but the host already remembers a buddy under the guest's id
// and keeps it until the host forgets it.
// otherVersion: the hello's version is not the one this copy of Zy speaks.
enum class BuddyDenial { wrongCode, unknownBuddy, full, closed, tryLater, alreadyPaired, otherVersion };
template <> struct EnumNames<BuddyDenial>
{
    static constexpr std::array names { "wrongCode", "unknownBuddy", "full", "closed", "tryLater", "alreadyPaired",
        "otherVersion" };
};

// One message between two ends of a buddy connection, written as a JSON object with exactly one
// member: the case name, holding the payload as an object ("_0" for an unlabelled value).
struct BuddyMessage
{
    // The one version of the handshake this copy speaks, in every hello.
    static constexpr qint64 protocolVersion = 2;

    enum class Kind { hello, challenge, denied, auth, welcome, roster, status, left, poke, bye };

    struct Hello
    {
        QString id;
        QString name;
        QByteArray nonce;
        bool trusted = false; // true when the guest rejoins with a remembered buddy key
        // The version of the handshake; a host answers any but its own with denied(otherVersion).
        qint64 version = protocolVersion;
        // The guest's key share: its SPAKE2 share when pairing by code, its ephemeral X25519
        // public key when rejoining.
        QByteArray share;
        bool operator==(const Hello &) const = default;
    };
    struct Challenge
    {
        QByteArray nonce;
        QByteArray share; // the host's key share, of the same kind as the hello's
        // On a rejoin: the host's proof that it holds the remembered key, checked before the
        // guest sends anything sealed.
        std::optional<QByteArray> proof;
        bool operator==(const Challenge &) const = default;
    };
    struct Denied
    {
        BuddyDenial reason = BuddyDenial::wrongCode;
        bool operator==(const Denied &) const = default;
    };
    struct Auth
    {
        QString id;
        QString name;
        QByteArray proof; // the guest's key confirmation over the handshake's transcript
        bool operator==(const Auth &) const = default;
    };
    struct Welcome
    {
        QString hostID;
        QString hostName;
        // After a pairing by code: the host's key confirmation. The buddy key itself is never
        // sent; both ends derive it.
        std::optional<QByteArray> proof;
        bool operator==(const Welcome &) const = default;
    };
    struct Roster
    {
        QList<BuddyStatus> members;
        bool operator==(const Roster &) const = default;
    };
    struct Status
    {
        BuddyStatus status;
        bool operator==(const Status &) const = default;
    };
    struct Left
    {
        QString id;
        bool operator==(const Left &) const = default;
    };
    struct Poke
    {
        QString from;
        QString to;
        bool operator==(const Poke &) const = default;
    };
    struct Bye
    {
        bool operator==(const Bye &) const = default;
    };

    // In the order of Kind.
    using Payload = std::variant<Hello, Challenge, Denied, Auth, Welcome, Roster, Status, Left, Poke, Bye>;
    Payload payload = Bye {};

    BuddyMessage() = default;
    // Any one case converts to a message.
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, BuddyMessage> && std::is_constructible_v<Payload, T &&>)
        BuddyMessage(T &&value)
        : payload(std::forward<T>(value))
    { }
    bool operator==(const BuddyMessage &) const = default;

    Kind kind() const { return Kind(payload.index()); }
    template <class T> const T *as() const { return std::get_if<T>(&payload); }

    // hello, challenge and denied go before the keys exist; everything else only sealed.
    bool mayTravelPlain() const;

    // Compact JSON; absent optionals are left out, bytes are standard Base64 with padding.
    QByteArray toJson() const;

    // The message, or nothing with the reason in `error`. Accepts keys in any order and ignores
    // keys it does not know; refuses wrong types, null where a value is required, Base64 that is
    // not standard and padded, numbers that are not whole or outside 64 bits, and anything but
    // exactly one case name at the top.
    static std::optional<BuddyMessage> fromJson(const QByteArray &json, QString *error = nullptr);
};

template <> struct EnumNames<BuddyMessage::Kind>
{
    static constexpr std::array names { "hello", "challenge", "denied", "auth", "welcome", "roster", "status", "left",
        "poke", "bye" };
};
