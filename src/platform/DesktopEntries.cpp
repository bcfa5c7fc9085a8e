/*
 * Turns the desktop's application entries into an in-memory index and uses it to give a window's
 * hints an application id and a name. One background thread walks the folders, parses the .desktop
 * files, builds a whole new index and swaps it in under a mutex; afterwards it waits for folder
 * changes, lets them settle and reads again. Objects of the public class ask that thread for a
 * numbered reading, wait for it within a budget and keep a shared pointer to the newest index.
 * Methods that start with refresh() take that pointer anew, while the const lookups work on the
 * one already held, so a refresh must come before them. A lookup may therefore answer from an
 * older index, or from the empty first one, while a reading is still out.
 */
#include "platform/DesktopEntries.h"

#include "platform/ForeignFile.h"
#include "platform/RegularFile.h"
#include "platform/UntrustedText.h"
#include "platform/linux/HelperProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <QPair>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maxFolderDepth = 3; // applications/<vendor>/<sub>/x.desktop at most
// In bytes, as read from the file. A longer line is skipped on its own; the rest of the entry is
// still used.
constexpr int maxLineLength = 4096;
constexpr int maxNameLength = 256;
// Used on both sides: the reader thread compares folder times after this long without an event,
// and refresh() looks at the environment again at most this often.
constexpr qint64 recheckMilliseconds = 30'000;

QString cleanText(const QString &text, qsizetype maxLength)
{
    return UntrustedText::clean(text, maxLength);
}

// The escapes a desktop entry's string values may use.
QString unescapeValue(const QString &value)
{
    // One pass from left to right, so a backslash produced by an escape does not start another
    // one.
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        // An unknown escape keeps its backslash, because Exec has a second layer of quoting that
        // execWords undoes later. Inside quotes, four backslashes in the file become two here and
        // one there.
        default:
            out.append(QLatin1Char('\\'));
            out.append(next);
        }
    }
    return out;
}

// The words of an Exec line, with its double-quote rules; field codes are left as they are.
QStringList execWords(const QString &exec)
{
    // For example, "/opt/My App/run" in double quotes followed by %U gives two words: /opt/My
    // App/run and %U.
    QStringList words;
    QString word;
    // Kept apart from word being empty, so that a pair of quotes with nothing between them still
    // counts as an (empty) word.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // A backslash escapes the next character inside quotes only; outside them it is an
            // ordinary character of the word.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word.append(exec.at(++i));
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    // The last word has no space after it to end it. A quote left open ends here too, with what
    // was gathered so far.
    if (inWord)
        words.append(word);
    return words;
}

// The program an Exec line starts, looking past "env NAME=value".
QString execProgram(const QString &exec)
{
    const QStringList words = execWords(exec);
    qsizetype i = 0;
    // With "env LANG=C /usr/bin/foo %U" the loop passes over LANG=C and stops at /usr/bin/foo,
    // which gives "foo".
    if (i < words.size() && (words.at(i) == QLatin1String("env") || words.at(i).endsWith(QLatin1String("/env")))) {
        ++i;
        while (i < words.size() && (words.at(i).startsWith(QLatin1Char('-')) || words.at(i).contains(QLatin1Char('='))))
            ++i;
    }
    if (i >= words.size())
        return {};
    // Only the part after the last slash is kept, so that it can be compared with a bare
    // executable name in byProgram.
    const QString program = words.at(i).section(QLatin1Char('/'), -1);
    return cleanText(program, maxNameLength);
}

// Keys tried for a localized value, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang.
QStringList localeKeys(const QString &locale)
{
    // An empty locale means untranslated: with no keys to try, parse keeps the plain Name.
    if (locale.isEmpty())
        return {};
    const QString modifier = locale.section(QLatin1Char('@'), 1);
    const QString base = locale.section(QLatin1Char('@'), 0, 0);
    const QString lang = base.section(QLatin1Char('_'), 0, 0);
    const bool hasCountry = base.contains(QLatin1Char('_'));
    // "de_DE@euro" gives de_DE@euro, de_DE, de@euro, de; plain "de" gives just de.
    QStringList keys;
    if (hasCountry && !modifier.isEmpty())
        keys << base + QLatin1Char('@') + modifier;
    if (hasCountry)
        keys << base;
    if (!modifier.isEmpty())
        keys << lang + QLatin1Char('@') + modifier;
    keys << lang;
    return keys;
}

