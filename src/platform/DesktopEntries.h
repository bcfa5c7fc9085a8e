#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// One installed application as its desktop entry describes it.
struct DesktopEntry
{
    QString id; // the desktop-file id: "org.gnome.Terminal" for org.gnome.Terminal.desktop
    QString name; // Name, in the user's language where the entry has it
    QString startupWmClass;
    QString program; // file name of the program Exec starts ("firefox-esr"); empty when unclear
    QString icon; // Icon: a theme icon name or an absolute file path; empty when none
    bool noDisplay = false;
    QString path; // the file the entry was read from; empty for an entry parsed from bytes alone
};

// What a window says about the application that owns it, in the order the app id is taken from.
struct AppHints
{
    QString gtkApplicationId; // _GTK_APPLICATION_ID
    QString kdeDesktopFile; // _KDE_NET_WM_DESKTOP_FILE
    QString wmInstance; // WM_CLASS, first part
    QString wmClass; // WM_CLASS, second part
    QString executable; // file name of the owning process's program
};

struct ResolvedApp
{
    QString appId; // empty when nothing identifies the application
    QString name; // empty when nothing names it

    bool operator==(const ResolvedApp &) const = default;
};

// The installed applications, read from the desktop entries under $XDG_DATA_HOME/applications
// and each $XDG_DATA_DIRS/applications (earlier folders win). The folders are read once and
// read again only when one of them changed; looking up an entry touches no disk.
class DesktopEntries
{
public:
    DesktopEntries();

    // The app id and display name for a window's hints: _GTK_APPLICATION_ID, then
    // _KDE_NET_WM_DESKTOP_FILE, then WM_CLASS matched against the installed entries, then the
    // program (matched against the entries' Exec, else its own name), and last the WM_CLASS
    // instance when there is no program to go by. The name comes from the entry when there is one.
    ResolvedApp resolve(const AppHints &hints);

    std::optional<DesktopEntry> entry(const QString &id);

    // Reads the folders again if any of them changed since the last read (a few stat calls).
    // Lookups do this on their own at most every 30 seconds.
    bool rescanIfChanged();
    void rescan();

    // The folders searched, most important first.
    static QStringList searchFolders();
    // Parses one desktop file's bytes; absent unless it is a usable application entry.
    // `locale` is the user's language ("de_DE", "pt_BR@latin"; empty for none).
    static std::optional<DesktopEntry> parse(const QByteArray &bytes, const QString &id, const QString &locale);
    // A desktop file's bytes, when the path leads to a regular file of at most maxFileBytes.
    // Other programs write these folders: a pipe, a device, a folder or a link to one is absent
    // rather than opened in a way that could wait for ever.
    static std::optional<QByteArray> readFile(const QString &path);
    // A valid desktop-file id from a window hint ("org.kde.dolphin.desktop", a path), or empty.
    static QString cleanId(const QString &hint);
    // The user's language for localized names, from LC_ALL, LC_MESSAGES or LANG.
    static QString messagesLocale();

    static constexpr qint64 maxFileBytes = 256 * 1024;
    static constexpr int maxEntries = 20000;

private:
    void ensureLoaded();
    const DesktopEntry *byId(const QString &id) const;
    const DesktopEntry *byWmClass(const QString &wmClass) const;
    const DesktopEntry *byProgram(const QString &program) const;
    QHash<QString, qint64> folderStamps() const;

    QList<DesktopEntry> m_entries; // in search order: the first of an id wins
    QHash<QString, int> m_byId;
    QHash<QString, int> m_byIdFolded;
    QHash<QString, int> m_byWmClass;
    QHash<QString, int> m_byWmClassFolded;
    QHash<QString, int> m_byProgram;
    QHash<QString, int> m_byLastComponent; // -1 when several entries share it
    QStringList m_folders;
    QHash<QString, qint64> m_stamps;
    QString m_locale;
    QElapsedTimer m_sinceCheck;
    bool m_loaded = false;
};
