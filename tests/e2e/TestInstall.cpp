// What `make install` leaves, done the way the Makefile does it (`cmake --install --strip`) into prefixes
// of the test's own: the program and its modules, the icon in the hicolor theme, the desktop entry
// whose Exec lines run the installed program by its absolute path; `make uninstall` takes it all
// away. Then, on a private X server and session bus, an xdg-open of a zy:// link and the entry's
// actions reach the installed Zy from a shell whose PATH has no zy, and Zy's windows carry its
// icon without any install.

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "e2e/X11TestSupport.h"
#include "platform/PrivateBus.h"

#include "platform/linux/AutostartEntry.h"
#include "platform/linux/HelperProcess.h"
#include "platform/linux/IconDecoding.h"
#include "storage/HistoryFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString buildFolder = buildDir();
const QString uninstallScript = QStringLiteral(ZY_TEST_SOURCE_DIR "/../packaging/uninstall.cmake");
const QList<int> iconSizes { 16, 22, 24, 32, 48, 64, 128, 256 };

struct Ran
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Ran run(const QString &executable, const QStringList &arguments, const QProcessEnvironment &environment,
    int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(executable, arguments);
    Ran ran;
    ran.finished = process.waitForFinished(timeoutMs);
    if (!ran.finished) {
        process.kill();
        process.waitForFinished();
    }
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromUtf8(process.readAllStandardOutput());
    ran.err = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

// The test's PATH without the build folder and without any folder that holds a zy, as in a
// desktop session where only the install knows where Zy is.
QString pathWithoutZy()
{
    QStringList kept;
    const QString build = QFileInfo(buildFolder).canonicalFilePath();
    for (const QString &folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QFileInfo(folder).canonicalFilePath() == build || QFileInfo(folder + QStringLiteral("/zy")).exists())
            continue;
        kept << folder;
    }
    return kept.join(QLatin1Char(':'));
}

