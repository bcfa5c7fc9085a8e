/*
 * Checks how TaskGuesser turns the window in front into a task name. Snapshots are built by hand
 * and passed to guess() together with recent task names and plan items, and describeGuess() folds
 * the result into one line that a table row can state. The tables follow the order of the guess: a
 * matching open plan item comes first, then a matching recent name, and failing both a name made
 * up from the window as "project in place". The last test checks the application tables that
 * choose how a title is read.
 */
#include "sensing/TaskGuesser.h"
#include "MetaTypes.h"

#include <QTest>

class TestTaskGuesser : public QObject
{
    Q_OBJECT

private slots:
    void madeUpFromTheWindow_data();
    void madeUpFromTheWindow();
    void namesAreCleaned_data();
    void namesAreCleaned();
    void knownTasksComeFirst_data();
    void knownTasksComeFirst();
    void repeatedPlanTextNamesTheFirstItem();
    void tablesKeepBothIdsOfAnApplication();
};

namespace {

// A null title or document leaves that field of the snapshot at its default, so a row can stand
// for a window that offers none. Documents appear in the tests both as file URLs and as plain
// paths.
ActivitySnapshot guesserApp(
    const char *bundleID, const char *name, const char *title = nullptr, const char *document = nullptr)
{
    ActivitySnapshot snapshot;
    snapshot.bundleID = QString::fromUtf8(bundleID);
    snapshot.appName = QString::fromUtf8(name);
    snapshot.pid = 4242;
    if (title)
        snapshot.windowTitle = QString::fromUtf8(title);
    if (document)
        snapshot.documentPath = QString::fromUtf8(document);
    return snapshot;
}

// Browsers differ from other applications by the flag and the host. A null domain stands for a
// page whose host is not known, and no document is ever set.
ActivitySnapshot browser(const char *bundleID, const char *name, const char *title, const char *domain)
{
    ActivitySnapshot snapshot = guesserApp(bundleID, name, title);
    snapshot.isBrowser = true;
    if (domain)
        snapshot.domain = QString::fromUtf8(domain);
    return snapshot;
}

// Items with fixed ids, in the given order; a text starting with "x " is a done item.
QList<PlanItem> plan(const QStringList &texts)
{
    QList<PlanItem> items;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        PlanItem item;
        // The position, counted from one, is padded with zeros to twelve digits: the first item's
        // id ends in 000000000001. Fixed ids let a test tell which of two items with the same text
        // was named.
        item.id = QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(i + 1, 12, 10, QLatin1Char('0')));
        item.done = texts[i].startsWith(QLatin1String("x "));
        // "x Ship myapp" becomes a done item with the text "Ship myapp"; the two marker characters
        // are not part of the text.
        item.text = item.done ? texts[i].mid(2) : texts[i];
        item.day = QStringLiteral("2024-06-03");
        items.append(item);
    }
    return items;
}

// The guess as one line, so a table row can say all three fields at once:
// "task" made up, "history: task" from the recent names, "plan 2: task" from the second item.
QString describeGuess(const std::optional<TaskGuess> &guess, const QList<PlanItem> &items)
{
    if (!guess)
        return QStringLiteral("none");
    // A made-up name must not carry a plan item. If one does, the text returned here matches no
    // expected value, so the row fails visibly instead of hiding the id.
    if (!guess->fromHistory)
        return guess->planItemID ? QStringLiteral("made up with an item?") : guess->task;
    if (!guess->planItemID)
        return QStringLiteral("history: ") + guess->task;
    // Looks the id up by position, because two items may share a text. With a match at index 1 the
    // line begins with "plan 2: ".
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == *guess->planItemID)
            return QStringLiteral("plan %1: ").arg(i + 1) + guess->task;
    }
    // Reached when the guess names an id that is not in the list; no row expects it.
    return QStringLiteral("unknown item: ") + guess->task;
}

} // namespace

