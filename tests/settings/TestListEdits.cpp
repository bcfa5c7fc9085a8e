/*
 * Drives the ListEdits functions with tables of input and expected output: adding domains and
 * keywords, offering and removing applications, turning a desktop file's path into an id, and
 * sorting durations into fixed choices and custom ones. Qt Test calls a function ending in _data
 * first, then the function of the same name once per row, which fetches the columns by name. No
 * state is shared between rows, so they can be reordered or extended freely. An add that changes
 * nothing is expected to give an empty optional rather than the old list.
 */
#include "settings/ListEdits.h"

#include <QTest>

// QTest stores table cells through Qt's meta-type system, so the optional list has to be known
// there before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestListEdits : public QObject
{
    Q_OBJECT

private slots:
    void domains_data();
    void domains();
    void keywords_data();
    void keywords();
    void candidates_data();
    void candidates();
    void removingTakesEveryCopy();
    void desktopIds_data();
    void desktopIds();
    void durations_data();
    void durations();
};

void TestListEdits::domains_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QStringList>>("after");

    const QStringList two { "github.com", "docs.rs" };
    using Result = std::optional<QStringList>;
    QTest::newRow("full address") << two << "  HTTPS://www.YouTube.com/watch?v=1  "
                                  << Result(two + QStringList { "youtube.com" });
    QTest::newRow("www only at the start, once") << QStringList() << "www.www.example.org"
                                                 << Result(QStringList { "www.example.org" });
    QTest::newRow("www after the scheme only") << QStringList() << "http://news.www.example.org/x"
                                               << Result(QStringList { "news.www.example.org" });
    QTest::newRow("first scheme mark cuts") << QStringList() << "a://b://c" << Result(QStringList { "b:" });
    QTest::newRow("port stays") << QStringList() << "localhost:8080/admin" << Result(QStringList { "localhost:8080" });
    QTest::newRow("user and query without slash stay") << QStringList() << "me@example.com?q=1"
                                                       << Result(QStringList { "me@example.com?q=1" });
    QTest::newRow("inner spaces stay") << QStringList() << "my site.com" << Result(QStringList { "my site.com" });
    // The typed text is lower-cased to github.com before it is looked up, so it counts as a
    // duplicate and the result is empty.
    QTest::newRow("already listed in another case") << two << "GitHub.com" << Result();
    QTest::newRow("empty") << two << "   " << Result();
    // Without its scheme the text is /path, and nothing stands before the slash, so there is no
    // host to add.
    QTest::newRow("nothing but a scheme") << two << "https:///path" << Result();
    QTest::newRow("line breaks only") << two << "\n\n" << Result();
}

void TestListEdits::domains()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, typed);
    QFETCH(std::optional<QStringList>, after);
    // An empty optional and an optional holding the unchanged list are not equal, so returning the
    // old list for a refused entry fails here.
    QCOMPARE(ListEdits::addDomain(listed, typed), after);
}

void TestListEdits::keywords_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QStringList>>("after");
    using Result = std::optional<QStringList>;
    const QStringList factory { "Focus", "Deep work" };
    // The lookup ignores case, although a keyword that is added keeps the case it was typed in.
    QTest::newRow("other case of a listed word") << factory << "deep WORK" << Result();
    QTest::newRow("trimmed, case and inner spaces kept") << factory << " \tHeads  Down \t"
                                                         << Result(factory + QStringList { "Heads  Down" });
    QTest::newRow("empty") << factory << " \t " << Result();
    QTest::newRow("to an empty list") << QStringList() << "Focus" << Result(QStringList { "Focus" });
    // Unlike a domain, a keyword loses only spaces and tabs at its ends; the line break stays part
    // of the word.
    QTest::newRow("line breaks are not trimmed") << QStringList() << "\nx" << Result(QStringList { "\nx" });
}

void TestListEdits::keywords()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, typed);
    QFETCH(std::optional<QStringList>, after);
    QCOMPARE(ListEdits::addKeyword(listed, typed), after);
}

