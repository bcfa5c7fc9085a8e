/*
 * Exercises the reading of desktop entries from a user and a system folder, and the matching of a
 * window's hints to one of them. Before a test, init() builds a fresh storage root, points the
 * environment at it and writes a fixed set of system entries; the test may add files and then
 * creates a DesktopEntries. That object reads on another thread, so waitUntilRead() has to succeed
 * before entry() or resolve() can be relied on. parse(), cleanId() and readFile() are static and
 * are tested without that wait. cleanup() restores the environment, which the whole process
 * shares.
 */
#include "SpecialFiles.h"
#include "TestSupport.h"
#include "platform/DesktopEntries.h"

#include <QTest>

// Installed applications from desktop entries, and the app id a window's hints lead to.
class TestDesktopEntries : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row as well as every plain test, so files written for
    // one row are not there for the next.
    void init();
    void cleanup();
    void resolutionOrder_data();
    void resolutionOrder();
    void userFolderWinsAndHiddenMasks();
    void localizedNames_data();
    void localizedNames();
    void parsingIsStrictAboutShapeAndLenientAboutContent_data();
    void parsingIsStrictAboutShapeAndLenientAboutContent();
    void cleanIdFromHints_data();
    void cleanIdFromHints();
    void newEntriesAreSeenAfterARescan();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();

private:
    void write(const QString &folder, const QString &relativePath, const QByteArray &body);
    // init() directs the reader only to the /system half, through XDG_DATA_DIRS. Tests that write
    // here rely on root()/data being the user's data folder while m_storage is alive.
    QString userFolder() const { return m_storage->root() + QStringLiteral("/data/applications"); }
    QString systemFolder() const { return m_storage->root() + QStringLiteral("/system/applications"); }

    // One test object serves all tests, so the storage is held by pointer: init() replaces it and
    // cleanup() drops it between them.
    std::unique_ptr<ScopedStorage> m_storage;
    QByteArray m_savedDirs;
    // Null means the variable was not set at all, which cleanup() tells apart from an empty value.
    QByteArray m_savedLang;
};

namespace {

// How long a test waits for the reader thread: long, for a loaded machine.
constexpr int readMs = 20000;

} // namespace

void TestDesktopEntries::init()
{
    // Must come first, because the value of XDG_DATA_DIRS below is built from its root.
    m_storage = std::make_unique<ScopedStorage>();
    m_savedDirs = qgetenv("XDG_DATA_DIRS");
    m_savedLang = qgetenv("LC_ALL");
    // The variable lists base folders and the reader looks in applications below each, so the
    // value stops at /system while systemFolder() goes one level deeper. Replacing the list
    // instead of extending it keeps applications installed on the test machine out of the results.
    qputenv("XDG_DATA_DIRS", (m_storage->root() + QStringLiteral("/system")).toUtf8());
    // LC_ALL outranks the other locale variables, so names come out untranslated whatever the
    // machine is set to. localizedNames() sets it again for its rows.
    qputenv("LC_ALL", "C.UTF-8");

    const QByteArray app = "[Desktop Entry]\nType=Application\n";
    write(systemFolder(), QStringLiteral("org.gnome.Terminal.desktop"), app + "Name=Terminal\nExec=gnome-terminal\n");
    write(systemFolder(), QStringLiteral("firefox-esr.desktop"),
        app + "Name=Firefox ESR\nStartupWMClass=Firefox-esr\nExec=/usr/lib/firefox-esr/firefox-esr %u\n");
    write(systemFolder(), QStringLiteral("code.desktop"),
        app + "Name=Visual Studio Code\nStartupWMClass=Code\nExec=/usr/share/code/code --unity-launch %F\n");
    // Without a StartupWMClass, this entry can be reached only through its id, the id's last part
    // or the program in Exec.
    write(systemFolder(), QStringLiteral("org.gnome.Calculator.desktop"),
        app + "Name=Calculator\nExec=gnome-calculator\n");
    write(systemFolder(), QStringLiteral("com.slack.Slack.desktop"),
        app + "Name=Slack\nExec=env BAMF=1 GDK_SCALE=2 /usr/bin/slack %U\n");
    // The subfolder becomes part of the id, joined by a dash: kde4/kate.desktop is known as
    // kde4-kate.
    write(systemFolder(), QStringLiteral("kde4/kate.desktop"), app + "Name=Kate\nExec=kate\n");
    // Two reverse-DNS ids ending the same way: the last part alone says nothing.
    write(systemFolder(), QStringLiteral("org.one.Viewer.desktop"), app + "Name=Viewer One\n");
    write(systemFolder(), QStringLiteral("org.two.Viewer.desktop"), app + "Name=Viewer Two\n");
}

