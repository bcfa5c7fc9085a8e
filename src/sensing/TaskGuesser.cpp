#include "sensing/TaskGuesser.h"

#include "sensing/Domains.h"
#include "sensing/TaskWords.h"

#include <QRegularExpression>

namespace {

QSet<QString> idSet(std::initializer_list<const char *> ids)
{
    QSet<QString> set;
    for (const char *id : ids)
        set.insert(QString::fromLatin1(id));
    return set;
}

// The code-hosting site whose page titles start with "owner/repository"; the first such site of
// the factory relevant-site list.
const QString &codeHost()
{
    static const QString host = QStringLiteral("github.com");
    return host;
}

// Title parts that name the web application rather than the document.
const QSet<QString> &genericParts()
{
    static const QSet<QString> parts = idSet({ "google docs", "google sheets", "google slides", "figma", "notion" });
    return parts;
}

// Titles of empty or start pages.
const QSet<QString> &genericTitles()
{
    static const QSet<QString> titles = idSet({ "untitled", "new tab", "home", "welcome", "inbox", "start page" });
    return titles;
}

// Spaces and tabs only: titles do not carry other whitespace worth keeping or dropping.
QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString placeOf(const ActivitySnapshot &snapshot)
{
    return snapshot.domain ? Domains::prettyName(*snapshot.domain) : snapshot.appName;
}

// The parts of a title split at spaced dashes, without the application's or site's own name and
// without names of web applications.
QStringList components(const std::optional<QString> &title, const QStringList &dropping)
{
    if (!title)
        return {};
    QStringList pieces { *title };
    for (const QString &separator : { QStringLiteral(" — "), QStringLiteral(" – "), QStringLiteral(" - ") }) {
        QStringList split;
        for (const QString &piece : std::as_const(pieces))
            split += piece.split(separator);
        pieces = split;
    }

    QSet<QString> dropped;
    for (const QString &name : dropping)
        dropped.insert(name.toLower());

    QStringList parts;
    for (const QString &piece : std::as_const(pieces)) {
        const QString part = trimmed(piece);
        const QString lower = part.toLower();
        if (!part.isEmpty() && !dropped.contains(lower) && !genericParts().contains(lower))
            parts.append(part);
    }
    return parts;
}

// A candidate name as it would be worth showing, or nothing.
std::optional<QString> clean(const std::optional<QString> &candidate)
{
    if (!candidate)
        return std::nullopt;
    QString text = trimmed(*candidate);
    // Editors mark unsaved changes in the title; they are not part of the name.
    text.remove(QStringLiteral("●"));
    text.remove(QStringLiteral("— Edited"));
    text = trimmed(text);

    // A leading counter, as an inbox shows its unread mail: "(3) Inbox".
    if (text.startsWith(u'(')) {
        const qsizetype close = text.indexOf(u')');
        if (close >= 0)
            text = trimmed(text.mid(close + 1));
    }

    const qsizetype length = TaskWords::characterCount(text);
    if (length < 2 || length > 48 || genericTitles().contains(text.toLower()))
        return std::nullopt;
    return text;
}

std::optional<QString> githubRepo(const QString &title)
{
    static const QRegularExpression pair(QStringLiteral("([A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+)"));
    const QRegularExpressionMatch match = pair.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString withoutExtension(const QString &name)
{
    // Only the last extension, and a leading dot names a hidden file rather than starts one.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

std::optional<QString> partAt(const QStringList &parts, qsizetype index)
{
    if (index < parts.size())
        return parts.at(index);
    return std::nullopt;
}

std::optional<QString> projectName(const ActivitySnapshot &snapshot)
{
    const QString &app = snapshot.bundleID;
    if (TaskGuesser::terminals().contains(app) || TaskGuesser::desktopShells().contains(app))
        return std::nullopt;

    if (snapshot.domain == codeHost() && snapshot.windowTitle) {
        // Kept as written: the pair is the repository's own name.
        if (const auto repo = githubRepo(*snapshot.windowTitle))
            return repo;
    }

    const QStringList parts = components(snapshot.windowTitle, { snapshot.appName, placeOf(snapshot) });

    if (TaskGuesser::editorsProjectFirst().contains(app))
        return clean(partAt(parts, 0));
    if (TaskGuesser::editorsProjectSecond().contains(app))
        return clean(parts.size() == 1 ? partAt(parts, 0) : partAt(parts, 1));
    if (const auto document = snapshot.documentName())
        return clean(withoutExtension(*document));
    if (snapshot.isBrowser && !snapshot.domain)
        return std::nullopt;
    return clean(partAt(parts, 0));
}

// The candidate sharing the most keywords with the text; the first among equals, nothing when
// none shares any.
std::optional<QString> best(const QStringList &candidates, const QString &hay)
{
    std::optional<QString> winner;
    int winnerScore = 0;
    for (const QString &candidate : candidates) {
        int score = 0;
        for (const QString &word : TaskWords::keywords(candidate)) {
            if (hay.contains(word))
                ++score;
        }
        if (score > winnerScore) {
            winner = candidate;
            winnerScore = score;
        }
    }
    return winner;
}

} // namespace

const QSet<QString> &TaskGuesser::editorsProjectFirst()
{
    // GNOME Builder titles its windows by the project.
    static const QSet<QString> ids = idSet({ "org.gnome.Builder" });
    return ids;
}

const QSet<QString> &TaskGuesser::editorsProjectSecond()
{
    static const QSet<QString> ids = idSet({
        // Visual Studio Code and its open builds
        "com.microsoft.VSCode",
        "code",
        "code-oss",
        "code-insiders",
        "com.visualstudio.code",
        "codium",
        "com.vscodium.codium",
        // Cursor, Windsurf, Zed, Sublime Text
        "com.todesktop.230313mzl4w4u92",
        "cursor",
        "com.exafunction.windsurf",
        "windsurf",
        "dev.zed.Zed",
        "zed",
        "com.sublimetext.4",
        "sublime_text",
        "com.sublimetext.three",
        // IntelliJ IDEA, PyCharm, WebStorm, Android Studio
        "com.jetbrains.intellij",
        "jetbrains-idea",
        "jetbrains-idea-ce",
        "com.jetbrains.IntelliJ-IDEA-Community",
        "com.jetbrains.IntelliJ-IDEA-Ultimate",
        "com.jetbrains.pycharm",
        "jetbrains-pycharm",
        "jetbrains-pycharm-ce",
        "com.jetbrains.PyCharm-Community",
        "com.jetbrains.PyCharm-Professional",
        "com.jetbrains.WebStorm",
        "jetbrains-webstorm",
        "com.google.android.studio",
        "jetbrains-studio",
        "android-studio",
        "com.google.AndroidStudio",
        // The desktops' own text editors, which put the file first and their name last
        "org.gnome.TextEditor",
        "org.gnome.gedit",
        "org.kde.kate",
        "org.kde.kwrite",
        "org.xfce.mousepad",
    });
    return ids;
}

const QSet<QString> &TaskGuesser::terminals()
{
    static const QSet<QString> ids = idSet({
        "dev.warp.Warp-Stable",
        "dev.warp.Warp",
        "warp-terminal",
        "com.mitchellh.ghostty",
        "net.kovidgoyal.kitty",
        "kitty",
        // The desktops' terminals and the common stand-alone ones
        "org.gnome.Terminal",
        "gnome-terminal",
        "org.gnome.Console",
        "kgx",
        "org.gnome.Ptyxis",
        "org.kde.konsole",
        "konsole",
        "xfce4-terminal",
        "org.xfce.terminal",
        "mate-terminal",
        "lxterminal",
        "qterminal",
        "alacritty",
        "Alacritty",
        "org.alacritty.Alacritty",
        "org.wezfurlong.wezterm",
        "xterm",
        "uxterm",
        "debian-xterm",
        "debian-uxterm",
        "tilix",
        "com.gexperts.Tilix",
        "terminator",
        "foot",
        "footclient",
        "urxvt",
        "rxvt-unicode",
        "st",
        "org.codeberg.dnkl.foot",
    });
    return ids;
}

const QSet<QString> &TaskGuesser::desktopShells()
{
    static const QSet<QString> ids = idSet({
        "gnome-shell",
        "org.gnome.Shell",
        "com.rastersoft.ding",
        "plasmashell",
        "org.kde.plasmashell",
        "xfdesktop",
        "xfce4-panel",
        "nemo-desktop",
        "cinnamon",
        "mate-panel",
        "budgie-panel",
        "lxqt-panel",
        "lxpanel",
    });
    return ids;
}

std::optional<TaskGuess> TaskGuesser::guess(
    const ActivitySnapshot &snapshot, const QStringList &recent, const QList<PlanItem> &plan)
{
    const std::optional<QString> project = projectName(snapshot);

    QStringList present;
    for (const auto &source : { snapshot.windowTitle, snapshot.documentName(), snapshot.domain, project }) {
        if (source)
            present.append(*source);
    }
    const QString hay = present.join(u' ').toLower();

    if (!hay.isEmpty()) {
        QStringList open;
        for (const PlanItem &item : plan) {
            if (!item.done)
                open.append(item.text);
        }
        if (const auto match = best(open, hay)) {
            // The first item of that text, done or not, so that a repeated text always names the
            // same item.
            for (const PlanItem &item : plan) {
                if (item.text == *match)
                    return TaskGuess { *match, true, item.id };
            }
        }
        if (const auto match = best(recent, hay))
            return TaskGuess { *match, true, std::nullopt };
    }

    if (project)
        return TaskGuess { *project + QStringLiteral(" in ") + placeOf(snapshot), false, std::nullopt };
    return std::nullopt;
}
