/*
 * Loads the voice script from a resource bundle and picks the recorded line to say next. The
 * constructor parses the script once and keeps in m_lines just the lines that have a recording;
 * the later queries filter that list by pack and tier. next() settles on a tier for the mode,
 * nextPraise() uses a fixed one, and both end in choose(), which draws at random and notes the
 * pick in m_recent, the one member that changes after construction.
 */
#include "companion/VoiceLibrary.h"

#include "platform/RegularFile.h"
#include "storage/Json.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

QString VoiceLine::caption() const
{
    // "[sighs] Back [dry] again" becomes "Back again": the whitespace after a direction goes with
    // it, so no double space is left. A bracket that is never closed does not match and stays in
    // the text.
    static const QRegularExpression direction(
        QStringLiteral("\\[[^\\]]*\\]\\s*"), QRegularExpression::UseUnicodePropertiesOption);
    QString shown = text;
    shown.remove(direction);
    qsizetype start = 0;
    qsizetype end = shown.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(shown[start]))
        ++start;
    while (end > start && blank(shown[end - 1]))
        --end;
    return shown.mid(start, end - start);
}

std::optional<VoiceLine> VoiceLine::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    VoiceLine line;
    line.id = reader.string(QStringLiteral("id"));
    line.pack = reader.string(QStringLiteral("pack"));
    line.tier = reader.string(QStringLiteral("tier"));
    line.text = reader.string(QStringLiteral("text"));
    if (!reader.ok())
        return std::nullopt;
    return line;
}

std::optional<VoiceLibrary::Script> VoiceLibrary::Script::fromJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    JsonReader reader(document.object());
    const QJsonArray array = reader.array(QStringLiteral("lines"));
    if (!reader.ok())
        return std::nullopt;
    std::optional<QList<VoiceLine>> lines = Json::toList<VoiceLine>(array);
    if (!lines)
        return std::nullopt;
    return Script { std::move(*lines) };
}

VoiceLibrary::VoiceLibrary(const ResourceBundle &bundle)
    : m_bundle(bundle)
{
    const QString path = m_bundle.path(QStringLiteral("script"), QStringLiteral("json"), maxScriptBytes);
    // Read without blocking: the script may have become a pipe since the bundle was found.
    QByteArray bytes;
    if (path.isEmpty() || RegularFile::read(path, &bytes, maxScriptBytes) != RegularFile::Read::read)
        return;
    const std::optional<Script> script = Script::fromJson(bytes);
    if (!script)
        return;
    for (const VoiceLine &line : script->lines) {
        // Checked once, at loading: a line whose recording vanishes later stays in m_lines, and
        // recordingPath() then returns an empty path for it.
        if (!recordingPath(line).isEmpty())
            m_lines.append(line);
    }
}

QList<VoiceLine> VoiceLibrary::lines(Personality personality, const QString &tier) const
{
    // The script's pack values have to equal the toString() text exactly, or the personality has
    // no lines.
    const QString pack = toString(personality);
    QList<VoiceLine> found;
    for (const VoiceLine &line : m_lines) {
        if (line.pack == pack && line.tier == tier)
            found.append(line);
    }
    return found;
}

QStringList VoiceLibrary::tiersTried(VoiceMode mode)
{
    // The fallback only goes towards milder tiers. "praise" is in none of these lists, so next()
    // cannot pick a praise line.
    switch (mode) {
    case VoiceMode::off:
        return {};
    case VoiceMode::clean:
        return { QStringLiteral("clean") };
    case VoiceMode::brutal:
        return { QStringLiteral("brutal"), QStringLiteral("clean") };
    case VoiceMode::filthy:
        return { QStringLiteral("filthy"), QStringLiteral("brutal"), QStringLiteral("clean") };
    }
    return {};
}

std::optional<QString> VoiceLibrary::effectiveTier(Personality personality, VoiceMode mode) const
{
    for (const QString &tier : tiersTried(mode)) {
        if (!lines(personality, tier).isEmpty())
            return tier;
    }
    return std::nullopt;
}

std::optional<VoiceLine> VoiceLibrary::next(Personality personality, VoiceMode mode)
{
    const std::optional<QString> tier = effectiveTier(personality, mode);
    if (!tier)
        return std::nullopt;
    return choose(personality, *tier, 5);
}

std::optional<VoiceLine> VoiceLibrary::nextPraise(Personality personality)
{
    // Takes no mode, so VoiceMode::off does not silence praise here.
    return choose(personality, QStringLiteral("praise"), 3);
}

std::optional<VoiceLine> VoiceLibrary::choose(Personality personality, const QString &tier, int keep)
{
    const QList<VoiceLine> candidates = lines(personality, tier);
    if (candidates.isEmpty())
        return std::nullopt;
    // Each pack and tier has its own history, so switching personality or mode and back does not
    // forget what was said.
    const QString key = toString(personality) + u'/' + tier;
    QStringList said = m_recent.value(key);

    QList<VoiceLine> fresh;
    for (const VoiceLine &line : candidates) {
        if (!said.contains(line.id))
            fresh.append(line);
    }
    // The history holds at most n - 1 ids, so distinct ids always leave something fresh. The
    // fallback covers lines that share an id, where one pick can rule out every candidate.
    const QList<VoiceLine> &pool = fresh.isEmpty() ? candidates : fresh;
    const VoiceLine chosen = pool.at(QRandomGenerator::system()->bounded(int(pool.size())));

    // With n lines a line waits for min(keep, n - 1) others; a single line simply repeats.
    said.append(chosen.id);
    // With keep 5 and 3 lines, kept is 2: a history of a, b plus the new c is cut to b, c, which
    // frees a for the next pick. The inner min below keeps a history shorter than kept whole
    // instead of giving mid() a negative start.
    const qsizetype kept = std::max<qsizetype>(0, std::min<qsizetype>(keep, candidates.size() - 1));
    said = said.mid(said.size() - std::min(kept, said.size()));
    m_recent.insert(key, said);
    return chosen;
}

QString VoiceLibrary::recordingPath(const VoiceLine &line) const
{
    return m_bundle.path(line.id, QStringLiteral("mp3"), maxRecordingBytes);
}