void TestDesktopEntries::cleanup()
{
    qputenv("XDG_DATA_DIRS", m_savedDirs);
    // qgetenv() returns a null array for an unset variable, so null leads to unsetting it again
    // instead of leaving it present but empty.
    if (m_savedLang.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", m_savedLang);
    m_storage.reset();
}

// relativePath may include a subfolder, as kde4/kate.desktop does; missing folders are created and
// an existing file is replaced. The QFile closes on return, so a DesktopEntries created afterwards
// finds the whole body on disk.
void TestDesktopEntries::write(const QString &folder, const QString &relativePath, const QByteArray &body)
{
    const QString path = folder + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure QVERIFY returns from write() only. The test is marked as failed, but its caller
    // carries on with the next statement.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(body);
}

void TestDesktopEntries::resolutionOrder_data()
{
    // The first five columns are the hints in the order resolve() takes them; the last two are the
    // expected result.
    QTest::addColumn<QString>("gtk");
    QTest::addColumn<QString>("kde");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("name");

    // Each hint beats every later one.
    QTest::newRow("GTK id first") << "org.gnome.Terminal"
                                  << "code"
                                  << "code"
                                  << "Code"
                                  << "code"
                                  << "org.gnome.Terminal"
                                  << "Terminal";
    // A well-formed GTK id is kept even when no entry has it. The name then comes from the class,
    // "New", and not from the instance, "new".
    QTest::newRow("GTK id without an entry") << "org.example.New"
                                             << ""
                                             << "new"
                                             << "New"
                                             << ""
                                             << "org.example.New"
                                             << "New";
    // The later hints lead to other applications, the instance to the terminal and the program to
    // Slack, so the row fails if either is consulted before the KDE hint.
    QTest::newRow("KDE desktop file second") << ""
                                             << "code"
                                             << "gnome-terminal"
                                             << "Gnome-terminal"
                                             << "slack"
                                             << "code"
                                             << "Visual Studio Code";
    // Only the id is taken from the path: folder and .desktop suffix are dropped, and the entry
    // itself is the one init() wrote to systemFolder().
    QTest::newRow("KDE desktop file as a path") << ""
                                                << "/usr/share/applications/org.gnome.Calculator.desktop"
                                                << ""
                                                << ""
                                                << ""
                                                << "org.gnome.Calculator"
                                                << "Calculator";
    // Unlike the well-formed but unknown id above, a GTK id with spaces can't be an id at all, so
    // the search goes on to the class.
    QTest::newRow("invalid GTK id is passed over") << "no spaces allowed"
                                                   << ""
                                                   << ""
                                                   << "Code"
                                                   << ""
                                                   << "code"
                                                   << "Visual Studio Code";
    QTest::newRow("StartupWMClass") << ""
                                    << ""
                                    << "firefox-esr"
                                    << "Firefox-esr"
                                    << "firefox-esr"
                                    << "firefox-esr"
                                    << "Firefox ESR";
    QTest::newRow("StartupWMClass in another case") << ""
                                                    << ""
                                                    << ""
                                                    << "code"
                                                    << ""
                                                    << "code"
                                                    << "Visual Studio Code";
    // The class differs from the file name only in its capital O, so this comparison ignores case,
    // and the result has the entry's own spelling. Neither Navigator nor gnome-terminal-server
    // belongs to any entry.
    QTest::newRow("file name from the class") << ""
                                              << ""
                                              << "Navigator"
                                              << "Org.gnome.Terminal"
                                              << "gnome-terminal-server"
                                              << "org.gnome.Terminal"
                                              << "Terminal";
    // "calculator" equals, apart from case, the last part of org.gnome.Calculator, and no other id
    // written by init() ends that way.
    QTest::newRow("last part of a reverse-DNS id") << ""
                                                   << ""
                                                   << "gnome-calculator"
                                                   << "calculator"
                                                   << ""
                                                   << "org.gnome.Calculator"
                                                   << "Calculator";
    // org.one.Viewer and org.two.Viewer both end in the class, so neither is picked. The id falls
    // back to the program, "viewer", and the name to the class, "Viewer".
    QTest::newRow("ambiguous last part") << ""
                                         << ""
                                         << ""
                                         << "Viewer"
                                         << "viewer"
                                         << "viewer"
                                         << "Viewer";
    QTest::newRow("entry in a subfolder") << ""
                                          << ""
                                          << "kde4-kate"
                                          << "Kate"
                                          << ""
                                          << "kde4-kate"
                                          << "Kate";
    // Exec is "env BAMF=1 GDK_SCALE=2 /usr/bin/slack %U". Skipping env, its two assignments and
    // the folder leaves slack, which equals the window's program. Taking the first word would
    // record env as the program instead.
    QTest::newRow("program named in Exec, behind env") << ""
                                                       << ""
                                                       << ""
                                                       << ""
                                                       << "slack"
                                                       << "com.slack.Slack"
                                                       << "Slack";
    // Instance and class match nothing, so the program decides: firefox-esr is itself the id of an
    // entry.
    QTest::newRow("program as the file name") << ""
                                              << ""
                                              << "Navigator"
                                              << "Unknown"
                                              << "firefox-esr"
                                              << "firefox-esr"
                                              << "Firefox ESR";
    // No entry matches, so the answer is put together from the hints: a lower-case id and the
    // class in its own spelling, XTerm, as the name.
    QTest::newRow("program without an entry") << ""
                                              << ""
                                              << "xterm"
                                              << "XTerm"
                                              << "xterm"
                                              << "xterm"
                                              << "XTerm";
    QTest::newRow("the class when there is no program") << ""
                                                        << ""
                                                        << "xmessage"
                                                        << "Xmessage"
                                                        << ""
                                                        << "xmessage"
                                                        << "Xmessage";
    // With no hints at all, both parts of the result stay empty; no entry is picked by an empty
    // string.
    QTest::newRow("nothing at all") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "";
}

void TestDesktopEntries::resolutionOrder()
{
    QFETCH(QString, gtk);
    QFETCH(QString, kde);
    QFETCH(QString, instance);
    QFETCH(QString, windowClass);
    QFETCH(QString, executable);
    QFETCH(QString, appId);
    QFETCH(QString, name);

    DesktopEntries entries;
    QVERIFY(entries.waitUntilRead(readMs));
    // All five hints are strings, so swapping two would still compile; they must keep the order
    // GTK, KDE, instance, class, program.
    const ResolvedApp app = entries.resolve({ gtk, kde, instance, windowClass, executable });
    QCOMPARE(app.appId, appId);
    QCOMPARE(app.name, name);
}

void TestDesktopEntries::userFolderWinsAndHiddenMasks()
{
    const QByteArray app = "[Desktop Entry]\nType=Application\n";
    // The system folder has a code.desktop too. Both files have the id code, and the user's must
    // win, which the changed name shows.
    write(userFolder(), QStringLiteral("code.desktop"), app + "Name=My Code\nStartupWMClass=Code\n");
    // The user deleted the terminal's entry the way desktops do: a hidden copy of their own.
    write(userFolder(), QStringLiteral("org.gnome.Terminal.desktop"), app + "Name=Terminal\nHidden=true\n");

    DesktopEntries entries;
    QVERIFY(entries.waitUntilRead(readMs));
    QCOMPARE(entries.entry(QStringLiteral("code"))->name, QStringLiteral("My Code"));
    // The hidden copy first has to win over the system file of the same id and only then count as
    // absent. If hidden files were dropped before the two folders are compared, the system's
    // Terminal would show up again.
    QVERIFY(!entries.entry(QStringLiteral("org.gnome.Terminal")));
    // A GTK id still names the application; only the name has to come from elsewhere.
    QCOMPARE(entries.resolve({ QStringLiteral("org.gnome.Terminal"), {}, {}, QStringLiteral("Gnome-terminal"), {} }),
        (ResolvedApp { QStringLiteral("org.gnome.Terminal"), QStringLiteral("Gnome-terminal") }));
}

void TestDesktopEntries::localizedNames_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("name");
    // The C locale has no language, so the plain Name is used although translations exist.
    QTest::newRow("none") << "C"
                          << "Text Editor";
    QTest::newRow("language") << "de_DE.UTF-8"
                              << "Texteditor";
    QTest::newRow("language and country") << "pt_BR.UTF-8"
                                          << "Editor de textos";
    // There is no Name[pt_PT], so the country is dropped and Name[pt] is taken; the Brazilian text
    // must not stand in for it.
    QTest::newRow("country falls back to language") << "pt_PT.UTF-8"
                                                    << "Editor de texto";
    // The encoding is ignored but the modifier counts: Name[sr@latin] goes before Name[sr], which
    // would give the Cyrillic text.
    QTest::newRow("modifier") << "sr_RS.UTF-8@latin"
                              << "Uređivač teksta";
    QTest::newRow("unknown language") << "fi_FI.UTF-8"
                                      << "Text Editor";
}

