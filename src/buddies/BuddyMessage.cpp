/*
 * Translates buddy messages to JSON and back. A message is an object whose one known key names the
 * kind and whose value is an object with the payload; kinds that carry a single unnamed value put
 * it under "_0". Writing visits the payload variant and picks the fields by type. Reading is
 * strict: small helpers check one field each and throw at the first fault, and fromJson() turns
 * that into an empty result, so a caller never sees a half-read message. The two directions must
 * be changed together, as they share key names only by repetition.
 */
#include "buddies/BuddyMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

// Thrown inside the decoder only, to give up on the whole message at the first fault.
struct Refused
{
    // Handed to the caller through the error argument of fromJson().
    QString reason;
};

// Marked as not returning, so functions with a result can end in a call to it without a return
// statement.
[[noreturn]] void refuse(const QString &reason)
{
    throw Refused { reason };
}

// Writes the standard alphabet with padding, which is exactly what bytes() accepts when reading.
QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QJsonObject statusObject(const BuddyStatus &status)
{
    QJsonObject object {
        { QStringLiteral("id"), status.id },
        { QStringLiteral("name"), status.name },
        { QStringLiteral("mood"), status.mood },
        { QStringLiteral("phase"), status.phase },
        { QStringLiteral("caught"), qint64(status.catches) },
    };
    // Absent values are left out instead of being written as null. The reader treats both the same
    // way.
    if (status.minutesLeft)
        object.insert(QStringLiteral("minutesLeft"), qint64(*status.minutesLeft));
    if (status.task)
        object.insert(QStringLiteral("task"), *status.task);
    if (status.costume)
        object.insert(QStringLiteral("costume"), *status.costume);
    return object;
}

QJsonObject payloadObject(const BuddyMessage::Payload &payload)
{
    using M = BuddyMessage;
    // The branch is chosen at compile time from the payload's type, and each must write the keys
    // that readPayload() asks for.
    return std::visit(
        [](const auto &value) -> QJsonObject {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, M::Hello>) {
                return { { QStringLiteral("id"), value.id }, { QStringLiteral("name"), value.name },
                    { QStringLiteral("nonce"), base64(value.nonce) }, { QStringLiteral("trusted"), value.trusted },
                    { QStringLiteral("version"), value.version }, { QStringLiteral("share"), base64(value.share) } };
            } else if constexpr (std::is_same_v<T, M::Challenge>) {
                QJsonObject object { { QStringLiteral("nonce"), base64(value.nonce) },
                    { QStringLiteral("share"), base64(value.share) } };
                // A proof that is absent leaves no key behind, which differs from an empty proof:
                // that one is written as an empty string and read back as present.
                if (value.proof)
                    object.insert(QStringLiteral("proof"), base64(*value.proof));
                return object;
            } else if constexpr (std::is_same_v<T, M::Denied>) {
                return { { QStringLiteral("_0"), toString(value.reason) } };
            } else if constexpr (std::is_same_v<T, M::Auth>) {
                return { { QStringLiteral("id"), value.id }, { QStringLiteral("name"), value.name },
                    { QStringLiteral("proof"), base64(value.proof) } };
            } else if constexpr (std::is_same_v<T, M::Welcome>) {
                QJsonObject object { { QStringLiteral("hostID"), value.hostID },
                    { QStringLiteral("hostName"), value.hostName } };
                if (value.proof)
                    object.insert(QStringLiteral("proof"), base64(*value.proof));
                return object;
            } else if constexpr (std::is_same_v<T, M::Roster>) {
                QJsonArray members;
                for (const BuddyStatus &status : value.members)
                    members.append(statusObject(status));
                return { { QStringLiteral("_0"), members } };
            } else if constexpr (std::is_same_v<T, M::Status>) {
                return { { QStringLiteral("_0"), statusObject(value.status) } };
            } else if constexpr (std::is_same_v<T, M::Left>) {
                return { { QStringLiteral("id"), value.id } };
            } else if constexpr (std::is_same_v<T, M::Poke>) {
                return { { QStringLiteral("from"), value.from }, { QStringLiteral("to"), value.to } };
            } else {
                // Reached by Bye, which has no fields. A payload type added without its own branch
                // would also land here and lose its contents without a compile error.
                return {};
            }
        },
        payload);
}