void TestTaskGuesser::madeUpFromTheWindow_data()
{
    QTest::addColumn<ActivitySnapshot>("snapshot");
    QTest::addColumn<QString>("expected");

    // Editors that name the project second, by their reverse-DNS, package and Flatpak ids.
    QTest::newRow("VS Code") << guesserApp("com.microsoft.VSCode", "Code", "docs.md — myapp — Visual Studio Code")
                             << "myapp in Code";
    // The title splits into docs.md, myapp and the application's name, and the second part is the
    // project. The place comes from the snapshot's name, which is why the same project gives "in
    // Code" in the row above and "in Visual Studio Code" here.
    QTest::newRow("code") << guesserApp("code", "Visual Studio Code", "docs.md - myapp - Visual Studio Code")
                          << "myapp in Visual Studio Code";
    QTest::newRow("codium") << guesserApp("codium", "VSCodium", "main.rs - zyproj - VSCodium") << "zyproj in VSCodium";
    QTest::newRow("VSCodium flatpak") << guesserApp("com.vscodium.codium", "VSCodium", "main.rs - zyproj - VSCodium")
                                      << "zyproj in VSCodium";
    QTest::newRow("cursor") << guesserApp("cursor", "Cursor", "app.ts - webshop - Cursor") << "webshop in Cursor";
    // The title does not end with the application's name, and the second part is still the
    // project.
    QTest::newRow("Cursor, reverse-DNS id")
        << guesserApp("com.todesktop.230313mzl4w4u92", "Cursor", "app.ts — webshop") << "webshop in Cursor";
    QTest::newRow("Zed") << guesserApp("dev.zed.Zed", "Zed", "main.rs — zyproj") << "zyproj in Zed";
    // The unsaved dot belongs to the file part, so it does not shift the project from second
    // place.
    QTest::newRow("sublime_text") << guesserApp("sublime_text", "Sublime Text", "notes.py • - toolbox - Sublime Text")
                                  << "toolbox in Sublime Text";
    QTest::newRow("jetbrains-pycharm") << guesserApp("jetbrains-pycharm", "PyCharm", "train.py – mlkit") << "mlkit in PyCharm";
    QTest::newRow("jetbrains-idea") << guesserApp("jetbrains-idea", "IntelliJ IDEA", "Main.java - backend")
                                    << "backend in IntelliJ IDEA";
    // With the application's name dropped one part is left, and that part is taken as the project
    // although it is not second.
    QTest::newRow("editor with one part")
        << guesserApp("code", "Visual Studio Code", "myapp - Visual Studio Code") << "myapp in Visual Studio Code";
    // Nothing is left once the application's name is dropped, so there is no guess; the name must
    // not become its own project.
    QTest::newRow("editor with no part") << guesserApp("code", "Visual Studio Code", "Visual Studio Code") << "none";
    // Not one of the project editors, so the first title part is used. The extension stays,
    // because it is cut from document names and not from titles.
    QTest::newRow("gnome text editor") << guesserApp("org.gnome.TextEditor", "Text Editor", "budget.txt - Text Editor")
                                       << "budget.txt in Text Editor";

    // The editor that names the project first.
    QTest::newRow("GNOME Builder") << guesserApp("org.gnome.Builder", "Builder", "MyApp — README.md") << "MyApp in Builder";
    // Without a title there is nothing to take a project from, and the application's name alone
    // makes no guess.
    QTest::newRow("GNOME Builder, no title") << guesserApp("org.gnome.Builder", "Builder") << "none";

    // Terminals give no project, whatever their title says.
    for (const char *id : { "net.kovidgoyal.kitty", "kitty", "org.gnome.Terminal",
             "org.gnome.Console", "org.kde.konsole", "xfce4-terminal", "alacritty", "org.wezfurlong.wezterm",
             "com.mitchellh.ghostty", "xterm", "tilix" })
        QTest::newRow(id) << guesserApp(id, "Terminal", "myapp — -zsh — 80×24") << "none";

    // File managers show the folder as the window title, which is the project.
    QTest::newRow("Finder") << guesserApp("com.apple.finder", "Finder", "myapp") << "myapp in Finder";
    QTest::newRow("org.gnome.Nautilus") << guesserApp("org.gnome.Nautilus", "Files", "myapp") << "myapp in Files";
    QTest::newRow("nautilus") << guesserApp("nautilus", "Files", "myapp") << "myapp in Files";
    // This file manager appends its own name, which has to be dropped before the folder is used.
    QTest::newRow("org.kde.dolphin") << guesserApp("org.kde.dolphin", "Dolphin", "myapp — Dolphin") << "myapp in Dolphin";
    QTest::newRow("nemo") << guesserApp("nemo", "Files", "myapp") << "myapp in Files";
    QTest::newRow("caja") << guesserApp("caja", "Caja", "myapp") << "myapp in Caja";
    QTest::newRow("thunar") << guesserApp("thunar", "Thunar", "myapp - Thunar") << "myapp in Thunar";
    QTest::newRow("pcmanfm-qt") << guesserApp("pcmanfm-qt", "PCManFM-Qt", "myapp") << "myapp in PCManFM-Qt";

    // The desktop's own windows are never a project.
    QTest::newRow("gnome-shell") << guesserApp("gnome-shell", "GNOME Shell", "Desktop") << "none";
    // The title does hold a usable first part, so "none" shows that the id decides here and not
    // the text.
    QTest::newRow("plasmashell") << guesserApp("plasmashell", "Plasma", "Desktop — Plasma") << "none";
    QTest::newRow("xfdesktop") << guesserApp("xfdesktop", "Desktop", "Desktop Icons") << "none";

    // Any other application: its document, else the first part of its title.
    QTest::newRow("document without extension") << guesserApp("libreoffice-writer", "LibreOffice Writer",
        "Report Q3.odt - LibreOffice Writer", "file:///home/ada/Report%20Q3.odt")
                                                << "Report Q3 in LibreOffice Writer";
    // The folder and the last extension go, leaving site.tar. The document is used before the
    // title, or this row would be about "x".
    QTest::newRow("only the last extension") << guesserApp("org.gnome.FileRoller", "Archive Manager", "x",
        "file:///tmp/site.tar.gz") << "site.tar in Archive Manager";
    // The only dot stands at the start, so cutting an extension there would leave an empty name.
    QTest::newRow("hidden file keeps its dot")
        << guesserApp("org.example.Viewer", "Viewer", nullptr, "file:///home/ada/.bashrc") << ".bashrc in Viewer";
    QTest::newRow("first part of the title")
        << guesserApp("org.example.Viewer", "Viewer", "Quarterly – draft - Viewer") << "Quarterly in Viewer";
    // The first part equals the application's name apart from case and is dropped, so the next
    // part moves up.
    QTest::newRow("app name dropped in any case")
        << guesserApp("org.example.Viewer", "Viewer", "VIEWER - Thesis") << "Thesis in Viewer";
    // "Notion" is dropped although the application is called Viewer: names of known web
    // applications are removed wherever they show up as a title part.
    QTest::newRow("web app name dropped")
        << guesserApp("org.example.Viewer", "Viewer", "Notion - Team wiki") << "Team wiki in Viewer";
    QTest::newRow("no title, no document") << guesserApp("org.example.Viewer", "Viewer") << "none";

    // Browsers: the site's display name is the place.
    QTest::newRow("code host pair") << browser("firefox", "Firefox", "owner/repo: A tool for things", "github.com")
                                    << "owner/repo in GitHub";
    // The pair is found in the middle of a longer text, not just at the start, and its dots,
    // digits and hyphens are kept.
    QTest::newRow("code host pair kept as found")
        << browser("firefox", "Firefox", "Pull requests · zy-app/zy.core-2 · GitHub — Mozilla Firefox", "github.com")
        << "zy-app/zy.core-2 in GitHub";
    // With no owner/repo pair in the title, the guess falls back to the first title part as on
    // other sites.
    QTest::newRow("code host without a pair")
        << browser("firefox", "Firefox", "Your stars - Firefox", "github.com") << "Your stars in GitHub";
    // The title is the same kind as in the first GitHub row, but here the whole part stays, with
    // the text after the colon.
    QTest::newRow("pair only counts on the code host") << browser("google-chrome", "Google Chrome",
        "owner/repo: A tool", "gitlab.com") << "owner/repo: A tool in GitLab";
    QTest::newRow("document site name dropped")
        << browser("chromium", "Chromium", "Roadmap Q3 - Google Docs - Chromium", "docs.google.com")
        << "Roadmap Q3 in Google Docs";
    // The counter is removed first and "Inbox" is then too general to name a task. The guess ends
    // there and does not move on to "Mail".
    QTest::newRow("inbox counter is not a project")
        << browser("firefox", "Firefox", "(3) Inbox - Mail", "mail.example.com") << "none";
    // The place is the site's name, so without a host no name is made up; the browser's own name
    // is not used instead.
    QTest::newRow("browser without a host") << browser("com.apple.Safari", "Safari", "Something", nullptr) << "none";
    QTest::newRow("Firefox without a host") << browser("firefox", "Firefox", "Something", nullptr) << "none";
}