void TestDesktopEntries::localizedNames()
{
    QFETCH(QString, lang);
    QFETCH(QString, name);
    // Set before the DesktopEntries below exists, so its thread can't start reading under the
    // value from init(). cleanup() puts the old value back after each row.
    qputenv("LC_ALL", lang.toUtf8());
    write(systemFolder(), QStringLiteral("org.gnome.TextEditor.desktop"),
        "[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\nName[pt]=Editor de texto\n"
        "Name[pt_BR]=Editor de textos\nName[sr@latin]=Uređivač teksta\nName[sr]=Уређивач текста\n");
    DesktopEntries entries;
    QVERIFY(entries.waitUntilRead(readMs));
    QCOMPARE(entries.entry(QStringLiteral("org.gnome.TextEditor"))->name, name);
}

void TestDesktopEntries::parsingIsStrictAboutShapeAndLenientAboutContent_data()
{
    // Raw bytes and not a QString, because one row holds malformed UTF-8 that has to reach parse()
    // unchanged.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("program");

    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nName=Mail\nExec=mail\n") << true << "Mail"
                           << "mail";
    // Spaces before a key, around = and at the line's end are trimmed, as is the carriage return.
    // From Exec only the program remains, without %u.
    QTest::newRow("comments, blanks, spaces around =")
        << QByteArray("# hello\n\n[Desktop Entry]\n  Type = Application\nName =  Mail  \r\nExec= mail %u\n") << true
        << "Mail"
        << "mail";
    QTest::newRow("not an application") << QByteArray("[Desktop Entry]\nType=Link\nName=Site\nURL=x\n") << false << ""
                                        << "";
    // A missing Type is refused just like a wrong one; it is not taken to be an application.
    QTest::newRow("no type") << QByteArray("[Desktop Entry]\nName=Mail\n") << false << ""
                             << "";
    // Keys ahead of any group header belong to no group, so even a correct Type and Name don't
    // count.
    QTest::newRow("no entry group") << QByteArray("Type=Application\nName=Mail\n") << false << ""
                                    << "";
    // The entry has no Exec of its own, so its program must stay empty: "other" belongs to the
    // action, and its group header ends the entry's keys.
    QTest::newRow("keys of other groups are not the entry's")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Mail\n[Desktop Action new]\nName=New\nExec=other\n")
        << true << "Mail"
        << "";
    QTest::newRow("first value of a key wins")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Mail\nName=Other\n") << true << "Mail"
        << "";
    // In the file, \s stands for a space and \t for a tab, and the tab ends up as a space in the
    // name. The bell character and the right-to-left override behind "News" are removed, so a name
    // can't change the direction of text around it.
    QTest::newRow("escapes and control characters")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Mail\\sand\\tNews\x07\xe2\x80\xae\n") << true
        << "Mail and News"
        << "";
    // A lone \xe9 is é in Latin-1 but incomplete in UTF-8. That one byte turns into U+FFFD and the
    // entry stays usable.
    QTest::newRow("malformed UTF-8 is replaced")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Caf\xe9\n") << true << "Caf\uFFFD"
        << "";
    // The quotes hold the path together across its spaces. Cutting at the first space would leave
    // /opt/My and yield "My" instead of "my app".
    QTest::newRow("quoted program with spaces")
        << QByteArray("[Desktop Entry]\nType=Application\nName=X\nExec=\"/opt/My App/bin/my app\" --new %U\n") << true
        << "X"
        << "my app";
    // The start is a valid entry and the padding is one long comment line, so size alone can be
    // the reason for refusing it: the padding by itself is already maxFileBytes long.
    QTest::newRow("too large") << QByteArray("[Desktop Entry]\nType=Application\nName=Big\n")
            + QByteArray(DesktopEntries::maxFileBytes, '#')
                               << false << ""
                               << "";
}

