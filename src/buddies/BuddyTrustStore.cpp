/*
 * Keeps the remembered buddies in memory, backed by a JSON file when one is named. The constructor
 * fills the list through decode, lookups walk it for the first matching id, and remember,
 * rememberPlace and forget change it in memory before handing the whole list to save. Reading is
 * strict about a buddy's own members and its key but lenient about its place.
 */
#include "buddies/BuddyTrustStore.h"

#include "storage/Json.h"

QJsonObject RoomPlace::toJson() const
{
    return QJsonObject{
        {QStringLiteral("address"), address},
        {QStringLiteral("port"), int(port)},
        {QStringLiteral("service"), service},
    };
}

std::optional<RoomPlace> RoomPlace::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    RoomPlace place;
    place.address = reader.string(QStringLiteral("address"));
    // Read wide and narrowed only after the range check: cut to 16 bits first, 65537 would pass as
    // port 1.
    const qint64 port = reader.integer(QStringLiteral("port"));
    place.service = reader.string(QStringLiteral("service"));
    if (!reader.ok() || port < 1 || port > 65535)
        return std::nullopt;
    place.port = quint16(port);
    return place;
}

QJsonObject TrustedBuddy::toJson() const
{
    // The key is raw bytes, which a JSON string cannot carry as they are, hence base64.
    QJsonObject object{
        {QStringLiteral("added"), Json::fromDate(added)},
        {QStringLiteral("id"), id},
        {QStringLiteral("key"), QString::fromLatin1(key.toBase64())},
        {QStringLiteral("name"), name},
    };
    if (place)
        object.insert(QStringLiteral("place"), place->toJson());
    return object;
}

std::optional<TrustedBuddy> TrustedBuddy::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    TrustedBuddy buddy;
    buddy.added = reader.date(QStringLiteral("added"));
    buddy.id = reader.string(QStringLiteral("id"));
    const QString key = reader.string(QStringLiteral("key"));
    buddy.name = reader.string(QStringLiteral("name"));
    if (!reader.ok() || key.size() % 4 != 0)
        return std::nullopt;
    // Where the room was last is only a hint for the next rejoin: one that cannot be read (a hand
    // edit, a later version's form) is dropped, and the buddy and its key are kept.
    const QJsonValue place = value.toObject().value(QStringLiteral("place"));
    // A missing "place" is not an object either, so files without it load with the place unset.
    if (place.isObject())
        buddy.place = RoomPlace::fromJson(place);
    // Encoding the decoded bytes again must give the same text, so each key has one accepted
    // spelling: "YQ==" passes, while "YR==", whose single byte encodes as "YQ==", is refused.
    const auto decoded = QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || key.toLatin1() != decoded.decoded.toBase64())
        return std::nullopt;
    buddy.key = decoded.decoded;
    return buddy;
}

BuddyTrustStore::BuddyTrustStore(const std::optional<QString> &file, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    if (!file)
        return;
    m_file = std::make_unique<StoreFile>(*file);
    m_buddies = m_file->load<QList<TrustedBuddy>>(&BuddyTrustStore::decode).value_or(QList<TrustedBuddy>());
}

BuddyTrustStore::~BuddyTrustStore() = default;

QJsonValue BuddyTrustStore::encode(const QList<TrustedBuddy> &buddies)
{
    return Json::fromList(buddies);
}

std::optional<QList<TrustedBuddy>> BuddyTrustStore::decode(const QJsonValue &value)
{
    return Json::toList<TrustedBuddy>(value);
}

std::optional<QByteArray> BuddyTrustStore::key(const QString &id) const
{
    for (const TrustedBuddy &buddy : m_buddies) {
        if (buddy.id == id)
            return buddy.key;
    }
    return std::nullopt;
}

void BuddyTrustStore::remember(const QString &id, const QString &name, const QByteArray &key)
{
    // Pairing again signals twice: first with the old entry gone, then with the new one at the
    // end. Both signals go out before the file is written.
    if (removeAll(id))
        emit buddiesChanged();
    // The new entry has no place, so one kept under this id before is lost until rememberPlace is
    // called again.
    m_buddies.append({ id, name, key, Json::wholeSeconds(m_clock.now()) });
    emit buddiesChanged();
    save();
}

std::optional<RoomPlace> BuddyTrustStore::place(const QString &id) const
{
    for (const TrustedBuddy &buddy : m_buddies) {
        if (buddy.id == id)
            return buddy.place;
    }
    return std::nullopt;
}

void BuddyTrustStore::rememberPlace(const QString &id, const RoomPlace &place)
{
    // An unknown id changes nothing and writes nothing; a place is never kept without its pairing.
    for (TrustedBuddy &buddy : m_buddies) {
        if (buddy.id != id)
            continue;
        if (buddy.place == place)
            return;
        buddy.place = place;
        save();
        return;
    }
}

void BuddyTrustStore::forget(const QString &id)
{
    if (removeAll(id))
        emit buddiesChanged();
    save();
}

bool BuddyTrustStore::removeAll(const QString &id)
{
    return m_buddies.removeIf([&id](const TrustedBuddy &buddy) { return buddy.id == id; }) > 0;
}

void BuddyTrustStore::save()
{
    // The screenshot mode touches no file, not even the mode of one. The file is written whole,
    // 0600 from the start; a failed write leaves the old one as it was.
    if (!m_file || Storage::disabled())
        return;
    m_file->save(encode(m_buddies));
}
