/*
 * Checks how a Classifier turns an activity snapshot, the task text and the user's allowed keys
 * into a relevant, neutral or distracting verdict. Most cases are rows: classify_data() builds
 * snapshots with the Snap helpers, and classify() runs each row against either the default lists
 * or the small hand-made ones, then compares kind, label and key as text. Three further tests
 * cover what a row cannot express: the order of the site list, distraction() being asked without a
 * task, and duplicate list entries. No state is shared between tests, because factory() and
 * custom() build a new classifier on each call.
 */
#include "sensing/BrowserTables.h"
#include "sensing/Classifier.h"
#include "storage/Defaults.h"
#include "MetaTypes.h"

#include <QTest>

class TestClassifier : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void firstMatchingSiteWins();
    void distractionIgnoresTheTask();
    void listedTwiceKeepsTheFirstName();
};

namespace {

// Builds snapshots row by row; a browser is whatever the browser tables say.
struct Snap
{
    ActivitySnapshot s;

    // The setters return the same object so that calls can be chained on the temporary that app()
    // returns. That temporary lives until the end of the full expression, so it has to be
    // converted to an ActivitySnapshot within the same statement, as the rows do.
    Snap &title(const char *text)
    {
        s.windowTitle = QString::fromUtf8(text);
        return *this;
    }
    Snap &document(const char *path)
    {
        s.documentPath = QString::fromUtf8(path);
        return *this;
    }
    Snap &domain(const char *host)
    {
        s.domain = QString::fromUtf8(host);
        return *this;
    }
    // Returns a copy, which outlives the builder. The rows still spell out ActivitySnapshot(...),
    // because the streaming operator of QTestData is a template: given a bare Snap it would deduce
    // Snap, and the type would not match the column.
    operator ActivitySnapshot() const { return s; }
};

// The browser flag is looked up from the id and not passed in, so the id chosen for a row also
// decides whether the browser rules apply to it. Title, document and domain stay at their defaults
// until a setter is called.
Snap app(const char *id, const char *name)
{
    Snap snap;
    snap.s.bundleID = QString::fromUtf8(id);
    snap.s.appName = QString::fromUtf8(name);
    snap.s.pid = 100;
    snap.s.isBrowser = BrowserTables::isBrowser(snap.s.bundleID);
    return snap;
}

// Without a host the domain keeps its default, which is the state of a browser whose current site
// is not known. The row "scriptable browser without a host" relies on this.
Snap classifierChrome(const char *host = nullptr)
{
    Snap snap = app("google-chrome", "Google Chrome");
    if (host)
        snap.domain(host);
    return snap;
}

Snap firefox()
{
    return app("org.mozilla.firefox", "Firefox");
}

// Rows using these lists depend on their content: if reddit.com left the default distracting
// sites, the rows expecting the label "Reddit" would fail although the classifier had not changed.
Classifier factory()
{
    return Classifier::fromLists(Defaults::relevantApps(), Defaults::distractingApps(), Defaults::relevantDomains(),
        Defaults::distractingDomains());
}

// Lists built to show the rules the factory lists cannot: an app in both lists, a browser in
// the distracting list, a relevant browser, sites without names of their own.
Classifier custom()
{
    // The ids matter. "firefox" is relevant here, but the firefox() helper uses
    // "org.mozilla.firefox", which is in neither app list, so the two spellings give different
    // verdicts. "both" sits in both app lists on purpose.
    Classifier classifier;
    classifier.relevantApps = { QStringLiteral("firefox"), QStringLiteral("both") };
    classifier.distractingApps = {
        { QStringLiteral("both"), QStringLiteral("Both Ways") },
        { QStringLiteral("chromium"), QStringLiteral("Chromium") },
        { QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord") },
        { QStringLiteral("tv"), QStringLiteral("TV") },
        { QStringLiteral("hbo"), QStringLiteral("HBO") },
        { QStringLiteral("smiles"), QStringLiteral("😀😀") },
    };
    classifier.relevantDomains = { QStringLiteral("example.org") };
    // The order counts: google.com stands before its own sub-host news.google.com, and
    // firstMatchingSiteWins() swaps these first two entries. Keep them at positions 0 and 1.
    classifier.distractingDomains = { QStringLiteral("google.com"), QStringLiteral("news.google.com"),
        QStringLiteral("example.com"), QStringLiteral("localhost") };
    return classifier;
}

} // namespace

void TestClassifier::classify_data()
{
    // Every row must stream its values in exactly this order and with these types, and classify()
    // fetches them by the same names.
    QTest::addColumn<bool>("factoryLists");
    QTest::addColumn<ActivitySnapshot>("snapshot");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<QString>("verdict");
    // Label and key are filled in only for rows that expect a distracting verdict; relevant and
    // neutral results are expected to carry neither.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("key");

    const QString relevant = QStringLiteral("relevant");
    const QString neutral = QStringLiteral("neutral");
    const QString distracting = QStringLiteral("distracting");
    // A null string compares equal to an empty one, so it matches a result whose label or key is
    // empty either way.
    const QString none;
    const QString reddit = QStringLiteral("Reddit");
    const QString redditKey = QStringLiteral("domain:reddit.com");
    const QString writeReport = QStringLiteral("Write the report");

    // Allowed keys.
    QTest::newRow("allowed full host") << true << ActivitySnapshot(classifierChrome("old.reddit.com")) << writeReport
                                       << QStringList { "domain:old.reddit.com" } << relevant << none << none;
    // The host is old.reddit.com, but the list entry that flags it is reddit.com. Allowing the key
    // of the entry therefore frees the sub-host as well, while the row before allows the exact
    // host.
    QTest::newRow("allowed list key covers its sub-hosts")
        << true << ActivitySnapshot(classifierChrome("old.reddit.com")) << writeReport << QStringList { "domain:reddit.com" }
        << relevant << none << none;
    // With a host present the verdict is about the site, so allowing Chrome as an application must
    // not open up every distracting site inside it.
    QTest::newRow("browser's app key does not cover its site")
        << true << ActivitySnapshot(classifierChrome("reddit.com")) << writeReport << QStringList { "app:google-chrome" }
        << distracting << reddit << redditKey;
    QTest::newRow("keys are case-sensitive")
        << true << ActivitySnapshot(classifierChrome("reddit.com")) << writeReport << QStringList { "domain:Reddit.com" }
        << distracting << reddit << redditKey;
    QTest::newRow("allowed app") << true << ActivitySnapshot(app("discord", "Discord")) << writeReport
                                 << QStringList { "app:discord" } << relevant << none << none;

    // Sites.
    QTest::newRow("sub-host flagged under its list entry")
        << true << ActivitySnapshot(classifierChrome("old.reddit.com")) << writeReport << QStringList() << distracting << reddit
        << redditKey;
    // "notreddit.com" ends in "reddit.com", yet there is no dot in front of the match. A plain
    // suffix comparison would wrongly flag it.
    QTest::newRow("mere suffix is no sub-host")
        << true << ActivitySnapshot(classifierChrome("notreddit.com")) << writeReport << QStringList() << neutral << none << none;
    QTest::newRow("relevant site's sub-host") << true << ActivitySnapshot(classifierChrome("gist.github.com")) << writeReport
                                              << QStringList() << relevant << none << none;
    // The same boundary on the relevant side: "notgithub.com" must not profit from github.com and
    // ends up neutral.
    QTest::newRow("relevant site's mere suffix")
        << true << ActivitySnapshot(classifierChrome("notgithub.com")) << writeReport << QStringList() << neutral << none << none;

    // Names in the task.
    QTest::newRow("task names the site by its display name")
        << true << ActivitySnapshot(classifierChrome("bsky.app")) << QStringLiteral("Draft the Bluesky announcement")
        << QStringList() << relevant << none << none;
    // The task holds "YouTube" and the host is m.youtube.com, so the name has to come from the
    // list entry that covers the sub-host.
    QTest::newRow("task names a sub-host's site")
        << true << ActivitySnapshot(classifierChrome("m.youtube.com")) << QStringLiteral("Cut the YouTube intro") << QStringList()
        << relevant << none << none;
    QTest::newRow("task names an unlisted app")
        << true << ActivitySnapshot(app("org.gnome.Calculator", "Calculator")) << QStringLiteral("Calculator checks")
        << QStringList() << relevant << none << none;
    QTest::newRow("task names the app") << true << ActivitySnapshot(app("discord", "Discord"))
                                        << QStringLiteral("Moderate the Discord server") << QStringList() << relevant
                                        << none << none;
    // The display name "X" has one character, too short to be searched for in a task. Even the
    // written-out "x.com" does not rescue the site, since it is known by its display name.
    QTest::newRow("short site name stays distracting")
        << true << ActivitySnapshot(classifierChrome("x.com")) << QStringLiteral("Fix x.com login") << QStringList()
        << distracting << QStringLiteral("X") << QStringLiteral("domain:x.com");
    QTest::newRow("short app label stays distracting")
        << false << ActivitySnapshot(app("tv", "TV")) << QStringLiteral("Watch TV documentary") << QStringList()
        << distracting << QStringLiteral("TV") << QStringLiteral("app:tv");
    // Three characters is the shortest name that counts, and case is ignored: "Vim" is found in
    // "Tweak vim colours". The next row shows that the two characters of "Go" are not enough.
    QTest::newRow("three-character name")
        << true << ActivitySnapshot(app("vim", "Vim")) << QStringLiteral("Tweak vim colours") << QStringList()
        << relevant << none << none;
    QTest::newRow("short app name names nothing")
        << true << ActivitySnapshot(app("go-ide", "Go")) << QStringLiteral("Go refactor") << QStringList() << neutral
        << none << none;
    // Each emoji takes two UTF-16 units, so QString::size() gives 4 for this name although a
    // reader sees 2 characters. Counting units would pass the three-character minimum and make the
    // row relevant.
    QTest::newRow("names count user-perceived characters")
        << true << ActivitySnapshot(app("party", "😀😀")) << QStringLiteral("😀😀 party") << QStringList() << neutral
        << none << none;
    // A host on no list has no display name, so the host itself, "qa.io", is what the task can
    // name.
    QTest::newRow("unlisted host named by itself")
        << true << ActivitySnapshot(classifierChrome("qa.io")) << QStringLiteral("test qa.io flows") << QStringList() << relevant
        << none << none;

    // Keywords.
    QTest::newRow("keyword in the title")
        << true << ActivitySnapshot(app("org.gnome.TextEditor", "Text Editor").title("Budget – notes.txt"))
        << QStringLiteral("Q3 budget numbers") << QStringList() << relevant << none << none;
    // Keywords match anywhere inside a word: "docs" is found in "mydocs". Requiring word
    // boundaries would turn this row neutral.
    QTest::newRow("keyword inside a longer word")
        << true << ActivitySnapshot(app("org.gnome.TextEditor", "Text Editor").title("mydocs"))
        << QStringLiteral("API docs") << QStringList() << relevant << none << none;
    // There is no title here, so "API" can only be found in the host, again without regard to
    // case. It also shows that three letters are enough for a keyword.
    QTest::newRow("keyword in the host") << true << ActivitySnapshot(classifierChrome("api.internal.dev"))
                                         << QStringLiteral("API migration") << QStringList() << relevant << none
                                         << none;
    // Title and host are unset, which leaves the file name at the end of the URL as the place
    // where "launch" can be found.
    QTest::newRow("keyword in the document name")
        << true
        << ActivitySnapshot(app("org.gnome.TextEditor", "Text Editor").document("file:///home/me/Launch%20plan.txt"))
        << QStringLiteral("launch") << QStringList() << relevant << none << none;
    // youtube.com is a distracting site, but "kubernetes" occurs in the title and the task wins.
    // distractionIgnoresTheTask() uses the same page to show the other side.
    QTest::newRow("keywords beat a distracting site")
        << true << ActivitySnapshot(classifierChrome("youtube.com").title("Kubernetes tutorial - YouTube"))
        << QStringLiteral("kubernetes setup") << QStringList() << relevant << none << none;
    // The task has usable keywords, but the snapshot has neither title, document nor host to
    // search, so the app list decides.
    QTest::newRow("nothing to find keywords in")
        << true << ActivitySnapshot(app("discord", "Discord")) << QStringLiteral("kubernetes setup") << QStringList()
        << distracting << QStringLiteral("Discord") << QStringLiteral("app:discord");
    // Title and task are identical, yet the words are too common to count as keywords. If they did
    // count, nearly any page could pass as relevant.
    QTest::newRow("stopwords only") << true << ActivitySnapshot(classifierChrome("youtube.com").title("just do it"))
                                    << QStringLiteral("just do it") << QStringList() << distracting
                                    << QStringLiteral("YouTube") << QStringLiteral("domain:youtube.com");

    // An empty task leaves the lists.
    QTest::newRow("empty task, distracting app")
        << true << ActivitySnapshot(app("slack", "Slack")) << QString() << QStringList() << distracting
        << QStringLiteral("Slack") << QStringLiteral("app:slack");
    QTest::newRow("empty task, relevant app") << true << ActivitySnapshot(app("code", "Visual Studio Code"))
                                              << QString() << QStringList() << relevant << none << none;
    QTest::newRow("empty task, unlisted app") << true << ActivitySnapshot(app("org.gnome.Calculator", "Calculator"))
                                              << QString() << QStringList() << neutral << none << none;

    // Sites guessed from browser titles.
    QTest::newRow("title-only browser shows a site's name")
        << true << ActivitySnapshot(firefox().title("(3) Reddit - Dive into anything")) << writeReport << QStringList()
        << distracting << reddit << redditKey;
    // The label has a space and the key is a host that cannot be derived from it, so the guess has
    // to go through the site list and not through the words of the title.
    QTest::newRow("name of several words in a title")
        << true << ActivitySnapshot(firefox().title("Hacker News")) << writeReport << QStringList() << distracting
        << QStringLiteral("Hacker News") << QStringLiteral("domain:news.ycombinator.com");
    // Chrome normally supplies a host; when it is missing, the title is used just as it is for
    // Firefox.
    QTest::newRow("scriptable browser without a host")
        << true << ActivitySnapshot(classifierChrome().title("Cats - YouTube")) << writeReport << QStringList() << distracting
        << QStringLiteral("YouTube") << QStringLiteral("domain:youtube.com");
    // Four characters are enough for a name to be looked for in a title. The next row shows that
    // the single letter of "X" is not, since it would turn up in unrelated titles.
    QTest::newRow("four-character site name in a title")
        << true << ActivitySnapshot(firefox().title("Shoes | eBay")) << writeReport << QStringList() << distracting
        << QStringLiteral("eBay") << QStringLiteral("domain:ebay.com");
    QTest::newRow("short site names are not looked for") << true << ActivitySnapshot(firefox().title("Home / X"))
                                                         << writeReport << QStringList() << neutral << none << none;
    // The title names Reddit, but gedit is no browser, so the word says nothing about a visited
    // site.
    QTest::newRow("only browsers are guessed")
        << true << ActivitySnapshot(app("org.gnome.gedit", "gedit").title("Reddit notes")) << writeReport
        << QStringList() << neutral << none << none;
    // The host example.org is known and unlisted, so the title is not consulted and the verdict
    // stays neutral. Otherwise a page merely titled "Reddit" would be flagged.
    QTest::newRow("a known host is not second-guessed")
        << true << ActivitySnapshot(classifierChrome("example.org").title("Reddit")) << writeReport << QStringList() << neutral
        << none << none;
    // A guessed site passes through the same allowed keys as a site known by its host.
    QTest::newRow("guessed site allowed by its list key")
        << true << ActivitySnapshot(firefox().title("Reddit")) << writeReport << QStringList { "domain:reddit.com" }
        << relevant << none << none;
    // "Reddit" is found inside "redditors", so names match within longer words too. The keyword
    // "redditors" itself does not occur in the title and cannot explain the verdict.
    QTest::newRow("task names the guessed site")
        << true << ActivitySnapshot(firefox().title("Reddit - Dive into anything"))
        << QStringLiteral("redditors survey") << QStringList() << relevant << none << none;

    // Custom lists.
    QTest::newRow("app in both lists") << false << ActivitySnapshot(app("both", "Dual")) << writeReport << QStringList()
                                       << distracting << QStringLiteral("Both Ways") << QStringLiteral("app:both");
    // The app calls itself "Dual", so only the list label "Both Ways" can match the task.
    QTest::newRow("app in both lists, named by the task")
        << false << ActivitySnapshot(app("both", "Dual")) << QStringLiteral("both ways test") << QStringList()
        << relevant << none << none;
    QTest::newRow("app in both lists, allowed") << false << ActivitySnapshot(app("both", "Dual")) << writeReport
                                                << QStringList { "app:both" } << relevant << none << none;
    // "Discord Canary" does not occur in the task but the list label "Discord" does. Either name
    // is enough.
    QTest::newRow("list label named though the app's name is not")
        << false << ActivitySnapshot(app("com.hnc.Discord", "Discord Canary")) << QStringLiteral("reply on discord")
        << QStringList() << relevant << none << none;
    // The app's own name "Max" is absent from the task, so the match rests on the label "HBO",
    // which just reaches three characters.
    QTest::newRow("three-character list label named")
        << false << ActivitySnapshot(app("hbo", "Max")) << QStringLiteral("hbo research") << QStringList() << relevant
        << none << none;
    // "Television" is not in the task and the label "TV" is too short, so repeating it does not
    // help.
    QTest::newRow("short list label stays distracting")
        << false << ActivitySnapshot(app("tv", "Television")) << QStringLiteral("tv tv") << QStringList() << distracting
        << QStringLiteral("TV") << QStringLiteral("app:tv");
    // The label shows 2 characters in 4 UTF-16 units and must be measured by the former, as app
    // names are.
    QTest::newRow("label of two emoji is short")
        << false << ActivitySnapshot(app("smiles", "Smiles")) << QStringLiteral("😀😀") << QStringList() << distracting
        << QStringLiteral("😀😀") << QStringLiteral("app:smiles");
    // Chromium is on the distracting app list, but once a host is known the site is judged in its
    // place. foo.test is unlisted, hence neutral; the next row drops the host and the app list
    // applies again.
    QTest::newRow("a host keeps the app list out")
        << false << ActivitySnapshot(app("chromium", "Chromium").domain("foo.test")) << writeReport << QStringList()
        << neutral << none << none;
    QTest::newRow("without a host the app list decides")
        << false << ActivitySnapshot(app("chromium", "Chromium")) << writeReport << QStringList() << distracting
        << QStringLiteral("Chromium") << QStringLiteral("app:chromium");
    // Unlike the distracting app list, the relevant one still counts when a host is known: the
    // site has no entry of its own, so the browser's standing is used.
    QTest::newRow("relevant browser on an unlisted host")
        << false << ActivitySnapshot(app("firefox", "Firefox").domain("foo.test")) << writeReport << QStringList()
        << relevant << none << none;
    // A distracting site outweighs a relevant browser. The site has no display name, so its host
    // serves as the label.
    QTest::newRow("relevant browser on a distracting site")
        << false << ActivitySnapshot(app("firefox", "Firefox").domain("example.com")) << writeReport << QStringList()
        << distracting << QStringLiteral("example.com") << QStringLiteral("domain:example.com");
    // Both example.com and localhost are distracting entries, but without display names they are
    // not searched for in titles. The browser id is "org.mozilla.firefox" and not the relevant
    // "firefox", so neutral is what remains.
    QTest::newRow("sites named by their host are not looked for")
        << false << ActivitySnapshot(firefox().title("example.com - localhost")) << writeReport << QStringList()
        << neutral << none << none;
}

void TestClassifier::classify()
{
    QFETCH(bool, factoryLists);
    QFETCH(ActivitySnapshot, snapshot);
    QFETCH(QString, task);
    QFETCH(QStringList, allowed);
    QFETCH(QString, verdict);
    QFETCH(QString, label);
    QFETCH(QString, key);

    const Classifier classifier = factoryLists ? factory() : custom();
    // The allowed keys travel as a list because that is easy to write in a row; the classifier
    // takes a set, so their order has no influence.
    const Relevance result = classifier.classify(snapshot, task, QSet<QString>(allowed.cbegin(), allowed.cend()));
    // Comparing the kind as text lets a failing row print the verdict by name.
    QCOMPARE(toString(result.kind()), verdict);
    QCOMPARE(result.label(), label);
    QCOMPARE(result.key(), key);
}

void TestClassifier::firstMatchingSiteWins()
{
    Classifier classifier = custom();
    // eu.news.google.com lies below both google.com and news.google.com, so two entries match and
    // only their order can decide.
    const ActivitySnapshot snapshot = app("chromium", "Chromium").domain("eu.news.google.com");
    QCOMPARE(classifier.classify(snapshot, QString(), {}),
        Relevance::distracting(QStringLiteral("google.com"), QStringLiteral("domain:google.com")));

    // With the narrower entry first, the label changes from "google.com" to "Google News". The
    // more specific entry does not win by itself, so a list has to place sub-hosts ahead of their
    // parent.
    std::swap(classifier.distractingDomains[0], classifier.distractingDomains[1]);
    QCOMPARE(classifier.classify(snapshot, QString(), {}),
        Relevance::distracting(QStringLiteral("Google News"), QStringLiteral("domain:news.google.com")));
}

void TestClassifier::distractionIgnoresTheTask()
{
    // The research tracking asks for the distraction of a context the task made relevant.
    const ActivitySnapshot snapshot = classifierChrome("youtube.com").title("Kubernetes tutorial - YouTube");
    // First establishes that the task makes this page relevant; without that, the distraction
    // found below would prove nothing about ignoring the task.
    QVERIFY(factory().classify(snapshot, QStringLiteral("kubernetes"), {}) == Relevance::relevant());
    const auto found = factory().distraction(snapshot);
    // QVERIFY leaves the test function on failure, so the dereferences below are not reached with
    // an empty result.
    QVERIFY(found);
    QCOMPARE(found->label, QStringLiteral("YouTube"));
    QCOMPARE(found->key, QStringLiteral("domain:youtube.com"));
    QVERIFY(!factory().distraction(classifierChrome("github.com")));
}

void TestClassifier::listedTwiceKeepsTheFirstName()
{
    const Classifier classifier = Classifier::fromLists({},
        { AppRule { QStringLiteral("slack"), QStringLiteral("Slack") },
            AppRule { QStringLiteral("slack"), QStringLiteral("Other") } },
        {}, {});
    // Plain insertion into a Qt map would replace "Slack" with "Other". A missing entry would give
    // an empty string here and fail as well.
    QCOMPARE(classifier.distractingApps.value(QStringLiteral("slack")), QStringLiteral("Slack"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestClassifier)
#include "TestClassifier.moc"