void TestDesktopEntries::parsingIsStrictAboutShapeAndLenientAboutContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, usable);
    QFETCH(QString, name);
    QFETCH(QString, program);

    const auto entry = DesktopEntries::parse(bytes, QStringLiteral("test"), QString());
    // The optional is turned into a bool because QCOMPARE wants both sides to have the same type.
    QCOMPARE(bool(entry), usable);
    // Rows with usable set to false carry empty name and program only to fill their columns; they
    // are not compared.
    if (entry) {
        QCOMPARE(entry->name, name);
        QCOMPARE(entry->program, program);
    }
}

void TestDesktopEntries::cleanIdFromHints_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("id");
    QTest::newRow("id") << "org.kde.dolphin"
                        << "org.kde.dolphin";
    QTest::newRow("file name") << "org.kde.dolphin.desktop"
                               << "org.kde.dolphin";
    QTest::newRow("path") << "/usr/share/applications/org.kde.konsole.desktop"
                          << "org.kde.konsole";
    // Spaces around a hint are trimmed, whereas one inside it, as in "my app" below, makes the
    // whole hint invalid.
    QTest::newRow("surrounding spaces") << "  firefox  "
                                        << "firefox";
    // A hint with forbidden characters is refused whole, not cut down to its valid start: the
    // result is empty and not "code".
    QTest::newRow("shell characters") << "code;rm -rf ~"
                                      << "";
    QTest::newRow("space inside") << "my app"
                                  << "";
    QTest::newRow("leading dot") << ".hidden"
                                 << "";
    QTest::newRow("leading dash") << "-x"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
    // The letter a is allowed, so only the length of 300 can be the reason for refusal.
    QTest::newRow("too long") << QString(300, QLatin1Char('a')) << "";
}