void TestListEdits::candidates_data()
{
    QTest::addColumn<QList<OpenApplication>>("open");
    QTest::addColumn<AppRuleList>("listed");
    QTest::addColumn<AppRuleList>("offered");

    // Names sort by character code, so X and Z come before a. The last entry has no name and is
    // both shown and sorted by its id.
    const QList<OpenApplication> some { { "zeta", "Zeta" }, { "alpha", "alpha" }, { "xterm", "XTerm" },
        { "zy", "ZU!" }, { "org.gnome.Terminal", "" } };
    QTest::newRow("capitals first, Zy never, unnamed by id")
        << some << AppRuleList()
        << AppRuleList { { "xterm", "XTerm" }, { "zeta", "Zeta" }, { "alpha", "alpha" },
               { "org.gnome.Terminal", "org.gnome.Terminal" } };
    // The listed XTERM does not hide xterm because ids are compared exactly, while zeta matches
    // and drops out.
    QTest::newRow("listed ones left out, case-sensitive ids")
        << some << AppRuleList { { "zeta", "Zeta" }, { "XTERM", "X" } }
        << AppRuleList { { "xterm", "XTerm" }, { "alpha", "alpha" }, { "org.gnome.Terminal", "org.gnome.Terminal" } };
    // The second b is dropped along with its name Other. Equal names keep the order in which they
    // were open, so b stays ahead of a.
    QTest::newRow("one entry per application, first window's name")
        << QList<OpenApplication> { { "b", "Same" }, { "a", "Same" }, { "b", "Other" } } << AppRuleList()
        << AppRuleList { { "b", "Same" }, { "a", "Same" } };
    QTest::newRow("everything listed") << QList<OpenApplication> { { "a", "A" } } << AppRuleList { { "a", "A" } }
                                       << AppRuleList();
}

void TestListEdits::candidates()
{
    QFETCH(QList<OpenApplication>, open);
    QFETCH(AppRuleList, listed);
    QFETCH(AppRuleList, offered);
    // The third argument is an id that must not be offered even when it is open and not listed.
    QCOMPARE(ListEdits::candidates(open, listed, QStringLiteral("zy")), offered);
}

void TestListEdits::removingTakesEveryCopy()
{
    const AppRuleList rules { { "a", "A" }, { "b", "B" }, { "a", "A again" }, { "c", "C" } };
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    QCOMPARE(ListEdits::removeApp(rules, "a"), (AppRuleList { { "b", "B" }, { "c", "C" } }));
    QCOMPARE(ListEdits::removeApp(rules, "A"), rules);
}

void TestListEdits::desktopIds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("id");
    QTest::newRow("top level") << "/usr/share/applications/org.gnome.Terminal.desktop" << "org.gnome.Terminal";
    QTest::newRow("sub-folder joins with a dash") << "/usr/share/applications/kde/konsole.desktop" << "kde-konsole";
    QTest::newRow("the earlier folder") << "/home/u/.local/share/applications/x.desktop" << "x";
    QTest::newRow("outside every folder") << "/tmp/x.desktop" << "";
    QTest::newRow("not a desktop file") << "/usr/share/applications/readme.txt" << "";
    // The path begins with the same characters as a listed folder, so a match has to end at a
    // folder boundary.
    QTest::newRow("a look-alike folder") << "/usr/share/applications2/x.desktop" << "";
}

void TestListEdits::desktopIds()
{
    QFETCH(QString, path);
    QFETCH(QString, id);
    // One folder ends in a slash and the other does not; the rows need both spellings to give the
    // same ids.
    const QStringList folders { "/home/u/.local/share/applications", "/usr/share/applications/" };
    QCOMPARE(ListEdits::desktopIdFor(path, folders), id);
}

void TestListEdits::durations_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("customMinutes");
    QTest::addColumn<int>("custom");
    // The first two columns test durationChoice and the last two test customPick; the pairs are
    // independent and only share a row.
    QTest::newRow("25") << 25 << 25 << 90 << 90;
    QTest::newRow("no timer") << 0 << 0 << 45 << 90;
    QTest::newRow("60") << 60 << 60 << 0 << 1;
    QTest::newRow("90 is custom") << 90 << -1 << -5 << 1;
    // A stored length that is not a fixed choice gives -1. Custom minutes are held between 1 and
    // 600, so 900 becomes 600, and 0 or -5 becomes 1.
    QTest::newRow("1 is custom") << 1 << -1 << 900 << 600;
    QTest::newRow("20") << 20 << -1 << 20 << 20;
}

void TestListEdits::durations()
{
    QFETCH(int, stored);
    QFETCH(int, choice);
    QFETCH(int, customMinutes);
    QFETCH(int, custom);
    QCOMPARE(ListEdits::durationChoice(stored), choice);
    QCOMPARE(ListEdits::customPick(customMinutes), custom);
}

// Runs without a GUI application object, so a test that creates a widget does not belong in this
// program.
QTEST_GUILESS_MAIN(TestListEdits)
#include "TestListEdits.moc"