void TestTaskGuesser::madeUpFromTheWindow()
{
    QFETCH(ActivitySnapshot, snapshot);
    QFETCH(QString, expected);

    // Recent names and plan are empty, which leaves the made-up name as the only possible result.
    QCOMPARE(describeGuess(TaskGuesser::guess(snapshot, {}, {}), {}), expected);
}

void TestTaskGuesser::namesAreCleaned_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("spaces and tabs") << " \tmyapp\t "
                                     << "myapp in Viewer";
    QTest::newRow("unsaved dot") << "● draft plan"
                                 << "draft plan in Viewer";
    // The dot has to be removed before the name is compared with the general ones, otherwise
    // "Untitled ●" would pass as a task.
    QTest::newRow("unsaved dot after a generic name") << "Untitled ●"
                                                      << "none";
    // There is no space before the dash, so the title does not split there; the edited mark has to
    // be recognised by itself.
    QTest::newRow("edited mark without spaces around it") << "Essay— Edited"
                                                          << "Essay in Viewer";
    QTest::newRow("leading counter") << "(12) Launch notes"
                                     << "Launch notes in Viewer";
    QTest::newRow("leading counter on a generic name") << "(3) Inbox"
                                                       << "none";
    // Without a closing bracket the text is no counter, and nothing is cut from it.
    QTest::newRow("open bracket without a close") << "(draft"
                                                  << "(draft in Viewer";
    QTest::newRow("generic in capitals") << "NEW TAB"
                                         << "none";
    QTest::newRow("welcome") << "Welcome"
                             << "none";
    QTest::newRow("start page") << "Start Page"
                                << "none";
    // A name needs at least two characters; the row after this one passes with exactly two.
    QTest::newRow("one character") << "X"
                                   << "none";
    QTest::newRow("two characters") << "Qt"
                                    << "Qt in Viewer";
    QTest::newRow("48 characters") << QString(48, u'a') << QString(48, u'a') + " in Viewer";
    // The longest name allowed is 48 characters. One more gives no guess at all: the name is not
    // shortened.
    QTest::newRow("49 characters") << QString(49, u'a') << "none";
    // Counted as the user sees them: each family emoji is one character.
    QTest::newRow("two emoji of many code points") << "👩‍💻👩‍💻"
                                                   << "👩‍💻👩‍💻 in Viewer";
    // Removing the counter leaves nothing, which must end as no guess and not as an empty task.
    QTest::newRow("only a counter") << "(3)"
                                    << "none";
    // Each of the three dashes separates parts when it has spaces on both sides, so just the first
    // of four parts is kept.
    QTest::newRow("em dash, en dash and hyphen") << "Alpha — Beta – Gamma - Delta"
                                                 << "Alpha in Viewer";
    // A hyphen inside a word does not separate, or the name would end at "semi".
    QTest::newRow("dash without spaces is kept") << "semi-final cut"
                                                 << "semi-final cut in Viewer";
}

