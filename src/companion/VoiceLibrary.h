#pragma once

#include "companion/Personality.h"
#include "companion/ResourceBundle.h"
#include "storage/SettingsTypes.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One recorded line of the voice script.
struct VoiceLine
{
    QString id; // also the name of its recording, "<id>.mp3"
    QString pack; // the personality's raw value, e.g. "grandpa"
    QString tier; // "clean", "brutal", "filthy" or "praise"
    QString text; // what is said; [stage directions] included

    bool operator==(const VoiceLine &) const = default;

    // The text without its bracketed stage directions (and the whitespace after each), with
    // spaces and tabs trimmed from both ends.
    QString caption() const;

    // All four members required, all strings; other members are ignored.
    static std::optional<VoiceLine> fromJson(const QJsonValue &value);
};

// The recorded lines of the voice bundle, and the choice of the next one to say so that a line
// does not come back too soon. Main thread only.
class VoiceLibrary
{
public:
    // The decoded voice script: {"lines": [line, …]}.
    struct Script
    {
        QList<VoiceLine> lines;

        // Fails as a whole when "lines" is missing or any line does not read.
        static std::optional<Script> fromJson(const QByteArray &bytes);
    };

    // Loads the script of the bundle and keeps the lines whose recording is there. A missing or
    // broken script gives an empty library; nothing is reported.
    explicit VoiceLibrary(const ResourceBundle &bundle = ResourceBundle::voice());

    VoiceLibrary(const VoiceLibrary &) = delete;
    VoiceLibrary &operator=(const VoiceLibrary &) = delete;

    const ResourceBundle &bundle() const { return m_bundle; }
    // The script's lines that have a recording, in script order.
    const QList<VoiceLine> &lines() const { return m_lines; }
    // For each "<pack>/<tier>", the ids chosen most recently, oldest first.
    const QHash<QString, QStringList> &recent() const { return m_recent; }

    // The lines of one pack and tier (exact, case-sensitive), in script order.
    QList<VoiceLine> lines(Personality personality, const QString &tier) const;
    // The first tier the mode allows that has a line for the personality; none when the mode is
    // off or no allowed tier has one.
    std::optional<QString> effectiveTier(Personality personality, VoiceMode mode) const;
    // The next line to say in this mode, avoiding the last min(5, n - 1) lines of its tier.
    std::optional<VoiceLine> next(Personality personality, VoiceMode mode);
    // The next praise line, avoiding the last min(3, n - 1) praise lines.
    std::optional<VoiceLine> nextPraise(Personality personality);

    // The path of a line's recording in the bundle; empty when it is not there (any more).
    QString recordingPath(const VoiceLine &line) const;

    // The tiers a mode may speak, in the order they are tried.
    static QStringList tiersTried(VoiceMode mode);

    static constexpr qint64 maxScriptBytes = 16 * 1024 * 1024;
    // A line lasts seconds; a recording larger than this is not one.
    static constexpr qint64 maxRecordingBytes = 16 * 1024 * 1024;

private:
    std::optional<VoiceLine> choose(Personality personality, const QString &tier, int keep);

    ResourceBundle m_bundle;
    QList<VoiceLine> m_lines;
    QHash<QString, QStringList> m_recent;
};