void TestDesktopEntries::cleanIdFromHints()
{
    QFETCH(QString, hint);
    QFETCH(QString, id);
    QCOMPARE(DesktopEntries::cleanId(hint), id);
}

// The folders are read on a thread of their own, which watches them: an application installed
// while Zy runs is known without a restart or a rescan.
void TestDesktopEntries::newEntriesAreSeenAfterARescan()
{
    DesktopEntries entries;
    QVERIFY(entries.waitUntilRead(readMs));
    // Makes sure nothing matches yet, so the later match can only come from the file written
    // below.
    QCOMPARE(entries.resolve({ {}, {}, QStringLiteral("obsidian"), QStringLiteral("obsidian"), {} }).name,
        QStringLiteral("obsidian"));
    const quint64 before = entries.generation();

    // The id md.obsidian.Obsidian differs from the hints; StartupWMClass=obsidian links the window
    // to it.
    write(userFolder(), QStringLiteral("md.obsidian.Obsidian.desktop"),
        "[Desktop Entry]\nType=Application\nName=Obsidian\nStartupWMClass=obsidian\n");
    // No rescan is asked for here, and the moment the watcher notices the file is unknown, so
    // resolve() is called again and again until it gives the new entry or readMs runs out.
    QTRY_COMPARE_WITH_TIMEOUT(entries.resolve({ {}, {}, QStringLiteral("obsidian"), QStringLiteral("obsidian"), {} }),
        (ResolvedApp { QStringLiteral("md.obsidian.Obsidian"), QStringLiteral("Obsidian") }), readMs);
    QVERIFY(entries.generation() > before);
    // A rescan asked for reads them again.
    const quint64 seen = entries.generation();
    entries.rescan();
    QVERIFY(entries.waitUntilRead(readMs));
    // The number has to grow although the test changed no file in between, so it can't serve as a
    // sign that the entries differ. It also shows that waitUntilRead() waited for the requested
    // reading and did not return on account of an earlier one.
    QVERIFY(entries.generation() > seen);
    QVERIFY(entries.settled());
}