void TestTaskGuesser::namesAreCleaned()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);

    ActivitySnapshot snapshot = guesserApp("org.example.Viewer", "Viewer");
    // Set directly because the title is already a QString, while guesserApp() takes UTF-8
    // characters.
    snapshot.windowTitle = title;
    QCOMPARE(describeGuess(TaskGuesser::guess(snapshot, {}, {}), {}), expected);

    // A document name is cleaned the same way.
    ActivitySnapshot withDocument = guesserApp("org.example.Viewer", "Viewer");
    // This snapshot has no window title, so the result can come from the document alone. The title
    // "Qt" becomes /home/ada/Qt.txt and, with the folder and extension cut, must again give "Qt in
    // Viewer".
    withDocument.documentPath = QStringLiteral("/home/ada/") + title + QStringLiteral(".txt");
    // Rows with a spaced dash are left out here: what they expect is the first part of a split
    // title, as with "Alpha" out of four parts.
    if (!title.contains(QStringLiteral(" — ")) && !title.contains(QStringLiteral(" – "))
        && !title.contains(QStringLiteral(" - ")))
        QCOMPARE(describeGuess(TaskGuesser::guess(withDocument, {}, {}), {}), expected);
}

void TestTaskGuesser::knownTasksComeFirst_data()
{
    QTest::addColumn<ActivitySnapshot>("snapshot");
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QStringList>("planTexts");
    QTest::addColumn<QString>("expected");

    // The rows below count words shared with this window. Its title offers docs, myapp, visual,
    // studio and code.
    const ActivitySnapshot vscode = guesserApp("com.microsoft.VSCode", "Code", "docs.md — myapp — Visual Studio Code");

    QTest::newRow("open plan item") << vscode << QStringList() << QStringList { "Write the docs for myapp" }
                                    << "plan 1: Write the docs for myapp";
    // The same text as in the row above, now done, so the guess falls through to the made-up name.
    QTest::newRow("done item is no candidate")
        << vscode << QStringList() << QStringList { "x Write the docs for myapp" } << "myapp in Code";
    // The recent name shares myapp, docs and visual, the plan item just myapp. The plan still
    // wins, because scores are compared within one list and never across the two.
    QTest::newRow("plan with one shared word beats recent with three")
        << vscode << QStringList { "myapp docs visual" } << QStringList { "Ship myapp" } << "plan 1: Ship myapp";
    // "Ship myapp" shares one word and "Review myapp docs" two, so the second item wins in spite
    // of its place.
    QTest::newRow("the better plan item wins")
        << vscode << QStringList() << QStringList { "Ship myapp", "Review myapp docs" } << "plan 2: Review myapp docs";
    QTest::newRow("equal plan items: the earlier wins")
        << vscode << QStringList() << QStringList { "Polish myapp", "Ship myapp" } << "plan 1: Polish myapp";
    QTest::newRow("no plan match falls to recent")
        << vscode << QStringList { "Fix myapp build" } << QStringList { "Call the bank" } << "history: Fix myapp build";
    // Recent names are given newest first. Both share one word, and a later name has to score
    // higher to replace an earlier one.
    QTest::newRow("equal recent names: the newer wins")
        << vscode << QStringList { "Ship myapp", "Polish myapp" } << QStringList() << "history: Ship myapp";
    QTest::newRow("a later recent name needs a higher score")
        << vscode << QStringList { "Ship myapp", "Review myapp docs" } << QStringList() << "history: Review myapp docs";
    // "do" and "it" stand in the title, the recent name and the plan item, yet they count for
    // nothing, so the name is made up from the window.
    QTest::newRow("stopwords and short words never match")
        << guesserApp("org.example.Viewer", "Viewer", "Do it now") << QStringList { "Do it" } << QStringList { "do it" }
        << "Do it now in Viewer";
    // Three letters are enough for "API" to match.
    QTest::newRow("three-letter acronym")
        << guesserApp("org.example.Viewer", "Viewer", "API reference") << QStringList { "Document the API" } << QStringList()
        << "history: Document the API";
    // A terminal never gives a made-up name, but the words of its title are still used to find a
    // known task: myapp comes out of the path.
    QTest::newRow("terminal title feeds the match")
        << guesserApp("org.gnome.Terminal", "Terminal", "ada@host: ~/src/myapp") << QStringList { "Fix myapp build" }
        << QStringList() << "history: Fix myapp build";
    // No known task matches and a terminal's title names no project, so neither way gives a guess.
    QTest::newRow("terminal without a match")
        << guesserApp("kitty", "kitty", "ada@host: ~/src/myapp") << QStringList { "Call the bank" } << QStringList() << "none";
    // There is no title, so the match comes from the host: linear.app supplies the word "linear".
    QTest::newRow("host feeds the match")
        << browser("firefox", "Firefox", nullptr, "linear.app") << QStringList { "Linear triage" } << QStringList()
        << "history: Linear triage";
    // The file name is split at the hyphen, which frees "thesis" for the match.
    QTest::newRow("document feeds the match")
        << guesserApp("org.example.Viewer", "Viewer", nullptr, "file:///home/ada/thesis-draft.odt")
        << QStringList { "Thesis chapter two" } << QStringList() << "history: Thesis chapter two";
    // Case is ignored for the comparison alone; the task keeps the spelling of the recent name.
    QTest::newRow("matching ignores case")
        << guesserApp("org.example.Viewer", "Viewer", "QUARTERLY REPORT") << QStringList { "quarterly numbers" }
        << QStringList() << "history: quarterly numbers";
    // Neither title nor document gives a word to match, so the plan and the recent names are not
    // offered just because they exist.
    QTest::newRow("nothing in front") << guesserApp("org.example.Viewer", "Viewer") << QStringList { "Fix myapp build" }
                                      << QStringList { "Ship myapp" } << "none";
}

