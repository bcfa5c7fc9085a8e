#include "platform/DesktopEntries.h"

#include "platform/RegularFile.h"
#include "platform/UntrustedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace {

constexpr int maxFolderDepth = 3; // applications/<vendor>/<sub>/x.desktop at most
constexpr int maxLineLength = 4096;
constexpr int maxNameLength = 256;
constexpr qint64 recheckMilliseconds = 30'000;

QString cleanText(const QString &text, qsizetype maxLength)
{
    return UntrustedText::clean(text, maxLength);
}

// The escapes a desktop entry's string values may use.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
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
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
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
    if (inWord)
        words.append(word);
    return words;
}

// The program an Exec line starts, looking past "env NAME=value".
QString execProgram(const QString &exec)
{
    const QStringList words = execWords(exec);
    qsizetype i = 0;
    if (i < words.size() && (words.at(i) == QLatin1String("env") || words.at(i).endsWith(QLatin1String("/env")))) {
        ++i;
        while (i < words.size() && (words.at(i).startsWith(QLatin1Char('-')) || words.at(i).contains(QLatin1Char('='))))
            ++i;
    }
    if (i >= words.size())
        return {};
    const QString program = words.at(i).section(QLatin1Char('/'), -1);
    return cleanText(program, maxNameLength);
}

// Keys tried for a localized value, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang.
QStringList localeKeys(const QString &locale)
{
    if (locale.isEmpty())
        return {};
    const QString modifier = locale.section(QLatin1Char('@'), 1);
    const QString base = locale.section(QLatin1Char('@'), 0, 0);
    const QString lang = base.section(QLatin1Char('_'), 0, 0);
    const bool hasCountry = base.contains(QLatin1Char('_'));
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

bool isIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_'
        || u == '-' || u == '+' || u == '@';
}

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

DesktopEntries::DesktopEntries() = default;

