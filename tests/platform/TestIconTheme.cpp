/*
 * Writes each row's files into a temporary folder, asks IconTheme for the candidates and compares
 * the whole list, so an extra path or a wrong order fails the row. The data function holds the
 * cases; the test function is the same for every row and looks only in the theme hicolor. Index
 * texts are built partly from shared pieces, and the limits come from IconTheme's own constants,
 * so the boundary rows move with them.
 */
#include "platform/IconTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The freedesktop icon theme lookup as Zy does it: which files may be an icon, best first. Each
// row is a small tree of files (an index's text, or empty for a picture) under "icons/" (the
// theme root) and "pixmaps/", a name looked for at a size and scale, and the files expected
// first, relative to the tree.
class TestIconTheme : public QObject
{
    Q_OBJECT

private slots:
    void candidates_data();
    void candidates();
};

using Files = QMap<QString, QByteArray>;

namespace {

const QByteArray folders48 = "[48x48/apps]\nSize=48\nType=Fixed\n\n[48x48@2/apps]\nSize=48\nScale=2\nType=Fixed\n\n";

// An index listing `count` folders that are not there, then 48x48/apps.
QByteArray manyFolders(int count)
{
    QByteArray index = "[Icon Theme]\nName=Many\nDirectories=";
    // These folders have neither a section nor a directory; they only take up places, which leaves
    // 48x48/apps at place count + 1.
    for (int n = 0; n < count; ++n)
        index += "empty" + QByteArray::number(n) + ",";
    index += "48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n";
    return index;
}

} // namespace

