#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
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
// and each $XDG_DATA_DIRS/applications (earlier folders win). Other programs write these folders,
// and they may stand on a slow file system (a home on NFS), so the calling thread never reads
// them: one reader thread of the process reads them whole, watches them (inotify) and reads them
// again a moment after they change (a burst of changes, as an installation makes, gives one
// reading). Every DesktopEntries answers from the last reading taken in; the lookups made while a
// reading they asked for is under way wait for it at most waitMs in all (all of the process's
// lookups together), then answer from what there is (nothing, before the first reading).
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
    // The entry read from that file (absolute path); none for a file the reading left out (a
    // hidden or masked entry, no application, outside the folders).
    std::optional<DesktopEntry> entryAt(const QString &path);
    // The folders searched that were there at the last reading, most important first.
    QStringList existingFolders();

    // Whether the answers come from a reading of the folders as they are now asked for: false
    // while none is taken in yet (an answer of "not installed" may then be wrong).
    bool settled();
    // Changes each time a new reading is taken in: what was worked out from the entries (a
    // window's name, an application's icon) may differ.
    quint64 generation();

    // Asks for the folders to be read again, without waiting for it.
    void rescan();
    // Waits at most `ms` for the readings asked for so far; true when they are taken in (tests).
    bool waitUntilRead(int ms);

    // The folders searched, most important first.
    static QStringList searchFolders();
    // Parses one desktop file's bytes; absent unless it is a usable application entry.
    // `locale` is the user's language ("de_DE", "pt_BR@latin"; empty for none).
    static std::optional<DesktopEntry> parse(const QByteArray &bytes, const QString &id, const QString &locale);
    // A desktop file's bytes, when the path leads to a regular file of at most maxFileBytes.
    // Other programs write these folders: a pipe, a device, a folder or a link to one is absent
    // rather than opened in a way that could wait for ever. It does read the file: not for the
    // main thread.
    static std::optional<QByteArray> readFile(const QString &path);
    // readFile on a thread of its own, waited for at most `ms`: nothing when it is not done by
    // then (the thread is left to finish). For a file the user chose, outside the folders read.
    static std::optional<QByteArray> readFileWithin(const QString &path, int ms);
    // A valid desktop-file id from a window hint ("org.kde.dolphin.desktop", a path), or empty.
    static QString cleanId(const QString &hint);
    // The user's language for localized names, from LC_ALL, LC_MESSAGES or LANG.
    static QString messagesLocale();

    static constexpr qint64 maxFileBytes = 256 * 1024;
    static constexpr int maxEntries = 20000;
    // How long the lookups wait in all for a reading they asked for, in ms.
    static constexpr int waitMs = 100;
    // After a change in the folders, the reading waits until they were quiet for settleMs, but
    // no longer than settleMaxMs after the first change.
    static constexpr int settleMs = 300;
    static constexpr int settleMaxMs = 3000;

    struct Index;

private:
    // Takes in the newest reading, after asking for one when the folders or the language
    // changed; waits for it within what is left of its waitMs.
    void refresh();
    const DesktopEntry *byId(const QString &id) const;
    const DesktopEntry *byWmClass(const QString &wmClass) const;
    const DesktopEntry *byProgram(const QString &program) const;

    std::shared_ptr<const Index> m_index;
    quint64 m_asked = 0; // the reading this object waits for
    QStringList m_folders;
    QString m_locale;
    QElapsedTimer m_sinceCheck;
};