// A home with its session bus, on the test's display, and PATH as above.
struct Home : ProgramHome
{
    explicit Home(const QString &busAddress)
        : ProgramHome(busAddress)
    {
        environment.insert(QStringLiteral("PATH"), pathWithoutZy());
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        // The theme's index, where the system keeps it.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    }

    // The user's own install: the prefix's share folder is XDG_DATA_HOME, as ~/.local is.
    void dataHomeIn(const QString &prefix)
    {
        environment.insert(QStringLiteral("XDG_DATA_HOME"), prefix + QStringLiteral("/share"));
    }

    Ran install(const QString &prefix) const
    {
        return run(QStandardPaths::findExecutable(QStringLiteral("cmake")),
            { QStringLiteral("--install"), buildFolder, QStringLiteral("--strip"), QStringLiteral("--prefix"), prefix },
            environment);
    }

    Ran uninstall(const QString &prefix) const
    {
        return run(QStandardPaths::findExecutable(QStringLiteral("cmake")),
            { QStringLiteral("-DPREFIX=") + prefix, QStringLiteral("-P"), uninstallScript }, environment);
    }

    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    HistoryFile historyIn(const QString &dataHome) const
    {
        QFile file(dataHome + QStringLiteral("/Zy/history.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return HistoryFile::fromJson(QJsonDocument::fromJson(file.readAll()).object()).value_or(HistoryFile());
    }
};

// The files an install puts under its prefix.
QStringList installedFiles(const QString &prefix)
{
    QStringList files { prefix + QStringLiteral("/bin/zy"), prefix + QStringLiteral("/lib/zy/libzy_audio.so"),
        prefix + QStringLiteral("/lib/zy/libzy_network.so"), prefix + QStringLiteral("/lib/zy/zy-helper"),
        prefix + QStringLiteral("/share/applications/zy.desktop"),
        prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/zy.svg") };
    for (const int size : iconSizes) {
        const QString name = QString::number(size);
        files << prefix + QStringLiteral("/share/icons/hicolor/") + name + QLatin1Char('x') + name
                + QStringLiteral("/apps/zy.png");
    }
    return files;
}

// The names under a folder, sorted, each folder's with a "/".
QStringList namesUnder(const QString &root)
{
    QStringList names;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        names << QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    names.sort();
    return names;
}

// Every entry of a folder, every level down, with its type, size, owner and time of change: what
// any write in it would change. ctest's own records (Testing/) are left out.
QStringList folderListing(const QString &root)
{
    QStringList entries;
    const auto add = [&](const QString &path, const QString &name) {
        struct stat status
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            entries << name + QStringLiteral(" gone");
            return;
        }
        entries << name + QLatin1Char(' ') + QString::number(status.st_mode, 8) + QLatin1Char(' ')
                + QString::number(status.st_size) + QLatin1Char(' ') + QString::number(status.st_uid) + QLatin1Char(' ')
                + QString::number(status.st_mtim.tv_sec) + QLatin1Char('.') + QString::number(status.st_mtim.tv_nsec);
    };
    add(root, QStringLiteral("."));
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = base.relativeFilePath(path);
        // What ctest and the fuzzers running beside this test write (the log, the corpora).
        if (name == QLatin1String("Testing") || name.startsWith(QLatin1String("Testing/"))
            || name.startsWith(QLatin1String("tests/fuzz")))
            continue;
        add(path, name);
    }
    entries.sort();
    return entries;
}

// The files of an install that Zy runs: none may hold the build folder's path as a QString's
// literal (UTF-16) would, from which the installed program would otherwise load code, nor, in an
// ordinary build, as bytes (its debugging data is stripped). A sanitizer build keeps the names of
// its source files for its reports, and some of those (the generated ones) are in the build
// folder, so there only the first counts.
QStringList holdingTheBuildFolder(const QString &prefix)
{
    QStringList holding;
    for (const QString &name : { QStringLiteral("bin/zy"), QStringLiteral("lib/zy/libzy_audio.so"),
             QStringLiteral("lib/zy/libzy_network.so"), QStringLiteral("lib/zy/zy-helper") }) {
        QFile file(prefix + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const bool sanitized = bytes.contains("__asan_init");
        for (const QString &path :
            { QFileInfo(buildFolder).absoluteFilePath(), QFileInfo(buildFolder).canonicalFilePath() }) {
            const QByteArray utf16(
                reinterpret_cast<const char *>(path.utf16()), path.size() * qsizetype(sizeof(char16_t)));
            if (bytes.contains(utf16) || (!sanitized && bytes.contains(path.toUtf8()))) {
                holding << name;
                break;
            }
        }
    }
    return holding;
}

// The Exec values of a desktop entry, the main group's first, then each action's in the file's order.
QStringList execValues(const QByteArray &entry)
{
    QStringList values;
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            values << QString::fromUtf8(line.mid(5));
    }
    return values;
}

// An Exec value as the launcher runs it: the string value's escapes undone, then the arguments
// split, double quotes grouping and a backslash in them taking the next character literally.
QStringList execArguments(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            text += next == QLatin1Char('s') ? QChar(u' ')
                : next == QLatin1Char('n')   ? QChar(u'\n')
                : next == QLatin1Char('t')   ? QChar(u'\t')
                                             : next;
        } else {
            text += value.at(i);
        }
    }
    QStringList arguments;
    QString current;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < text.size())
                current += text.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ')) {
            if (inWord)
                arguments << current;
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        arguments << current;
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// The sizes QIcon::fromTheme("zy") finds in a child process that has this environment (the
// icon loader reads its folders once per process), without repeats. Empty when it finds no icon.
// On the X display, as the program runs: Qt's offscreen platform has no icon theme at all.
QList<int> themeIconSizes(const QProcessEnvironment &environment)
{
    QProcessEnvironment child = environment;
    child.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.remove(QStringLiteral("ZY_X11_E2E"));
    child.insert(QStringLiteral("ZY_X11_SKIP"), QStringLiteral("not needed"));
    const Ran ran = run(QCoreApplication::applicationFilePath(), { QStringLiteral("--theme-icon") }, child);
    QList<int> sizes;
    for (const QString &word : ran.out.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sizes << word.toInt();
    return sizes;
}

// The running Zy, stopped the way the session ends it (which saves the day).
class Running
{
public:
    Running(const QString &program, const Home &home, const QString &dataHome)
        : m_lock(dataHome + QStringLiteral("/Zy/zy.lock"))
    {
        QProcessEnvironment environment = home.environment;
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
    }
    ~Running() { stop(); }

    // Its lock names it once it also owns the bus name that links and commands call.
    bool ready()
    {
        if (!m_process.waitForStarted())
            return false;
        const QByteArray pid = QByteArray::number(m_process.processId()) + '\n';
        const auto lockNamesIt = [&] {
            QFile lock(m_lock);
            return lock.open(QIODevice::ReadOnly) && lock.readAll() == pid;
        };
        return QTest::qWaitFor(lockNamesIt, 30000);
    }

    qint64 pid() const { return m_process.processId(); }

    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        m_process.terminate();
        if (m_process.waitForFinished(30000))
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        m_process.kill();
        m_process.waitForFinished();
        return false;
    }

private:
    // Beside the data it guards.
    QString m_lock;
    QProcess m_process;
};