void TestDesktopEntries::onlyRegularFilesAreRead_data()
{
    SpecialFiles::addKindRows();
}

// Installers and sandboxes write these folders; whatever they leave, a rescan finishes, skips
// the thing and still reads the entries beside it.
void TestDesktopEntries::onlyRegularFilesAreRead()
{
    QFETCH(SpecialFiles::Kind, kind);
    const QByteArray app = "[Desktop Entry]\nType=Application\n";
    write(userFolder(), QStringLiteral("beside.desktop"), app + "Name=Beside\n");
    const QString path = userFolder() + QStringLiteral("/x.desktop");
    QString pipe;
    // The content passed along is the start of a valid entry, so an x that is skipped is not
    // skipped for what it says. pipe is filled in here and handed on to finishesHere().
    QVERIFY(SpecialFiles::place(kind, path, DesktopEntries::maxFileBytes, &pipe, app + "Name=Huge\n"));

    // Created outside the guarded call below. That works because the constructor leaves reading to
    // the other thread; if it read the folders itself, the test could hang here on a pipe.
    DesktopEntries entries;
    // The results are kept out here and checked after the lambda, since a QVERIFY inside it would
    // leave only the lambda and not the test.
    std::optional<DesktopEntry> skipped;
    std::optional<DesktopEntry> beside;
    std::optional<QByteArray> bytes;
    bool read = false;
    // Opening a named pipe for reading normally blocks until something opens it for writing, so
    // the work runs under a guard that can report it as stuck.
    QVERIFY2(SpecialFiles::finishesHere(pipe,
                 [&] {
                     entries.rescan();
                     read = entries.waitUntilRead(readMs);
                     skipped = entries.entry(QStringLiteral("x"));
                     beside = entries.entry(QStringLiteral("beside"));
                     // Called directly as well, so that readFile() itself has to turn the thing
                     // down and can't depend on the folder scan having passed over it.
                     bytes = DesktopEntries::readFile(path);
                 }),
        "reading the applications folder waited on the file");
    QVERIFY(read);
    QVERIFY(!skipped);
    QVERIFY(beside);
    QCOMPARE(beside->name, QStringLiteral("Beside"));
    QVERIFY(!bytes);
    // The counterpart to the check above: a regular file in the same folder is read, so readFile()
    // doesn't simply return nothing for everything.
    QVERIFY(DesktopEntries::readFile(userFolder() + QStringLiteral("/beside.desktop")));
}

// Starts a QCoreApplication, so no display is needed, yet there is still an event loop for
// QTRY_COMPARE_WITH_TIMEOUT to run while it waits.
QTEST_GUILESS_MAIN(TestDesktopEntries)
#include "TestDesktopEntries.moc"