void TestTaskGuesser::knownTasksComeFirst()
{
    QFETCH(ActivitySnapshot, snapshot);
    QFETCH(QStringList, recent);
    QFETCH(QStringList, planTexts);
    QFETCH(QString, expected);

    // The same list goes to guess() and to describeGuess(), since the second finds the item's
    // number by its id.
    const QList<PlanItem> items = plan(planTexts);
    QCOMPARE(describeGuess(TaskGuesser::guess(snapshot, recent, items), items), expected);
}

void TestTaskGuesser::repeatedPlanTextNamesTheFirstItem()
{
    // The open item is the candidate, but the first item of that text, done or not, is named.
    const QList<PlanItem> items = plan({ "x Ship myapp", "Ship myapp" });
    const auto guess = TaskGuesser::guess(guesserApp("code", "Code", "a.c - myapp - Code"), {}, items);
    QVERIFY(guess);
    // The item named is the done one, since the text is looked up from the start of the list. Code
    // that acts on planItemID can therefore receive an item that is already done.
    QVERIFY(guess->planItemID == items[0].id);
    QCOMPARE(guess->task, QStringLiteral("Ship myapp"));
    QVERIFY(guess->fromHistory);

    const TaskGuess expected { QStringLiteral("Ship myapp"), true, items[0].id };
    QVERIFY(*guess == expected);
    // The two guesses differ in the item's id alone, so this shows that equality covers the id and
    // not just the text.
    QVERIFY(!(*guess == TaskGuess { QStringLiteral("Ship myapp"), true, items[1].id }));
}