qint64 total(const HistoryFile &history, qint64 DayStats::*field)
{
    qint64 sum = 0;
    // The run may straddle midnight.
    for (const DayStats &day : history.days)
        sum += day.*field;
    return sum;
}

// One property of a window as bytes, with its format; empty when it has none.
QByteArray windowProperty(xcb_connection_t *x, xcb_window_t window, const char *name, int *format = nullptr)
{
    xcb_intern_atom_reply_t *atom
        = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return {};
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 22), nullptr);
    std::free(atom);
    if (!reply)
        return {};
    // The length is in bytes, whatever the format.
    QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    if (format)
        *format = reply->format;
    std::free(reply);
    return value;
}

// The pictures of a window's _NET_WM_ICON as "W×H", in the order given.
QStringList iconPictures(xcb_connection_t *x, xcb_window_t window)
{
    int format = 0;
    const QByteArray bytes = windowProperty(x, window, "_NET_WM_ICON", &format);
    QStringList pictures;
    if (format != 32)
        return pictures;
    const auto *words = reinterpret_cast<const quint32 *>(bytes.constData());
    const qsizetype count = bytes.size() / 4;
    for (qsizetype i = 0; i + 2 <= count;) {
        const quint32 width = words[i];
        const quint32 height = words[i + 1];
        if (width == 0 || height == 0 || i + 2 + qsizetype(width) * height > count)
            break;
        pictures << QString::number(width) + QLatin1Char('x') + QString::number(height);
        i += 2 + qsizetype(width) * height;
    }
    return pictures;
}