// Reading: every helper refuses what is missing, null or of another type.
QJsonValue required(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        refuse(QStringLiteral("missing value for \"") + key + QStringLiteral("\""));
    return value;
}

// Null counts as missing, so an optional field may be sent either way.
bool present(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

QString string(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        refuse(QStringLiteral("expected a string for \"") + key + QStringLiteral("\""));
    return value.toString();
}

bool boolean(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (!value.isBool())
        refuse(QStringLiteral("expected true or false for \"") + key + QStringLiteral("\""));
    return value.toBool();
}

// A whole number in the 64-bit signed range. A number written with a fraction or an exponent
// counts when its value is whole, as in other JSON readers.
qint64 integer(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (value.isDouble()) {
        const QVariant number = value.toVariant();
        // Numbers held as integers are taken exactly. Going through double would lose digits above
        // 2^53: 9007199254740993 would become 9007199254740992.
        if (number.typeId() == QMetaType::LongLong)
            return number.toLongLong();
        const double real = value.toDouble();
        constexpr double limit = 9223372036854775808.0; // 2^63
        // The upper bound is exclusive because 2^63 itself does not fit in qint64, while -2^63
        // does. The range check must come before the cast, which is undefined for values outside
        // it. So 1.5 and 1e300 are refused.
        if (std::isfinite(real) && std::trunc(real) == real && real >= -limit && real < limit)
            return qint64(real);
    }
    refuse(QStringLiteral("expected a 64-bit integer for \"") + key + QStringLiteral("\""));
}

// Clamps instead of cutting off high bits: 3000000000 becomes 2147483647, where a plain cast would
// give a negative number.
int saturated(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Standard alphabet with "=" padding and nothing else: no line breaks, no URL alphabet, no
// missing padding.
QByteArray bytes(const QJsonObject &object, const QString &key)
{
    const QByteArray text = string(object, key).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // The decoder tolerates missing padding, so the length is tested as well: "QUI=" passes and
    // "QUI" is refused. An empty string passes as zero bytes, and the decoded length is not
    // checked here; a caller that needs a certain size must test it.
    if (text.size() % 4 != 0 || !decoded)
        refuse(QStringLiteral("expected Base64 for \"") + key + QStringLiteral("\""));
    return decoded.decoded;
}

QJsonObject objectValue(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        refuse(QStringLiteral("expected an object for ") + what);
    return value.toObject();
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    // Optional means it may be absent, not that it may be wrong: a number where text belongs still
    // refuses the whole message.
    return present(object, key) ? std::optional<QString>(string(object, key)) : std::nullopt;
}

// Checks types only. Mood, phase and costume are kept as whatever text arrived, and negative
// numbers are let through, so the values still need judging by whoever uses them.
BuddyStatus status(const QJsonValue &value)
{
    const QJsonObject object = objectValue(value, QStringLiteral("a status"));
    BuddyStatus status;
    status.id = string(object, QStringLiteral("id"));
    status.name = string(object, QStringLiteral("name"));
    status.mood = string(object, QStringLiteral("mood"));
    status.phase = string(object, QStringLiteral("phase"));
    // Kept within int: every status is clamped far below that before it is used.
    status.catches = saturated(integer(object, QStringLiteral("caught")));
    if (present(object, QStringLiteral("minutesLeft")))
        status.minutesLeft = saturated(integer(object, QStringLiteral("minutesLeft")));
    status.task = optionalString(object, QStringLiteral("task"));
    status.costume = optionalString(object, QStringLiteral("costume"));
    return status;
}

// Fields are read in the order written, since braced initialisation runs left to right, so the
// first faulty one gives the reason reported. Keys that are not asked for are ignored, which lets
// a peer send additional fields without being refused.
BuddyMessage::Payload readPayload(BuddyMessage::Kind kind, const QJsonObject &object)
{
    using M = BuddyMessage;
    const QString zero = QStringLiteral("_0");
    switch (kind) {
    case M::Kind::hello:
        return M::Hello { string(object, QStringLiteral("id")), string(object, QStringLiteral("name")),
            bytes(object, QStringLiteral("nonce")), boolean(object, QStringLiteral("trusted")),
            integer(object, QStringLiteral("version")), bytes(object, QStringLiteral("share")) };
    case M::Kind::challenge: {
        M::Challenge challenge { bytes(object, QStringLiteral("nonce")), bytes(object, QStringLiteral("share")), {} };
        if (present(object, QStringLiteral("proof")))
            challenge.proof = bytes(object, QStringLiteral("proof"));
        return challenge;
    }
    case M::Kind::denied: {
        // A reason this end does not know refuses the message instead of being mapped to some
        // default.
        const auto reason = fromString<BuddyDenial>(string(object, zero));
        if (!reason)
            refuse(QStringLiteral("unknown denial"));
        return M::Denied { *reason };
    }
    case M::Kind::auth:
        return M::Auth { string(object, QStringLiteral("id")), string(object, QStringLiteral("name")),
            bytes(object, QStringLiteral("proof")) };
    case M::Kind::welcome: {
        M::Welcome welcome { string(object, QStringLiteral("hostID")), string(object, QStringLiteral("hostName")), {} };
        if (present(object, QStringLiteral("proof")))
            welcome.proof = bytes(object, QStringLiteral("proof"));
        return welcome;
    }
    case M::Kind::roster: {
        const QJsonValue members = required(object, zero);
        if (!members.isArray())
            refuse(QStringLiteral("expected an array of statuses"));
        M::Roster roster;
        // One bad status refuses the whole roster, so the owner never gets a list with members
        // silently missing. The number of members is not limited here.
        for (const QJsonValue &member : members.toArray())
            roster.members.append(status(member));
        return roster;
    }
    case M::Kind::status:
        return M::Status { status(required(object, zero)) };
    case M::Kind::left:
        return M::Left { string(object, QStringLiteral("id")) };
    case M::Kind::poke:
        return M::Poke { string(object, QStringLiteral("from")), string(object, QStringLiteral("to")) };
    case M::Kind::bye:
        // Nothing is read from the payload, yet it must still be an object, because fromJson()
        // checks that first.
        return M::Bye {};
    }
    // Reached only if the kind matches no case above; it also keeps the function from running off
    // its end without a result.
    refuse(QStringLiteral("unknown case"));
}

} // namespace

// The link asks this in both directions: to choose the frame kind when sending, and to close when
// a plain frame holds anything else. A kind not named here is therefore sealed by default. Adding
// one lets it be sent and accepted without keys.
bool BuddyMessage::mayTravelPlain() const
{
    const Kind k = kind();
    return k == Kind::hello || k == Kind::challenge || k == Kind::denied;
}

QByteArray BuddyMessage::toJson() const
{
    // The outer object holds just the kind's name and its payload, so a poke's value is
    // {"from":"a","to":"b"}.
    const QJsonObject message { { toString(kind()), payloadObject(payload) } };
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// The error text is written only on failure; on success the caller's string keeps what it held.
std::optional<BuddyMessage> BuddyMessage::fromJson(const QByteArray &json, QString *error)
{
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            refuse(QStringLiteral("not a JSON object"));
        const QJsonObject top = document.object();
        std::optional<Kind> found;
        int cases = 0;
        for (auto it = top.begin(); it != top.end(); ++it) {
            // Only names of known kinds are counted. An unknown key beside a known one is ignored,
            // while none or two known ones refuse the message.
            if (const auto kind = fromString<Kind>(it.key())) {
                found = kind;
                ++cases;
            }
        }
        if (cases != 1)
            refuse(QStringLiteral("Invalid number of keys found, expected one."));
        // Looks the payload up by the name made from the kind, so toString() and fromString() must
        // be exact inverses.
        const QJsonObject object = objectValue(top.value(toString(*found)), QStringLiteral("the payload"));
        return BuddyMessage(readPayload(*found, object));
    } catch (const Refused &refused) {
        if (error)
            *error = refused.reason;
        return std::nullopt;
    }
}