// ASCII only, and no slash or space, so an accepted id is a single path component.
bool isIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_'
        || u == '-' || u == '+' || u == '@';
}

// Nanoseconds since the epoch, or -1 when the path cannot be looked at. The -1 is stored like any
// other stamp: a missing folder that appears later shows up as a changed time, and
// existingFolders() reads it as "not there".
qint64 modificationStamp(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

} // namespace

QStringList DesktopEntries::searchFolders()
{
    // The order is the order of importance: the user's own data folder first, then the system's as
    // listed. readIndex lets the first folder that holds an id win, so reordering this list
    // changes which entry is used.
    QStringList roots;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path is treated as if the variable were unset; in XDG_DATA_DIRS below, relative
    // parts are dropped one by one.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    roots << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            roots << dir;
    }
    QStringList folders;
    for (const QString &root : std::as_const(roots)) {
        // Cleaned before the comparison, so /usr/share and /usr/share/ count as one folder and are
        // not walked twice.
        const QString folder = QDir::cleanPath(root + QStringLiteral("/applications"));
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QString DesktopEntries::messagesLocale()
{
    // The first variable that is set decides, even when it names the C locale: LC_ALL=C with
    // LANG=de_DE.UTF-8 gives no translation.
    for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        if (value == QLatin1String("C") || value == QLatin1String("POSIX") || value.startsWith(QLatin1String("C.")))
            return {};
        // Drop the encoding: "de_DE.UTF-8@euro" -> "de_DE@euro".
        const QString modifier = value.section(QLatin1Char('@'), 1);
        QString base = value.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
        return modifier.isEmpty() ? base : base + QLatin1Char('@') + modifier;
    }
    return {};
}

QString DesktopEntries::cleanId(const QString &hint)
{
    // Takes a full path, a file name or a bare id alike:
    // "/usr/share/applications/org.kde.kate.desktop" becomes "org.kde.kate".
    QString id = hint.trimmed().section(QLatin1Char('/'), -1);
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    // Refusing a leading dot or dash also rules out ".." and whatever has the shape of a command
    // option. A refused hint comes back empty, which resolve() takes as no hint at all.
    if (id.isEmpty() || id.size() > 255 || id.startsWith(QLatin1Char('.')) || id.startsWith(QLatin1Char('-')))
        return {};
    for (const QChar c : std::as_const(id)) {
        if (!isIdCharacter(c))
            return {};
    }
    return id;
}