QList<xcb_window_t> windowsTitled(const QString &pattern)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern });
    QList<xcb_window_t> windows;
    if (!search.waitForFinished(5000)) {
        search.kill();
        search.waitForFinished();
        return windows;
    }
    for (const QString &line :
        QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        windows << xcb_window_t(line.toULong());
    return windows;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(buildFolder + QStringLiteral("/zy")).isExecutable())
            QSKIP("zy is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
            QSKIP("needs cmake, which installs");
    }

    void installsAndUninstalls_data()
    {
        QTest::addColumn<QString>("prefixName");
        QTest::addColumn<bool>("forTheUser");
        // Folders the user had before the install: an empty bin, and an entry of the user's own.
        QTest::addColumn<bool>("userFolders");

        QTest::newRow("the user's own (~/.local)") << QStringLiteral("local") << true << false;
        QTest::newRow("the user's own, with folders of the user's") << QStringLiteral("local") << true << true;
        // Quoted in the Exec lines, the dollar escaped, the percent doubled. (CMake itself takes no
        // backslash in a prefix.)
        QTest::newRow("a space") << QStringLiteral("Zy Apps") << false << false;
        QTest::newRow("shell characters") << QStringLiteral("a$b%c'd") << false << false;
    }

    void installsAndUninstalls()
    {
        QFETCH(QString, prefixName);
        QFETCH(bool, forTheUser);
        QFETCH(bool, userFolders);

        Home home { QString() };
        const QString prefix = home.path(prefixName);
        if (forTheUser)
            home.dataHomeIn(prefix);
        const QString ownEntry = prefix + QStringLiteral("/share/applications/notes.desktop");
        if (userFolders) {
            QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
            QVERIFY(QDir().mkpath(QFileInfo(ownEntry).absolutePath()));
            QFile file(ownEntry);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=notes %f\nMimeType=text/x-notes;\n");
        }
        // Launch at login switched on earlier by this program, and an entry the user wrote.
        const QString autostart = home.path(QStringLiteral("config/autostart/zy.desktop"));
        QDir().mkpath(QFileInfo(autostart).absolutePath());
        {
            QFile file(autostart);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(AutostartEntry::contents({ prefix + QStringLiteral("/bin/zy") }));
        }
        const QByteArray otherChoice = "[Default Applications]\ntext/plain=editor.desktop\n";
        {
            QFile file(home.path(QStringLiteral("config/mimeapps.list")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(otherChoice);
        }

        // An install writes nothing in the build folder: a later one by root leaves no file of
        // root's there.
        const QStringList buildBefore = folderListing(buildFolder);
        const Ran installed = home.install(prefix);
        QVERIFY(installed.finished);
        QVERIFY2(installed.exitCode == 0, qPrintable(installed.out + installed.err));
        QCOMPARE(folderListing(buildFolder), buildBefore);
        for (const QString &file : installedFiles(prefix))
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(file + QStringLiteral(" is not installed")));
        QVERIFY(QFileInfo(prefix + QStringLiteral("/bin/zy")).isExecutable());
        // The installed program looks for its modules and its helper only in its own install.
        QCOMPARE(holdingTheBuildFolder(prefix), QStringList());
        // The installed helper draws an icon from the bytes it is sent, as Zy sends them.
        {
            HelperProcess helper("icon", prefix + QStringLiteral("/lib/zy/zy-helper"));
            IconDecoding::Request request;
            request.drawing = true;
            request.sides = { 16, 32 };
            request.data = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                           "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
            const std::optional<QByteArray> answer = helper.exchange(IconDecoding::encode(request), 20000);
            QVERIFY2(answer, "the installed helper gave no answer");
            const std::optional<QList<QImage>> pictures = IconDecoding::decodeAnswer(*answer);
            QVERIFY(pictures);
            QCOMPARE(pictures->size(), 2);
            QCOMPARE(pictures->at(1).size(), QSize(32, 32));
            QCOMPARE(pictures->at(1).pixelColor(16, 16), QColor(Qt::red));
        }

        // Every Exec line runs the installed program by its absolute path, with its own arguments.
        QFile entryFile(prefix + QStringLiteral("/share/applications/zy.desktop"));
        QVERIFY(entryFile.open(QIODevice::ReadOnly));
        const QByteArray entry = entryFile.readAll();
        const QStringList execs = execValues(entry);
        QCOMPARE(execs.size(), 4);
        const QString program = AutostartEntry::execValue({ prefix + QStringLiteral("/bin/zy") });
        QCOMPARE(execs,
            (QStringList { program + QStringLiteral(" %u"), program + QStringLiteral(" go"),
                program + QStringLiteral(" break"), program + QStringLiteral(" stop") }));
        QCOMPARE(
            execArguments(execs.at(1)), (QStringList { prefix + QStringLiteral("/bin/zy"), QStringLiteral("go") }));
        QVERIFY(entry.contains("\nIcon=zy\n"));
        QVERIFY(entry.contains("\nMimeType=x-scheme-handler/zy;\n"));

        const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (!validate.isEmpty()) {
            const Ran checked = run(validate, { entryFile.fileName() }, home.environment);
            QVERIFY2(checked.exitCode == 0 && (checked.out + checked.err).trimmed().isEmpty(),
                qPrintable(checked.out + checked.err));
        }

        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        const QByteArray choices = home.read(QStringLiteral("config/mimeapps.list"));
        QVERIFY2(choices.contains("text/plain=editor.desktop\n"), choices.constData());
        // Only the user's own install becomes the user's handler of zy:// links.
        QCOMPARE(choices.contains("\nx-scheme-handler/zy=zy.desktop\n"), forTheUser && !xdgMime.isEmpty());

        // Found by the theme's name where the desktop looks: XDG_DATA_HOME's icons.
        const bool display = X11Test::skipReason().isEmpty();
        if (forTheUser && display) {
            const QList<int> found = themeIconSizes(home.environment);
            for (const int size : iconSizes)
                QVERIFY2(found.contains(size), qPrintable(QString::number(size)));
        }

        const Ran removed = home.uninstall(prefix);
        QVERIFY(removed.finished);
        QVERIFY2(removed.exitCode == 0, qPrintable(removed.out + removed.err));
        for (const QString &file : installedFiles(prefix))
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file + QStringLiteral(" is left")));
        QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("/lib/zy")));
        // What the install made goes, the desktop's cache and the emptied folders included;
        // what the user had stays.
        if (userFolders) {
            // The cache serves the user's entry now, if the desktop's tools made one.
            QStringList kept { QStringLiteral("bin/"), QStringLiteral("share/"), QStringLiteral("share/applications/"),
                QStringLiteral("share/applications/notes.desktop") };
            if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
                kept << QStringLiteral("share/applications/mimeinfo.cache");
            kept.sort();
            QCOMPARE(namesUnder(prefix), kept);
        } else {
            QVERIFY2(!QFileInfo::exists(prefix), qPrintable(namesUnder(prefix).join(QLatin1Char(' '))));
        }
        QCOMPARE(home.read(QStringLiteral("config/mimeapps.list")), otherChoice);
        // Launch at login would run a program that is gone; only the user's install is the user's.
        QCOMPARE(QFileInfo::exists(autostart), !forTheUser);
        if (forTheUser && display)
            QVERIFY(themeIconSizes(home.environment).isEmpty());
    }

    // `sudo make install` after a build by the user: an install by someone other than the build
    // folder's owner builds nothing and writes nothing there. The test, as root, installs its own
    // build as another user, who may not write in that folder at all.
    void anotherUsersInstallWritesNothingInTheBuildFolder()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, to install as another user");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const QString make = QStandardPaths::findExecutable(QStringLiteral("make"));
        if (setpriv.isEmpty() || make.isEmpty())
            QSKIP("needs setpriv (util-linux) and make");
        const QString source = QFileInfo(QStringLiteral(ZY_TEST_SOURCE_DIR "/..")).canonicalFilePath();
        const QString build = QFileInfo(buildFolder).absoluteFilePath();
        const uid_t nobody = 65534;
        const QStringList asNobody { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups") };

        Home home { QString() };
        QVERIFY(::chown(QFile::encodeName(home.path(QString())).constData(), nobody, nobody) == 0);
        const Ran readable = run(setpriv,
            asNobody
                + QStringList { QStringLiteral("test"), QStringLiteral("-r"), source + QStringLiteral("/Makefile"),
                    QStringLiteral("-a"), QStringLiteral("-r"), build + QStringLiteral("/cmake_install.cmake") },
            home.environment);
        if (readable.exitCode != 0)
            QSKIP("the sources or the build folder cannot be read by another user here");

        const QString prefix = home.path(QStringLiteral("usr"));
        const QStringList before = folderListing(build);
        const Ran installed = run(setpriv,
            asNobody
                + QStringList { make, QStringLiteral("-C"), source, QStringLiteral("install"),
                    QStringLiteral("BUILD_DIR=") + build, QStringLiteral("PREFIX=") + prefix },
            home.environment, 120000);
        QVERIFY(installed.finished);
        QVERIFY2(installed.exitCode == 0, qPrintable(installed.out + installed.err));
        QCOMPARE(folderListing(build), before);
        for (const QString &file : installedFiles(prefix)) {
            struct stat status
            {
            };
            QVERIFY2(::stat(QFile::encodeName(file).constData(), &status) == 0, qPrintable(file));
            QCOMPARE(status.st_uid, nobody);
        }
    }

    // Zy's entry goes from every line of mimeapps.list that names it, however the line is
    // written, and a section it leaves empty goes with it; everything else stays as it was, the
    // file's mode and a link to the file kept by a dotfile manager too. Nothing is warned about.
    void uninstallForgetsOnlyZysChoice_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("mode");

        const QByteArray editor = "[Default Applications]\ntext/plain=editor.desktop\n";
        QTest::newRow("as install wrote it") << editor + "x-scheme-handler/zy=zy.desktop\n" << editor << false << 0644;
        QTest::newRow("a semicolon after it") << editor + "x-scheme-handler/zy=zy.desktop;\n"
                                              << editor << false << 0644;
        QTest::newRow("spaces around it") << editor + "x-scheme-handler/zy = zy.desktop ; \n"
                                          << editor << false << 0644;
        QTest::newRow("CRLF lines") << QByteArray(
            "[Default Applications]\r\nx-scheme-handler/zy=zy.desktop\r\ntext/plain=editor.desktop\r\n")
                                    << QByteArray("[Default Applications]\r\ntext/plain=editor.desktop\r\n") << false
                                    << 0644;
        QTest::newRow("another handler stays")
            << QByteArray("[Added Associations]\nx-scheme-handler/zy=zy.desktop;other.desktop;\n")
            << QByteArray("[Added Associations]\nx-scheme-handler/zy=other.desktop;\n") << false << 0644;
        QTest::newRow("a section left empty goes")
            << QByteArray("[Default Applications]\nx-scheme-handler/zy=zy.desktop;\n\n[Added Associations]\n"
                          "text/plain=editor.desktop;\n")
            << QByteArray("[Added Associations]\ntext/plain=editor.desktop;\n") << false << 0644;
        QTest::newRow("the only section goes")
            << QByteArray("[Default Applications]\nx-scheme-handler/zy=zy.desktop\n") << QByteArray() << false << 0644;
        QTest::newRow("a comment keeps its section")
            << QByteArray("[Default Applications]\n# mine\nx-scheme-handler/zy=zy.desktop\n")
            << QByteArray("[Default Applications]\n# mine\n") << false << 0644;
        QTest::newRow("an empty section of the user's stays")
            << QByteArray("[Removed Associations]\n\n") + editor + "x-scheme-handler/zy=zy.desktop\n"
            << QByteArray("[Removed Associations]\n\n") + editor << false << 0644;
        QTest::newRow("another scheme stays") << editor + "x-scheme-handler/zyx=zy.desktop\n"
                                              << editor + "x-scheme-handler/zyx=zy.desktop\n"
                                              << false << 0644;
        QTest::newRow("backslashes and brackets stay")
            << QByteArray("[Default Applications]\ntext/x-a=a\\b[1;\nx-scheme-handler/zy=zy.desktop\n")
            << QByteArray("[Default Applications]\ntext/x-a=a\\b[1;\n") << false << 0644;
        QTest::newRow("a link stays a link") << editor + "x-scheme-handler/zy=zy.desktop\n" << editor << true << 0644;
        QTest::newRow("0600 stays 0600") << editor + "x-scheme-handler/zy=zy.desktop\n" << editor << false << 0600;
    }

    void uninstallForgetsOnlyZysChoice()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, link);
        QFETCH(int, mode);

        Home home { QString() };
        const QString prefix = home.path(QStringLiteral("local"));
        home.dataHomeIn(prefix);
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share")));
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("config"))));
        const QString choices = home.path(QStringLiteral("config/mimeapps.list"));
        // The linked file lives elsewhere, as in a dotfile manager's folder.
        const QString file = link ? home.path(QStringLiteral("dotfiles/mimeapps.list")) : choices;
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        {
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(before);
        }
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        if (link)
            QVERIFY(QFile::link(file, choices));
        const Ran removed = home.uninstall(prefix);
        QVERIFY(removed.finished);
        QVERIFY2(removed.exitCode == 0, qPrintable(removed.out + removed.err));
        QVERIFY2(
            !(removed.out + removed.err).contains(QStringLiteral("Warning")), qPrintable(removed.out + removed.err));
        QCOMPARE(home.read(QStringLiteral("config/mimeapps.list")), after);
        QCOMPARE(QFileInfo(choices).isSymLink(), link);
        QCOMPARE(QFileInfo(choices).symLinkTarget(), link ? file : QString());
        struct stat status
        {
        };
        QVERIFY(::stat(QFile::encodeName(file).constData(), &status) == 0);
        QCOMPARE(int(status.st_mode & 07777), mode);
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".zy-uninstall")));
    }

    void linksAndActionsReachTheInstalledZy()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (xdgOpen.isEmpty())
            QSKIP("needs xdg-open (xdg-utils)");
        PrivateBus bus;
        if (!bus.start())
            QSKIP("needs dbus-daemon");

        Home home(bus.address());
        const QString prefix = home.path(QStringLiteral("local"));
        home.dataHomeIn(prefix);
        home.writeSettings(true);
        const Ran installed = home.install(prefix);
        QVERIFY2(installed.exitCode == 0, qPrintable(installed.out + installed.err));

        // Started as the login would start it; its data next to the install, like ~/.local/share/Zy.
        Running zy(prefix + QStringLiteral("/bin/zy"), home, prefix + QStringLiteral("/share"));
        QVERIFY(zy.ready());

        // A desktop xdg-open knows no special way for: it looks the handler up in mimeapps.list
        // and runs the entry's Exec line.
        QProcessEnvironment desktop = home.environment;
        desktop.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
        QVERIFY(QStandardPaths::findExecutable(QStringLiteral("zy"), desktop.value(QStringLiteral("PATH")).split(u':'))
                    .isEmpty());
        const Ran opened = run(xdgOpen, { QStringLiteral("zy://start?task=Installed%20task&minutes=5") }, desktop);
        QVERIFY(opened.finished);
        QVERIFY2(opened.exitCode == 0, qPrintable(opened.out + opened.err));

        // The actions, run as a launcher runs them: a break ends the session, "End session" the
        // break, and "Just go" starts a session of its own.
        QFile entryFile(prefix + QStringLiteral("/share/applications/zy.desktop"));
        QVERIFY(entryFile.open(QIODevice::ReadOnly));
        const QStringList execs = execValues(entryFile.readAll());
        QCOMPARE(execs.size(), 4);
        for (const int action : { 2, 3, 1 }) {
            const QStringList arguments = execArguments(execs.at(action));
            const Ran ran = run(arguments.first(), arguments.mid(1), desktop);
            QVERIFY(ran.finished);
            QVERIFY2(ran.exitCode == 0, qPrintable(execs.at(action) + QStringLiteral(": ") + ran.err));
        }

        QVERIFY(zy.stop());
        const HistoryFile history = home.historyIn(prefix + QStringLiteral("/share"));
        QCOMPARE(history.recentTasks, QStringList { QStringLiteral("Installed task") });
        QCOMPARE(total(history, &DayStats::sessionsStarted), qint64(2));
        QCOMPARE(total(history, &DayStats::breaks), qint64(1));
    }

    // The icon comes from the program itself: a build that was never installed shows it too.
    void windowsCarryTheIcon()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
        Home home { QString() };
        // No bus: this Zy is alone. A fresh home opens the onboarding window.
        home.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + home.path(QStringLiteral("no-bus")));
        Running zy(buildFolder + QStringLiteral("/zy"), home, home.path(QStringLiteral("data")));
        QVERIFY(zy.ready());
        QList<xcb_window_t> windows;
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = windowsTitled(QStringLiteral("^ZU!$"))).isEmpty(), 30000);

        xcb_connection_t *x = xcb_connect(nullptr, nullptr);
        QVERIFY(x && !xcb_connection_has_error(x));
        const QStringList pictures = iconPictures(x, windows.first());
        const QByteArray wmClass = windowProperty(x, windows.first(), "WM_CLASS");
        xcb_disconnect(x);

        QStringList expected;
        for (const int size : iconSizes)
            expected << QString::number(size) + QLatin1Char('x') + QString::number(size);
        QStringList sorted = pictures;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.section(QLatin1Char('x'), 0, 0).toInt() < b.section(QLatin1Char('x'), 0, 0).toInt();
        });
        QCOMPARE(sorted, expected);
        // Desktops match the window to zy.desktop by its class's instance part.
        QVERIFY2(wmClass.startsWith(QByteArray("zy\0", 3)), wmClass.constData());
        QVERIFY(zy.stop());
    }
};

int main(int argc, char *argv[])
{
    // The child that looks the icon up in the theme, in the environment it was given.
    if (argc > 1 && std::strcmp(argv[1], "--theme-icon") == 0) {
        QGuiApplication app(argc, argv);
        const QIcon icon = QIcon::fromTheme(QStringLiteral("zy"));
        QStringList sizes;
        if (!icon.isNull()) {
            QList<int> found;
            for (const QSize &size : icon.availableSizes()) {
                if (!found.contains(size.width()))
                    found << size.width();
            }
            std::sort(found.begin(), found.end());
            for (const int size : std::as_const(found))
                sizes << QString::number(size);
        }
        std::fputs(sizes.join(QLatin1Char(' ')).toLatin1().constData(), stdout);
        return 0;
    }
    int status = 0;
    if (X11Test::handOff(argc, argv, &status))
        return status;
    QCoreApplication app(argc, argv);
    TestInstall test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestInstall.moc"