QStringList DesktopEntries::searchFolders()
{
    QStringList roots;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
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
        const QString folder = QDir::cleanPath(root + QStringLiteral("/applications"));
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QString DesktopEntries::messagesLocale()
{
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
    QString id = hint.trimmed().section(QLatin1Char('/'), -1);
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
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
    if (bytes.size() > maxFileBytes)
        return std::nullopt;
    const QStringList wanted = localeKeys(locale);
    QHash<QString, QString> values;
    bool inEntryGroup = false;
    bool sawEntryGroup = false;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        if (rawLine.size() > maxLineLength)
            continue;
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
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    if (!sawEntryGroup || values.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;

    DesktopEntry entry;
    entry.id = id;
    QString name = values.value(QStringLiteral("Name"));
    for (const QString &suffix : wanted) {
        const auto localized = values.constFind(QStringLiteral("Name[") + suffix + QLatin1Char(']'));
        if (localized != values.constEnd() && !localized->isEmpty()) {
            name = *localized;
            break;
        }
    }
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

QHash<QString, qint64> DesktopEntries::folderStamps() const
{
    QHash<QString, qint64> stamps;
    for (auto it = m_stamps.constBegin(); it != m_stamps.constEnd(); ++it)
        stamps.insert(it.key(), modificationStamp(it.key()));
    return stamps;
}

void DesktopEntries::rescan()
{
    m_entries.clear();
    m_byId.clear();
    m_byIdFolded.clear();
    m_byWmClass.clear();
    m_byWmClassFolded.clear();
    m_byProgram.clear();
    m_byLastComponent.clear();
    m_stamps.clear();
    m_folders = searchFolders();
    m_locale = messagesLocale();

    QSet<QString> seen; // ids already taken by a more important folder, hidden ones included
    int filesRead = 0;
    for (const QString &folder : std::as_const(m_folders)) {
        // Folders are walked by hand so that depth is bounded and symbolic links to folders
        // (which could loop) are not followed.
        QList<QPair<QString, int>> pending { { folder, 0 } };
        while (!pending.isEmpty()) {
            const auto [dirPath, depth] = pending.takeFirst();
            m_stamps.insert(dirPath, modificationStamp(dirPath));
            const QDir dir(dirPath);
            const QFileInfoList items
                = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
            for (const QFileInfo &item : items) {
                if (item.isDir()) {
                    if (!item.isSymLink() && depth < maxFolderDepth)
                        pending.append({ item.filePath(), depth + 1 });
                    continue;
                }
                if (!item.fileName().endsWith(QLatin1String(".desktop")) || filesRead >= maxEntries)
                    continue;
                const QString relative = QDir(folder).relativeFilePath(item.filePath());
                QString id = relative.left(relative.size() - 8);
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id))
                    continue;
                const std::optional<QByteArray> bytes = readFile(item.filePath());
                if (!bytes)
                    continue;
                ++filesRead;
                auto entry = parse(*bytes, id, m_locale);
                if (!entry)
                    continue;
                seen.insert(id);
                entry->path = item.absoluteFilePath();
                if (!entry->id.isEmpty())
                    m_entries.append(*entry);
            }
        }
    }

    for (int i = 0; i < m_entries.size(); ++i) {
        const DesktopEntry &entry = m_entries.at(i);
        m_byId.insert(entry.id, i);
        if (!entry.startupWmClass.isEmpty()) {
            if (!m_byWmClass.contains(entry.startupWmClass))
                m_byWmClass.insert(entry.startupWmClass, i);
            if (!m_byWmClassFolded.contains(entry.startupWmClass.toLower()))
                m_byWmClassFolded.insert(entry.startupWmClass.toLower(), i);
        }
        if (!entry.program.isEmpty() && !m_byProgram.contains(entry.program))
            m_byProgram.insert(entry.program, i);
        if (entry.id.contains(QLatin1Char('.'))) {
            const QString last = entry.id.section(QLatin1Char('.'), -1).toLower();
            m_byLastComponent.insert(last, m_byLastComponent.contains(last) ? -1 : i);
        }
    }
    // Folded ids: the first entry in search order wins, as with exact ids.
    m_byIdFolded.clear();
    for (int i = m_entries.size() - 1; i >= 0; --i)
        m_byIdFolded.insert(m_entries.at(i).id.toLower(), i);

    m_loaded = true;
    m_sinceCheck.start();
}

bool DesktopEntries::rescanIfChanged()
{
    if (!m_loaded) {
        rescan();
        return true;
    }
    m_sinceCheck.start();
    if (searchFolders() != m_folders || messagesLocale() != m_locale || folderStamps() != m_stamps) {
        rescan();
        return true;
    }
    return false;
}

void DesktopEntries::ensureLoaded()
{
    if (!m_loaded)
        rescan();
    else if (m_sinceCheck.hasExpired(recheckMilliseconds))
        rescanIfChanged();
}

const DesktopEntry *DesktopEntries::byId(const QString &id) const
{
    if (const auto it = m_byId.constFind(id); it != m_byId.constEnd())
        return &m_entries.at(*it);
    const auto folded = m_byIdFolded.constFind(id.toLower());
    return folded != m_byIdFolded.constEnd() ? &m_entries.at(*folded) : nullptr;
}

const DesktopEntry *DesktopEntries::byWmClass(const QString &wmClass) const
{
    auto it = m_byWmClass.constFind(wmClass);
    if (it != m_byWmClass.constEnd())
        return &m_entries.at(*it);
    it = m_byWmClassFolded.constFind(wmClass.toLower());
    return it != m_byWmClassFolded.constEnd() ? &m_entries.at(*it) : nullptr;
}

const DesktopEntry *DesktopEntries::byProgram(const QString &program) const
{
    const auto it = m_byProgram.constFind(program);
    return it != m_byProgram.constEnd() ? &m_entries.at(*it) : nullptr;
}

std::optional<DesktopEntry> DesktopEntries::entry(const QString &id)
{
    ensureLoaded();
    const auto it = m_byId.constFind(id);
    if (it == m_byId.constEnd())
        return std::nullopt;
    return m_entries.at(*it);
}

ResolvedApp DesktopEntries::resolve(const AppHints &hints)
{
    ensureLoaded();
    QString appId;
    const DesktopEntry *found = nullptr;

    if (const QString gtk = cleanId(hints.gtkApplicationId); !gtk.isEmpty()) {
        appId = gtk;
    } else if (const QString kde = cleanId(hints.kdeDesktopFile); !kde.isEmpty()) {
        appId = kde;
    } else {
        QStringList classes;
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
            const int index = found ? -1 : m_byLastComponent.value(name.toLower(), -1);
            if (index >= 0)
                found = &m_entries.at(index);
        }
        if (!found && !hints.executable.isEmpty()) {
            found = byId(hints.executable);
            if (!found)
                found = byProgram(hints.executable);
            if (!found)
                appId = cleanId(hints.executable);
        }
        if (found)
            appId = found->id;
        else if (appId.isEmpty() && hints.executable.isEmpty())
            appId = cleanId(hints.wmInstance);
    }

    if (!found && !appId.isEmpty())
        found = byId(appId);
    ResolvedApp result;
    result.appId = appId;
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
