#include "buddies/BuddyTrustStore.h"

#include "storage/Json.h"

#include <QFile>

namespace {

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The atomic write copies the mode of a file that is already there onto its temporary file and
// creates a missing one by the umask; a missing file is therefore made first, empty and 0600.
bool createPrivately(const QString &path)
{
    if (QFile::exists(path))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFile);
}

} // namespace

QJsonObject TrustedBuddy::toJson() const
{
    return QJsonObject{
        {QStringLiteral("added"), Json::fromDate(added)},
        {QStringLiteral("id"), id},
        {QStringLiteral("key"), QString::fromLatin1(key.toBase64())},
        {QStringLiteral("name"), name},
    };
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
    if (removeAll(id))
        emit buddiesChanged();
    m_buddies.append({ id, name, key, Json::wholeSeconds(m_clock.now()) });
    emit buddiesChanged();
    save();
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
    // The screenshot mode touches no file, not even the mode of one.
    if (!m_file || Storage::disabled())
        return;
    const QString path = Storage::filePath(m_file->name());
    const bool created = createPrivately(path);
    // An empty file left by a failed first write would read as damaged at the next start.
    if (!m_file->save(encode(m_buddies)) && created)
        QFile::remove(path);
    QFile::setPermissions(path, privateFile);
}