void TestIconTheme::candidates_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QStringList>("expected");

    // Directories names the scale 2 folder first, so the first row below passes only if the scale
    // asked for outweighs the order in the index.
    const Files scaled { { "icons/hicolor/index.theme",
                             "[Icon Theme]\nName=Hicolor\nDirectories=48x48@2/apps,48x48/apps\n\n" + folders48 },
        { "icons/hicolor/48x48@2/apps/app.png", {} }, { "icons/hicolor/48x48/apps/app.png", {} } };
    QTest::newRow("a folder of another scale comes after one of the scale asked for")
        << scaled << "app" << 48 << 1
        << QStringList { "icons/hicolor/48x48/apps/app.png", "icons/hicolor/48x48@2/apps/app.png" };
    QTest::newRow("at scale 2, the folder of scale 2 first")
        << scaled << "app" << 48 << 2
        << QStringList { "icons/hicolor/48x48@2/apps/app.png", "icons/hicolor/48x48/apps/app.png" };
    // 48 at scale 2 needs 96 pixels: the 96 folder is exact and the 48 folder 48 short, though the
    // index lists it first.
    QTest::newRow("at scale 2, pixels count: 96 at scale 1 before 48 at scale 1")
        << Files { { "icons/hicolor/index.theme",
                       "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,96x96/apps\n\n[48x48/apps]\nSize=48\n"
                       "Type=Fixed\n\n[96x96/apps]\nSize=96\nType=Fixed\n" },
               { "icons/hicolor/48x48/apps/app.png", {} }, { "icons/hicolor/96x96/apps/app.png", {} } }
        << "app" << 48 << 2 << QStringList { "icons/hicolor/96x96/apps/app.png", "icons/hicolor/48x48/apps/app.png" };

    const QByteArray hicolor
        = "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n";
    QTest::newRow("unthemed: directly in the theme root, before pixmaps")
        << Files { { "icons/hicolor/index.theme", hicolor }, { "icons/loose.svg", {} }, { "pixmaps/loose.png", {} } }
        << "loose" << 48 << 1 << QStringList { "icons/loose.svg", "pixmaps/loose.png" };
    QTest::newRow("unthemed only after every theme") << Files {
        { "icons/hicolor/index.theme", hicolor }, { "icons/app.png", {} }, { "icons/hicolor/48x48/apps/app.png", {} }
    } << "app" << 48 << 1 << QStringList { "icons/hicolor/48x48/apps/app.png", "icons/app.png" };
    // With maxFolders empty ones before it, 48x48/apps is one past the limit; the next row has one
    // fewer and puts it on the last place allowed.
    QTest::newRow("a folder past the most an index may list is not looked in") << Files {
        { "icons/hicolor/index.theme", manyFolders(IconTheme::maxFolders) }, { "icons/hicolor/48x48/apps/app.png", {} }
    } << "app" << 48 << 1 << QStringList();
    QTest::newRow("the last folder an index may list")
        << Files { { "icons/hicolor/index.theme", manyFolders(IconTheme::maxFolders - 1) },
               { "icons/hicolor/48x48/apps/app.png", {} } }
        << "app" << 48 << 1 << QStringList { "icons/hicolor/48x48/apps/app.png" };
    // 64 × 67108865 is 2^32 + 64: reckoned in 32 bits, that folder would look made for 64.
    QTest::newRow("sizes and scales past any screen's come last")
        << Files { { "icons/hicolor/index.theme",
                       "[Icon Theme]\nName=Hicolor\nDirectories=huge/apps,48x48/apps\n\n[huge/apps]\nSize=64\n"
                       "Scale=67108865\nType=Fixed\n\n[48x48/apps]\nSize=48\nType=Fixed\n" },
               { "icons/hicolor/huge/apps/app.png", {} }, { "icons/hicolor/48x48/apps/app.png", {} } }
        << "app" << 64 << 1 << QStringList { "icons/hicolor/48x48/apps/app.png", "icons/hicolor/huge/apps/app.png" };
    // Scale equals the scale asked for, and 64 lies between Size - Threshold, 0, and Size +
    // Threshold, 4294967294, so the huge folder is a match and comes first. That sum does not fit
    // in 32 bits; the product of Size and Scale, about 4.6 x 10^18, still fits in a signed 64-bit
    // number.
    QTest::newRow("the largest numbers an index can hold")
        << Files { { "icons/hicolor/index.theme",
                       "[Icon Theme]\nName=Hicolor\nDirectories=huge/apps,48x48/apps\n\n[huge/apps]\n"
                       "Size=2147483647\nScale=2147483647\nMinSize=-2147483648\nMaxSize=2147483647\n"
                       "Threshold=2147483647\nType=Threshold\n\n[48x48/apps]\nSize=48\nType=Fixed\n" },
               { "icons/hicolor/huge/apps/app.png", {} }, { "icons/hicolor/48x48/apps/app.png", {} } }
        << "app" << 64 << 2147483647
        << QStringList { "icons/hicolor/huge/apps/app.png", "icons/hicolor/48x48/apps/app.png" };
    // A valid index made too long by one comment line: without the size limit the picture in
    // 48x48/apps would be found.
    QByteArray padded = hicolor + "# " + QByteArray(IconTheme::maxIndexBytes, 'x') + "\n";
    QTest::newRow("an index larger than any theme's is no index")
        << Files { { "icons/hicolor/index.theme", padded }, { "icons/hicolor/48x48/apps/app.png", {} } } << "app" << 48
        << 1 << QStringList();
}

void TestIconTheme::candidates()
{
    // The alias matters here: the comma between QMap's two types would split the macro's
    // arguments.
    QFETCH(Files, files);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, scale);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The slash at the end counts in root.size(), so cutting that many characters below leaves
    // paths like icons/loose.svg.
    const QString root = dir.path() + QLatin1Char('/');
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QVERIFY(QDir().mkpath(QFileInfo(root + it.key()).absolutePath()));
        // Goes out of scope at the end of each turn, which flushes and closes the file before the
        // lookup reads it.
        QFile file(root + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(it.value()), it.value().size());
    }

    // Rows with no pixmaps file leave that folder missing.
    IconTheme theme(
        { QStringLiteral("hicolor") }, { root + QStringLiteral("icons") }, { root + QStringLiteral("pixmaps") });
    QStringList found = theme.candidates(name, size, scale);
    for (QString &path : found)
        path.remove(0, root.size());
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(TestIconTheme)
#include "TestIconTheme.moc"
