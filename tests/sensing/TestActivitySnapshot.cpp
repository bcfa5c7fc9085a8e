/*
 * Checks the value type that describes what is in front: how a document's name is taken from its
 * path or URL, what makes two snapshots equal, and which key a snapshot gives with and without a
 * host. The tests build plain values and share no state, so they can run in any order.
 */
#include "sensing/ActivitySnapshot.h"

#include <QTest>

class TestActivitySnapshot : public QObject
{
    Q_OBJECT

private slots:
    void documentName_data();
    void documentName();
    void everyFieldTakesPartInEquality();
    void contextKey();
};

namespace {

// Sets all seven fields, each optional one included, so that changing or resetting a single field
// in a copy is a real difference.
ActivitySnapshot browserOnSite()
{
    ActivitySnapshot snapshot;
    snapshot.bundleID = QStringLiteral("firefox");
    snapshot.appName = QStringLiteral("Firefox");
    snapshot.pid = 4242;
    snapshot.windowTitle = QStringLiteral("Inbox");
    snapshot.documentPath = QStringLiteral("file:///home/me/a.txt");
    snapshot.domain = QStringLiteral("mail.example.org");
    snapshot.isBrowser = true;
    return snapshot;
}

} // namespace

void TestActivitySnapshot::documentName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    QTest::newRow("file URL with an escape")
        << QStringLiteral("file:///Users/me/Report%20Q3.pages") << QStringLiteral("Report Q3.pages");
    QTest::newRow("plain path") << QStringLiteral("/tmp/notes.txt") << QStringLiteral("notes.txt");
    // Trailing slashes go before the last part is taken; otherwise the name of "Thesis/" would be
    // empty.
    QTest::newRow("file URL of a folder") << QStringLiteral("file:///home/me/Thesis/") << QStringLiteral("Thesis");
    QTest::newRow("plain path of a folder") << QStringLiteral("/home/me/Thesis//") << QStringLiteral("Thesis");
    QTest::newRow("UTF-8 escapes") << QStringLiteral("file:///home/me/caf%C3%A9.md") << QStringLiteral("café.md");
    // The path is split before its escapes are decoded: decoding %2F first would leave "b.txt".
    QTest::newRow("escaped slash stays in the name")
        << QStringLiteral("file:///tmp/a%2Fb.txt") << QStringLiteral("a/b.txt");
    QTest::newRow("file URL with a raw blank reads as a path")
        << QStringLiteral("file:///tmp/My Report.odt") << QStringLiteral("My Report.odt");
    QTest::newRow("web URL reads as a path")
        << QStringLiteral("https://example.com/docs/page.html") << QStringLiteral("page.html");
    QTest::newRow("bare name") << QStringLiteral("notes.txt") << QStringLiteral("notes.txt");
    // Nothing is left once the slashes are dropped, so the slash itself is the name.
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
}

void TestActivitySnapshot::documentName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);

    ActivitySnapshot snapshot;
    snapshot.documentPath = path;
    QCOMPARE(snapshot.documentName(), std::optional<QString>(name));

    // No document gives no name, rather than an empty one.
    snapshot.documentPath.reset();
    QVERIFY(!snapshot.documentName());
}

void TestActivitySnapshot::everyFieldTakesPartInEquality()
{
    const ActivitySnapshot base = browserOnSite();
    QCOMPARE(base, browserOnSite());

    // One copy per field, each differing from the base in that field alone. The index printed on
    // failure tells which field the comparison missed; a new field needs a copy here and a value
    // in browserOnSite().
    QList<ActivitySnapshot> changed(7, base);
    changed[0].bundleID = QStringLiteral("org.mozilla.firefox");
    changed[1].appName = QStringLiteral("Firefox Nightly");
    changed[2].pid = 4243;
    changed[3].windowTitle.reset();
    changed[4].documentPath = QString();
    changed[5].domain.reset();
    changed[6].isBrowser = false;
    for (qsizetype i = 0; i < changed.size(); ++i)
        QVERIFY2(!(changed[i] == base), qPrintable(QString::number(i)));

    // An empty title is a title; only absent equals absent.
    ActivitySnapshot untitled = base;
    untitled.windowTitle.reset();
    // Both titles were reset, so two absent titles compare equal.
    QCOMPARE(untitled, changed[3]);
}

void TestActivitySnapshot::contextKey()
{
    ActivitySnapshot snapshot = browserOnSite();
    // The host wins although the app id is set too; the app id serves once the host is absent.
    QCOMPARE(snapshot.contextKey(), QStringLiteral("domain:mail.example.org"));
    snapshot.domain.reset();
    QCOMPARE(snapshot.contextKey(), QStringLiteral("app:firefox"));
}

QTEST_GUILESS_MAIN(TestActivitySnapshot)
#include "TestActivitySnapshot.moc"