void TestTaskGuesser::tablesKeepBothIdsOfAnApplication()
{
    // A list shared between machines means the same on both.
    const QList<QPair<const char *, const char *>> pairs {
        { "com.microsoft.VSCode", "code" },
        { "dev.zed.Zed", "zed" },
        { "com.sublimetext.4", "sublime_text" },
        { "com.jetbrains.intellij", "jetbrains-idea" },
        { "com.jetbrains.pycharm", "jetbrains-pycharm" },
        { "com.google.android.studio", "jetbrains-studio" },
    };
    // Each pair holds two ids for one editor, a reverse-DNS one and a Linux one. An id added to
    // the table on one side needs its partner too.
    for (const auto &[given, linuxId] : pairs) {
        // The id is passed as the message, so a failure inside the loop says which entry is
        // absent.
        QVERIFY2(TaskGuesser::editorsProjectSecond().contains(QLatin1String(given)), given);
        QVERIFY2(TaskGuesser::editorsProjectSecond().contains(QLatin1String(linuxId)), linuxId);
    }
    QVERIFY(TaskGuesser::terminals().contains(QStringLiteral("net.kovidgoyal.kitty")));
    QVERIFY(TaskGuesser::terminals().contains(QStringLiteral("kitty")));
    QVERIFY(TaskGuesser::editorsProjectFirst().contains(QStringLiteral("org.gnome.Builder")));
    // No table claims an application twice.
    QVERIFY(!TaskGuesser::terminals().intersects(TaskGuesser::editorsProjectSecond()));
    // An id found in two of these tables would be subject to two ways of reading a title, and the
    // result would hang on which table is asked first.
    QVERIFY(!TaskGuesser::terminals().intersects(TaskGuesser::desktopShells()));
    QVERIFY(!TaskGuesser::editorsProjectSecond().intersects(TaskGuesser::editorsProjectFirst()));
}

// The guesses are plain function calls on values, so no window system is needed and no test waits
// for events.
QTEST_GUILESS_MAIN(TestTaskGuesser)
#include "TestTaskGuesser.moc"
