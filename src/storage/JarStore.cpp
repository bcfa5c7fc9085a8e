#include "storage/JarStore.h"

#include "storage/Json.h"

#include <QJsonArray>

#include <algorithm>

QJsonObject JarItem::toJson() const
{
    return QJsonObject{
        {QStringLiteral("createdAt"), Json::fromDate(createdAt)},
        {QStringLiteral("done"), done},
        {QStringLiteral("id"), Json::fromUuid(id)},
        {QStringLiteral("text"), text},
    };
}

std::optional<JarItem> JarItem::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    JarItem item;
    item.createdAt = reader.date(QStringLiteral("createdAt"));
    item.done = reader.boolean(QStringLiteral("done"));
    item.id = reader.uuid(QStringLiteral("id"));
    item.text = reader.string(QStringLiteral("text"));
    if (!reader.ok())
        return std::nullopt;
    return item;
}

JarStore::JarStore(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_items = m_file.load<QList<JarItem>>(&JarStore::decode).value_or(QList<JarItem>());
}

QJsonValue JarStore::encode(const QList<JarItem> &items)
{
    return Json::fromList(items);
}

std::optional<QList<JarItem>> JarStore::decode(const QJsonValue &value)
{
    return Json::toList<JarItem>(value);
}

void JarStore::setItems(const QList<JarItem> &items)
{
    // A list set from outside (staged demo items) is not the user's own change: it is
    // announced but never marked for saving.
    m_items = items;
    emit itemsChanged();
}

QList<JarItem> JarStore::open() const
{
    QList<JarItem> result;
    for (const JarItem &item : m_items) {
        if (!item.done)
            result.append(item);
    }
    return result;
}

bool JarStore::hasCompleted() const
{
    return std::any_of(m_items.cbegin(), m_items.cend(), [](const JarItem &item) { return item.done; });
}

void JarStore::add(const QString &text)
{
    // Thoughts also come from links and scripts: control characters (a NUL, an escape) carry
    // nothing a person wrote, so they go; line breaks and tabs are white space and stay inside.
    QString kept = text;
    kept.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\n' && c != u'\t' && c != u'\r';
    });
    const QString trimmed = kept.trimmed();
    if (trimmed.isEmpty())
        return;
    // Whole seconds, so the item in memory equals the one read back from the file.
    m_items.prepend(JarItem{QUuid::createUuid(), trimmed, Json::wholeSeconds(m_clock.now()), false});
    changed();
}

void JarStore::toggle(const JarItem &item)
{
    for (JarItem &candidate : m_items) {
        if (candidate.id == item.id) {
            candidate.done = !candidate.done;
            changed();
            return;
        }
    }
}

void JarStore::deleteItem(const JarItem &item)
{
    m_items.removeIf([&](const JarItem &candidate) { return candidate.id == item.id; });
    changed();
}

void JarStore::clearCompleted()
{
    m_items.removeIf([](const JarItem &candidate) { return candidate.done; });
    changed();
}

bool JarStore::saveIfNeeded()
{
    return m_file.saveIfNeeded([this] { return encode(m_items); });
}

void JarStore::changed()
{
    m_file.markUnsaved();
    emit itemsChanged();
    // The mark stays until the bytes are on disk, so a failed write is tried again.
    m_file.save(encode(m_items));
}