std::optional<DesktopEntry> DesktopEntries::parse(const QByteArray &bytes, const QString &id, const QString &locale)
{
    // Nothing is returned for bytes that are no usable application entry. A hidden entry is
    // different: it is returned, but with an empty id, so the caller can tell "skip this file"
    // from "this id is taken away".
    if (bytes.size() > maxFileBytes)
        return std::nullopt;
    const QStringList wanted = localeKeys(locale);
    QHash<QString, QString> values;
    bool inEntryGroup = false;
    bool sawEntryGroup = false;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        if (rawLine.size() > maxLineLength)
            continue;
        // Trimming also removes the carriage return of a file with Windows line ends, which would
        // otherwise stick to the value.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inEntryGroup)
                break; // the entry's own group is over
            inEntryGroup = line == QLatin1String("[Desktop Entry]") && !sawEntryGroup;
            sawEntryGroup = sawEntryGroup || inEntryGroup;
            continue;
        }
        if (!inEntryGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // No equals sign, or one in first place, leaves no key to store.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of a repeated key wins; later ones are ignored.
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    // Type must be there and be exactly Application; links and folders are turned away here.
    if (!sawEntryGroup || values.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;

    DesktopEntry entry;
    entry.id = id;
    QString name = values.value(QStringLiteral("Name"));
    // The keys run from most to least specific, so the first translation that is not empty is the
    // best one. If none fits, the plain Name set above stays.
    for (const QString &suffix : wanted) {
        const auto localized = values.constFind(QStringLiteral("Name[") + suffix + QLatin1Char(']'));
        if (localized != values.constEnd() && !localized->isEmpty()) {
            name = *localized;
            break;
        }
    }
    // Unescaping comes before cleaning: an escape can itself produce a line break or a tab, and
    // cleaning has to see the text as it will be used.
    entry.name = cleanText(unescapeValue(name), maxNameLength);
    entry.startupWmClass = cleanText(unescapeValue(values.value(QStringLiteral("StartupWMClass"))), maxNameLength);
    entry.program = execProgram(unescapeValue(values.value(QStringLiteral("Exec"))));
    entry.icon = cleanText(unescapeValue(values.value(QStringLiteral("Icon"))), maxNameLength);
    entry.noDisplay = values.value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    // A hidden entry stands for a deleted one; the caller lets it mask the same id further down.
    if (values.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        entry.id.clear();
    return entry;
}

std::optional<QByteArray> DesktopEntries::readFile(const QString &path)
{
    QByteArray bytes;
    if (RegularFile::read(path, &bytes, maxFileBytes) != RegularFile::Read::read)
        return std::nullopt;
    return bytes;
}

struct DesktopEntries::Index
{
    // The maps below hold positions in this list, so it must not be reordered or shortened once
    // they are filled.
    QList<DesktopEntry> entries; // in search order: the first of an id wins
    // Exact ids. The Folded maps are keyed in lower case and serve as the second try, after an
    // exact match has failed.
    QHash<QString, int> byId;
    QHash<QString, int> byIdFolded;
    QHash<QString, int> byWmClass;
    QHash<QString, int> byWmClassFolded;
    QHash<QString, int> byProgram;
    // Keyed by the lower-case part after the last dot of an id, for ids that have a dot.
    QHash<QString, int> byLastComponent; // -1 when several entries share it
    QHash<QString, int> byPath;
    // Every folder listed, with its modification time when listed.
    QHash<QString, qint64> stamps;
    // Set by the reader thread just before the index is handed out, counting up by one each time;
    // 0 is the empty index that stands before the first reading.
    quint64 generation = 0;
};

namespace {

// Reads the folders whole. `listing` is told of each folder before it is listed (its watch).
std::shared_ptr<DesktopEntries::Index> readIndex(
    const QStringList &folders, const QString &locale, const std::function<void(const QString &)> &listing)
{
    auto index = std::make_shared<DesktopEntries::Index>();
    // Needed besides the entries themselves: a hidden entry is never added to them, yet its id
    // must still block the same id in later folders.
    QSet<QString> seen; // ids already taken by a more important folder, hidden ones included
    // Counts files whose bytes were read, whether or not they parse, so that maxEntries bounds the
    // work over all folders together.
    int filesRead = 0;
    for (const QString &folder : folders) {
        // Folders are walked by hand so that depth is bounded and symbolic links to folders
        // (which could loop) are not followed.
        QList<QPair<QString, int>> pending { { folder, 0 } };
        // Taken from the front and appended at the back: a folder's own files come before those of
        // its subfolders, which matters when two paths give the same id.
        while (!pending.isEmpty()) {
            const auto [dirPath, depth] = pending.takeFirst();
            // Watch first, then the time, then the listing. A change that falls in between is then
            // reported as an event or shows as a different time later; listing first would let it
            // slip by.
            listing(dirPath);
            index->stamps.insert(dirPath, modificationStamp(dirPath));
            const QDir dir(dirPath);
            const QFileInfoList items
                = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
            for (const QFileInfo &item : items) {
                if (item.isDir()) {
                    // The top folder has depth 0 and folders are added up to depth 3, so
                    // x/y/z/app.desktop below it is still found and one level deeper is not.
                    if (!item.isSymLink() && depth < maxFolderDepth)
                        pending.append({ item.filePath(), depth + 1 });
                    continue;
                }
                if (!item.fileName().endsWith(QLatin1String(".desktop")) || filesRead >= DesktopEntries::maxEntries)
                    continue;
                // The id comes from the path below the top folder, with slashes turned into
                // dashes: kde/foo.desktop gives "kde-foo". The 8 taken off is the length of
                // ".desktop".
                const QString relative = QDir(folder).relativeFilePath(item.filePath());
                QString id = relative.left(relative.size() - 8);
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id))
                    continue;
                const std::optional<QByteArray> bytes = DesktopEntries::readFile(item.filePath());
                if (!bytes)
                    continue;
                ++filesRead;
                auto entry = DesktopEntries::parse(*bytes, id, locale);
                if (!entry)
                    continue;
                // Done after a successful parse only, so a broken file does not mask a good one of
                // the same id in a later folder. It uses the local id, because a hidden entry's
                // own id has been emptied.
                seen.insert(id);
                entry->path = item.absoluteFilePath();
                if (!entry->id.isEmpty())
                    index->entries.append(*entry);
            }
        }
    }

    for (int i = 0; i < index->entries.size(); ++i) {
        const DesktopEntry &entry = index->entries.at(i);
        index->byId.insert(entry.id, i);
        index->byPath.insert(entry.path, i);
        if (!entry.startupWmClass.isEmpty()) {
            // The first entry in search order keeps the class; later ones that claim it too are
            // passed over.
            if (!index->byWmClass.contains(entry.startupWmClass))
                index->byWmClass.insert(entry.startupWmClass, i);
            if (!index->byWmClassFolded.contains(entry.startupWmClass.toLower()))
                index->byWmClassFolded.insert(entry.startupWmClass.toLower(), i);
        }
        if (!entry.program.isEmpty() && !index->byProgram.contains(entry.program))
            index->byProgram.insert(entry.program, i);
        if (entry.id.contains(QLatin1Char('.'))) {
            const QString last = entry.id.section(QLatin1Char('.'), -1).toLower();
            // A second entry with the same last part turns the value into -1, and further ones
            // leave it there: org.gnome.Calculator and org.kde.calculator make "calculator"
            // ambiguous, so it matches neither.
            index->byLastComponent.insert(last, index->byLastComponent.contains(last) ? -1 : i);
        }
    }
    // Folded ids: the first entry in search order wins, as with exact ids.
    for (int i = int(index->entries.size()) - 1; i >= 0; --i)
        index->byIdFolded.insert(index->entries.at(i).id.toLower(), i);
    return index;
}

// The one thread of the process that reads the applications folders and watches them.
class Reader
{
public:
    // Made once and never destroyed: at the program's end its thread may still be inside a
    // read that a slow file system holds, and nothing waits for it.
    static Reader &instance()
    {
        static Reader *const reader = new Reader;
        return *reader;
    }

    // Asks for a reading of these folders in this language when they are not the ones asked
    // for last (or always, with `again`); answers the number of the reading to wait for.
    quint64 ask(const QStringList &folders, const QString &locale, bool again)
    {
        // Folders, language and number change together under the lock, so the thread never pairs a
        // new number with old folders. Asking again for the same thing returns the number already
        // given, and several objects then share one reading.
        const std::lock_guard lock(m_mutex);
        if (again || m_asked == 0 || folders != m_folders || locale != m_locale) {
            m_folders = folders;
            m_locale = locale;
            ++m_asked;
            wake();
        }
        return m_asked;
    }

    // Waits at most `ms` until reading `number` is taken in; true when it is.
    bool waitFor(quint64 number, int ms)
    {
        // This wait leaves the shared budget of waitWithin alone; its caller names its own limit.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)), [&] { return m_done >= number; });
    }

    // Waits for reading `number` within what is left of `budgetMs`, which every wait for that
    // reading shares.
    void waitWithin(quint64 number, int budgetMs)
    {
        std::unique_lock lock(m_mutex);
        if (m_done >= number)
            return;
        // A new reading gets a fresh budget. With a budget of 100 ms, a first lookup that waits 60
        // leaves 40 for the next ones; once it is spent, lookups return at once with the index
        // there is.
        if (m_waitNumber != number) {
            m_waitNumber = number;
            m_waitedMs = 0;
        }
        const qint64 left = budgetMs - m_waitedMs;
        if (left <= 0)
            return;
        const auto start = std::chrono::steady_clock::now();
        m_changed.wait_for(lock, std::chrono::milliseconds(left), [&] { return m_done >= number; });
        // At least 1 ms is charged per wait, so many waits too short to measure still use up the
        // budget.
        m_waitedMs += std::max<qint64>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    }

    bool done(quint64 number)
    {
        const std::lock_guard lock(m_mutex);
        return m_done >= number;
    }

    std::shared_ptr<const DesktopEntries::Index> index()
    {
        // The caller gets its own share of the index, which stays alive and unchanged after a
        // newer one has taken its place here.
        const std::lock_guard lock(m_mutex);
        return m_index;
    }

private:
    Reader()
        : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , m_notify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
        , m_index(std::make_shared<DesktopEntries::Index>())
    {
        // Started in the body, once all members are initialised, because run() uses them at once.
        // Detaching is possible since the object outlives the thread.
        std::thread([this] { run(); }).detach();
    }

    void wake()
    {
        const quint64 one = 1;
        // The eventfd keeps a count, so a wake that comes while the thread is reading makes its
        // next poll return at once instead of being lost.
        if (m_wake >= 0)
            (void)!::write(m_wake, &one, sizeof one);
        m_changed.notify_all();
    }

    // What a watch is for: a folder of entries, or an existing folder above a missing one
    // (only the name on the way to it counts there).
    struct Watch
    {
        QString path;
        // Empty for a folder that is listed; otherwise the name of the missing child whose
        // appearance counts.
        QString towards;
    };

    void watch(const QString &path, const QString &towards, QHash<int, Watch> *watches)
    {
        // Without inotify there are no watches, and changes are found through the folders' times
        // alone.
        if (m_notify < 0)
            return;
        const uint32_t mask = towards.isEmpty() ? IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
                | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR
                                                : IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
        // The system returns the same number for a folder that is already watched, which is how
        // run() can tell the watches to keep from those to remove.
        const int wd = ::inotify_add_watch(m_notify, QFile::encodeName(path).constData(), mask);
        if (wd >= 0)
            watches->insert(wd, { path, towards });
    }

    // Whether the events waiting name a change that counts.
    bool takeEvents(const QHash<int, Watch> &watches)
    {
        bool counts = false;
        alignas(struct inotify_event) char buffer[16384];
        // Reads until the non-blocking descriptor is empty; what is left behind would make the
        // next poll return straight away.
        for (;;) {
            const ssize_t n = ::read(m_notify, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
                // Records vary in length: a fixed head, then len bytes of name with padding. The
                // step must include both to land on the next head.
                at += ssize_t(sizeof(struct inotify_event)) + event->len;
                if (event->mask & (IN_IGNORED | IN_Q_OVERFLOW)) {
                    // An overflow means that events were lost, so it has to count as a change.
                    // IN_IGNORED merely says that a watch has ended.
                    counts = counts || (event->mask & IN_Q_OVERFLOW);
                    continue;
                }
                const auto found = watches.constFind(event->wd);
                // Events of a watch removed after the last reading may still be in the queue; they
                // no longer matter.
                if (found == watches.cend())
                    continue;
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (!found->towards.isEmpty()) {
                    counts = counts || name == found->towards;
                    continue;
                }
                // An event without a name concerns the folder itself. A subfolder counts whatever
                // its name, as it may bring or take entries; among files, only .desktop names do.
                counts
                    = counts || name.isEmpty() || (event->mask & IN_ISDIR) || name.endsWith(QLatin1String(".desktop"));
            }
        }
        return counts;
    }

    void run()
    {
        using Clock = std::chrono::steady_clock;
        QHash<int, Watch> watches;
        QHash<QString, qint64> stamps;
        // True from the first change that counts until the next reading begins; firstChange and
        // lastChange mean something only meanwhile.
        bool dirty = false;
        Clock::time_point firstChange;
        Clock::time_point lastChange;
        for (;;) {
            QStringList folders;
            QString locale;
            quint64 asked = 0;
            bool readNow = false;
            {
                // The request is copied and the lock let go, so that a slow disk during the
                // reading does not hold up ask() or the lookups.
                const std::lock_guard lock(m_mutex);
                folders = m_folders;
                locale = m_locale;
                asked = m_asked;
                readNow = m_asked > m_done;
            }
            const Clock::time_point now = Clock::now();
            // Reads once changes have paused for settleMs, or settleMaxMs after the first one even
            // if they keep coming. An installer that writes many files thus causes few readings,
            // but cannot put them off for good.
            if (dirty
                && (now - lastChange >= std::chrono::milliseconds(DesktopEntries::settleMs)
                    || now - firstChange >= std::chrono::milliseconds(DesktopEntries::settleMaxMs)))
                readNow = asked > 0;
            if (readNow) {
                // Cleared before the reading: a change during it arrives as an event afterwards
                // and marks the state dirty again.
                dirty = false;
                QHash<int, Watch> watching;
                const auto listing = [&](const QString &folder) { watch(folder, QString(), &watching); };
                // A folder that is not there yet is watched for from the nearest one above it.
                for (const QString &folder : std::as_const(folders)) {
                    QString missing = folder;
                    // If ~/.local/share exists but its applications folder does not,
                    // ~/.local/share is watched for the name "applications". If share is missing
                    // too, ~/.local is watched for "share"; its creation causes a reading, which
                    // moves the watch one step closer.
                    while (!missing.isEmpty() && !QFileInfo(missing).isDir()) {
                        const QString above = QFileInfo(missing).path();
                        // The root is its own parent, so the climb ends here.
                        if (above == missing)
                            break;
                        if (QFileInfo(above).isDir()) {
                            watch(above, QFileInfo(missing).fileName(), &watching);
                            break;
                        }
                        missing = above;
                    }
                }
                const std::shared_ptr<DesktopEntries::Index> index = readIndex(folders, locale, listing);
                // Old watches go after the new ones are in place, so a folder wanted by both
                // readings is watched without a gap.
                for (auto it = watches.cbegin(); it != watches.cend(); ++it) {
                    if (!watching.contains(it.key()))
                        ::inotify_rm_watch(m_notify, it.key());
                }
                watches = watching;
                stamps = index->stamps;
                const std::lock_guard lock(m_mutex);
                // Numbered before it is published, since others hold the index as const from then
                // on and read it without the lock.
                index->generation = ++m_generation;
                m_index = index;
                // Marks the number copied at the start, not the present one. A request made during
                // the reading stays above m_done, and the next turn of the loop reads again for
                // it.
                m_done = std::max(m_done, asked);
                m_changed.notify_all();
                continue;
            }
            int timeoutMs = recheckMilliseconds;
            if (dirty) {
                const auto left = std::min(lastChange + std::chrono::milliseconds(DesktopEntries::settleMs),
                                      firstChange + std::chrono::milliseconds(DesktopEntries::settleMaxMs))
                    - now;
                // The cast cuts off fractions, so 1 is added: 12.7 ms left becomes 13, and the
                // thread wakes after the moment rather than just before it. The lower bound of 1
                // keeps a moment already past from giving a negative timeout, which poll takes as
                // forever.
                timeoutMs
                    = int(std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
            }
            struct pollfd waiting[2] = { { m_wake, POLLIN, 0 }, { m_notify, POLLIN, 0 } };
            const int n = ::poll(waiting, m_notify >= 0 ? 2 : 1, timeoutMs);
            // Reading sets the count back to zero; otherwise poll would return at once from then
            // on.
            if (n > 0 && (waiting[0].revents & POLLIN)) {
                quint64 count = 0;
                (void)!::read(m_wake, &count, sizeof count);
            }
            bool changed = n > 0 && m_notify >= 0 && (waiting[1].revents & POLLIN) && takeEvents(watches);
            // Now and then the folders' times too, for a file system that tells of no change.
            if (n == 0 && !dirty && !stamps.isEmpty()) {
                // A missing folder has the stamp -1 here, so its appearance is noticed this way
                // too.
                for (auto it = stamps.cbegin(); it != stamps.cend() && !changed; ++it)
                    changed = modificationStamp(it.key()) != it.value();
            }
            if (changed) {
                // The first change stays fixed while the last one moves on with each new event;
                // the two limits above are measured from them.
                if (!dirty)
                    firstChange = Clock::now();
                lastChange = Clock::now();
                dirty = true;
            }
        }
    }

    // Guards the members below that are not const: the request, the counters, the wait budget and
    // the index pointer. The two descriptors are set once and need no lock.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const int m_wake;
    const int m_notify;
    QStringList m_folders;
    QString m_locale;
    // Number of the latest request, 0 before the first. A reading is due whenever it is above
    // m_done.
    quint64 m_asked = 0;
    quint64 m_done = 0;
    quint64 m_generation = 0;
    quint64 m_waitNumber = 0; // the reading m_waitedMs was spent on
    qint64 m_waitedMs = 0;
    std::shared_ptr<const DesktopEntries::Index> m_index;
};

// The waits of lookups are longer in a sanitized build, where the reading runs slower.
constexpr int slower = HelperProcess::sanitized ? 4 : 1;

} // namespace

DesktopEntries::DesktopEntries()
    : m_folders(searchFolders())
    , m_locale(messagesLocale())
{
    // The reading starts now, so that the first lookup, a moment later, rarely waits for it.
    m_asked = Reader::instance().ask(m_folders, m_locale, false);
    // Folders and language were looked up just now, so refresh() can leave them alone until the
    // recheck time has passed.
    m_sinceCheck.start();
}

// Run at the start of the lookups that must be current. It may block for what is left of the
// budget of the reading asked for, and then takes the newest index whether or not that reading is
// in. Pointers into the index held before may dangle afterwards.
void DesktopEntries::refresh()
{
    Reader &reader = Reader::instance();
    if (!m_sinceCheck.isValid() || m_sinceCheck.hasExpired(recheckMilliseconds)) {
        const QStringList folders = searchFolders();
        const QString locale = messagesLocale();
        // The environment of the process may have changed since the last look; a new reading is
        // asked for only if that alters the folders or the language.
        if (m_asked == 0 || folders != m_folders || locale != m_locale) {
            m_asked = reader.ask(folders, locale, false);
            m_folders = folders;
            m_locale = locale;
        }
        m_sinceCheck.start();
    }
    reader.waitWithin(m_asked, waitMs * slower);
    m_index = reader.index();
}

bool DesktopEntries::settled()
{
    refresh();
    return Reader::instance().done(m_asked);
}

quint64 DesktopEntries::generation()
{
    refresh();
    return m_index->generation;
}

void DesktopEntries::rescan()
{
    // Asks for a reading even if nothing seems to have changed, and does not wait. The new number
    // gives the next refresh() a fresh budget to wait for it.
    m_folders = searchFolders();
    m_locale = messagesLocale();
    m_asked = Reader::instance().ask(m_folders, m_locale, true);
    m_sinceCheck.start();
}

bool DesktopEntries::waitUntilRead(int ms)
{
    // This may already wait within the shared budget; the wait of up to ms comes on top of it.
    refresh();
    const bool done = Reader::instance().waitFor(m_asked, ms);
    // Taken again, because the reading may have come in after refresh() took the index.
    m_index = Reader::instance().index();
    return done;
}

// The pointer leads into the index held now and is good only until the next refresh(). An exact
// match beats one that differs in case, so "Foo" finds Foo even when foo comes earlier.
const DesktopEntry *DesktopEntries::byId(const QString &id) const
{
    if (const auto it = m_index->byId.constFind(id); it != m_index->byId.constEnd())
        return &m_index->entries.at(*it);
    const auto folded = m_index->byIdFolded.constFind(id.toLower());
    return folded != m_index->byIdFolded.constEnd() ? &m_index->entries.at(*folded) : nullptr;
}

const DesktopEntry *DesktopEntries::byWmClass(const QString &wmClass) const
{
    auto it = m_index->byWmClass.constFind(wmClass);
    if (it != m_index->byWmClass.constEnd())
        return &m_index->entries.at(*it);
    it = m_index->byWmClassFolded.constFind(wmClass.toLower());
    return it != m_index->byWmClassFolded.constEnd() ? &m_index->entries.at(*it) : nullptr;
}

const DesktopEntry *DesktopEntries::byProgram(const QString &program) const
{
    const auto it = m_index->byProgram.constFind(program);
    return it != m_index->byProgram.constEnd() ? &m_index->entries.at(*it) : nullptr;
}

// Exact id only, without the lower-case second try of byId(). It returns a copy, which stays valid
// when the index is replaced.
std::optional<DesktopEntry> DesktopEntries::entry(const QString &id)
{
    refresh();
    const auto it = m_index->byId.constFind(id);
    if (it == m_index->byId.constEnd())
        return std::nullopt;
    return m_index->entries.at(*it);
}

std::optional<DesktopEntry> DesktopEntries::entryAt(const QString &path)
{
    refresh();
    // Compared as text with the absolute path stored at the reading; symbolic links are not
    // resolved, so another route to the same file does not match.
    const auto it = m_index->byPath.constFind(QFileInfo(path).absoluteFilePath());
    if (it == m_index->byPath.constEnd())
        return std::nullopt;
    return m_index->entries.at(*it);
}

QStringList DesktopEntries::existingFolders()
{
    refresh();
    QStringList existing;
    for (const QString &folder : std::as_const(m_folders)) {
        // Answered from the last reading without touching the disk. A folder that was missing then
        // has the stamp -1, and one not in that reading gets -1 as the default.
        if (m_index->stamps.value(folder, -1) != -1)
            existing << folder;
    }
    return existing;
}

std::optional<QByteArray> DesktopEntries::readFileWithin(const QString &path, int ms)
{
    return ForeignFile::readWithin(path, maxFileBytes, ms);
}

// Turns what is known of a window into an id and a name to show. An application id the window
// states itself comes first, then its classes, then its executable. The index is refreshed once at
// the top and held to the end, which keeps the entry pointers below valid.
ResolvedApp DesktopEntries::resolve(const AppHints &hints)
{
    refresh();
    QString appId;
    const DesktopEntry *found = nullptr;

    // A hint that cleanId refuses falls through to the next kind. An accepted one settles the id
    // even if no entry has it; the entry is then looked up further down for its name.
    if (const QString gtk = cleanId(hints.gtkApplicationId); !gtk.isEmpty()) {
        appId = gtk;
    } else if (const QString kde = cleanId(hints.kdeDesktopFile); !kde.isEmpty()) {
        appId = kde;
    } else {
        QStringList classes;
        // The class goes before the instance, and equal names are tried once. Each loop below
        // tries both names by one rule before a weaker rule gets its turn.
        for (const QString &name : { hints.wmClass, hints.wmInstance }) {
            if (!name.isEmpty() && !classes.contains(name))
                classes << name;
        }
        // StartupWMClass says outright which entry a class belongs to; the file name is a guess,
        // and a reverse-DNS id's last part ("org.gnome.Calculator" for "calculator") a weaker one.
        for (const QString &name : std::as_const(classes)) {
            if (!found)
                found = byWmClass(name);
        }
        for (const QString &name : std::as_const(classes)) {
            if (!found)
                found = byId(name);
        }
        for (const QString &name : std::as_const(classes)) {
            // Gives -1 both for an unknown last part and for one shared by several entries, so an
            // ambiguous name is not guessed at.
            const int index = found ? -1 : m_index->byLastComponent.value(name.toLower(), -1);
            if (index >= 0)
                found = &m_index->entries.at(index);
        }
        if (!found && !hints.executable.isEmpty()) {
            found = byId(hints.executable);
            if (!found)
                found = byProgram(hints.executable);
            // With no entry to go by, the executable's own name serves as the id, provided cleanId
            // accepts it.
            if (!found)
                appId = cleanId(hints.executable);
        }
        if (found)
            appId = found->id;
        else if (appId.isEmpty() && hints.executable.isEmpty())
            appId = cleanId(hints.wmInstance);
    }

    // Mostly for the ids taken straight from the hints above, which have had no lookup yet. It
    // serves the name; the id stays as hinted, even when the entry found differs in case.
    if (!found && !appId.isEmpty())
        found = byId(appId);
    ResolvedApp result;
    result.appId = appId;
    // Falls back from the entry's name to class, instance and executable. The name may be empty if
    // all of them are.
    if (found && !found->name.isEmpty())
        result.name = found->name;
    else if (!hints.wmClass.isEmpty())
        result.name = hints.wmClass;
    else if (!hints.wmInstance.isEmpty())
        result.name = hints.wmInstance;
    else
        result.name = hints.executable;
    return result;
}
