#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A command from outside the running program: a "zy://" link the desktop handed over, or an
// automation action that builds one directly. A plain value; it is never stored or sent.
// Reading a link decides only what it asks for: whether it is obeyed is the model's call.
struct ExternalCommand
{
    enum class Kind { start, go, takeBreak, stop, jar, open };

    Kind kind = Kind::open;
    // start: the task, never empty.
    QString task;
    // start: nothing means the default length, 0 an open timer.
    std::optional<int> minutes;
    // jar: the thought, never empty.
    QString text;

    static ExternalCommand start(const QString &task, std::optional<int> minutes = std::nullopt);
    static ExternalCommand go() { return { Kind::go, {}, {}, {} }; }
    static ExternalCommand takeBreak() { return { Kind::takeBreak, {}, {}, {} }; }
    static ExternalCommand stop() { return { Kind::stop, {}, {}, {} }; }
    static ExternalCommand jar(const QString &text);
    static ExternalCommand open() { return { Kind::open, {}, {}, {} }; }

    // The command a link asks for, or nothing when it is not one of ours:
    //   zy://start?task=Write%20intro&minutes=45   zy://start/Write%20intro   zy://go
    //   zy://break   zy://stop (or end)   zy://jar?text=call%20back   zy://jar/call%20back
    //   zy://open (or zy://)
    // Scheme and host are read in any case; parameter names are case-sensitive; the first
    // parameter of a name wins; minutes are clamped to 0...600. A task or thought obeys the
    // command line's limits: it is read as UntrustedText::commandText reads it, so a longer one
    // is refused (not cut); one empty after cleaning gives nothing too.
    // `refusal`, when given, says why a link that names a command gives nothing.
    static std::optional<ExternalCommand> fromUrl(const QUrl &url, QString *refusal = nullptr);
    // The same for a link as text (leniently parsed, as QUrl does by default).
    static std::optional<ExternalCommand> fromString(const QString &link);

    // Links handed over at once (by a later launch or a script) beyond this many are refused:
    // each one may rewrite a store.
    static constexpr int mostLinksAtOnce = 10;
    // No link longer than this can carry an acceptable task or thought, even encoded twice.
    static constexpr qsizetype longestLink = 32 * 1024;

    // "zy://paperclip" in any case. Not a command: it summons a guest, and the model lets it
    // through on its own terms, so it is told apart here with the same reading of scheme and host.
    static bool isPaperclip(const QUrl &url);

    bool operator==(const ExternalCommand &) const = default;
};
