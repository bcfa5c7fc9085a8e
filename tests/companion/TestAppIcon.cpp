#include "SpecialFiles.h"
#include "TestSupport.h"
#include "companion/HazardIcons.h"

#include "companion/views/AppIcon.h"
#include "dayviews/AppIcons.h"
#include "panels/RestoreCard.h"
#include "platform/DesktopEntries.h"

#include <QBuffer>
#include <QDir>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

// Application icons come from files other programs write: desktop entries and the pictures
// their Icon= names. Whatever stands there, looking an icon up finishes.
class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void iconFilesThatAreNoPictures_data();
    void iconFilesThatAreNoPictures();
    void desktopFilesThatAreNoEntries_data();
    void desktopFilesThatAreNoEntries();
    void drawingsThatReferToOtherFiles_data();
    void drawingsThatReferToOtherFiles();
    void picturesAreShown_data();
    void picturesAreShown();
    void themeFilesThatAreNoPictures_data();
    void themeFilesThatAreNoPictures();
    void themedPicturesAreShown();
    void themeLookupHazards_data();
    void themeLookupHazards();
    void keysThatAreNeitherPathNorName_data();
    void keysThatAreNeitherPathNorName();
    void decodingHazards_data();
    void decodingHazards();
    void aSlowFileIsPutOffWhileTheHelperGoesOn();
    void anAnswerDueBeforeAForgetIsNotKept();

private:
    QString applications() const { return m_storage->root() + QStringLiteral("/data/applications"); }
    QString writeEntry(const QString &id, const QByteArray &iconLine);
    QString useTheme();
    static QByteArray redPng(int side);
    QString writeFile(const QString &name, const QByteArray &bytes);
    QString writeHelper(const QString &name, const QByteArray &script);

    std::unique_ptr<ScopedStorage> m_storage;
    QByteArray m_savedDirs;
};

namespace {

constexpr int patientTurnMs = 10000;
// How long the waits of one case of the helper's hazards may take together.
constexpr int caseMs = 60000;
// A budget for a file that must come out: a helper started on a loaded machine (a sanitized
// build, every core busy) is still well within it.
constexpr int patientBudgetMs = 30000;

const QByteArray redDrawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                              "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>\n";

bool isRed(const QIcon &icon)
{
    const QImage image = icon.pixmap(32, 32).toImage();
    return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == QColor(Qt::red);
}

// How long a case waits for the answers a list would get by asking again: the installed entries
// read and the helper's pictures made, on a loaded machine with a sanitized helper.
constexpr int settleMs = 60000;

// The icon a list shows in the end: a lookup put off (the entries still being read, the helper
// still at the file) is asked again a moment later, as a list does, until it answers.
QIcon settled(const std::function<QIcon(bool *)> &lookUp)
{
    QIcon icon;
    // Still put off at the end: the null icon it gave, which the case then finds wrong.
    (void)QTest::qWaitFor(
        [&] {
            bool putOff = false;
            icon = lookUp(&putOff);
            return !putOff;
        },
        settleMs);
    return icon;
}

QIcon settledKey(const QString &key)
{
    return settled([&key](bool *putOff) { return AppIcon::fromIconKey(key, putOff); });
}

QIcon settledApp(const QString &id)
{
    return settled([&id](bool *putOff) { return AppIcon::forApp(id, putOff); });
}

} // namespace

void TestAppIcon::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    m_savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", (m_storage->root() + QStringLiteral("/system")).toUtf8());
    QVERIFY(QDir().mkpath(applications()));
    // The tests that are not about waiting let a turn wait, and the helper work, as long as a file
    // may take: a loaded machine starts the helper slowly, and these check which picture comes,
    // not when.
    AppIcon::setDecoding(QString(), patientBudgetMs, patientTurnMs);
    AppIcon::forget();
    AppIcons::reset();
}

void TestAppIcon::cleanup()
{
    AppIcon::forget();
    AppIcons::reset();
    AppIcon::setDecoding(QString(), 0);
    AppIcon::setThemeFolders(QString(), {}, {});
    qputenv("XDG_DATA_DIRS", m_savedDirs);
    m_storage.reset();
}

QString TestAppIcon::writeEntry(const QString &id, const QByteArray &iconLine)
{
    const QString path = applications() + QLatin1Char('/') + id + QStringLiteral(".desktop");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=app\n" + iconLine);
    file.close();
    readEntriesAgain();
    return path;
}

// A theme of its own, "zytest", with one folder of application icons; answers that folder.
QString TestAppIcon::useTheme()
{
    const QString icons = m_storage->root() + QStringLiteral("/icons");
    const QString folder = icons + QStringLiteral("/zytest/48x48/apps");
    QDir().mkpath(folder);
    QFile index(icons + QStringLiteral("/zytest/index.theme"));
    if (index.open(QIODevice::WriteOnly))
        index.write("[Icon Theme]\nName=Test\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    AppIcon::setThemeFolders(QStringLiteral("zytest"), { icons }, {});
    return folder;
}

QByteArray TestAppIcon::redPng(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString TestAppIcon::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_storage->root() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// A stand-in for the helper program, as a shell script. It says it is ready (an empty frame on
// its standard input, the socket) before it does what the script says.
QString TestAppIcon::writeHelper(const QString &name, const QByteArray &script)
{
    const QString path = writeFile(name, "#!/bin/sh\nprintf '\\000\\000\\000\\000' >&0\n" + script);
    if (!path.isEmpty())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestAppIcon::iconFilesThatAreNoPictures_data()
{
    SpecialFiles::addKindRows();
}

// Every reader of Icon= paths: the settings lists, the day views and the restore card.
void TestAppIcon::iconFilesThatAreNoPictures()
{
    QFETCH(SpecialFiles::Kind, kind);
    const QString picture = m_storage->root() + QStringLiteral("/odd.png");
    QString pipe;
    QVERIFY(SpecialFiles::place(kind, picture, AppIcon::maxFileBytes, &pipe, redPng(16)));
    const QString entry = writeEntry(QStringLiteral("org.example.Odd"), "Icon=" + picture.toUtf8() + "\n");
    QVERIFY(!entry.isEmpty());

    QIcon byKey;
    QIcon byApp;
    QIcon byId;
    QIcon onCard;
    QVERIFY2(SpecialFiles::finishesHere(pipe,
                 [&] {
                     byKey = AppIcon::fromIconKey(picture);
                     byApp = AppIcon::forApp(QStringLiteral("org.example.Odd"));
                     byId = AppIcons::forId(QStringLiteral("org.example.Odd"));
                     onCard = RestoreCard::appIcon(entry);
                     // An icon that reads its file only when drawn would wait here.
                     for (const QIcon &icon : { byKey, byApp, byId, onCard })
                         icon.pixmap(32, 32);
                 }),
        "looking up the icon waited on the file");
    QVERIFY(byKey.isNull());
    QVERIFY(byApp.isNull());
    QVERIFY(byId.isNull());
    // The card always shows something: the placeholder, not the file.
    QVERIFY(!onCard.isNull());
    QVERIFY(!isRed(onCard));
}

void TestAppIcon::desktopFilesThatAreNoEntries_data()
{
    SpecialFiles::addKindRows();
}

// The restore card is handed a desktop file's path, not an id.
void TestAppIcon::desktopFilesThatAreNoEntries()
{
    QFETCH(SpecialFiles::Kind, kind);
    const QString picture = m_storage->root() + QStringLiteral("/red.png");
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(redPng(16));
    file.close();
    const QString entry = applications() + QStringLiteral("/odd.desktop");
    QString pipe;
    QVERIFY(SpecialFiles::place(kind, entry, DesktopEntries::maxFileBytes, &pipe,
        "[Desktop Entry]\nType=Application\nName=Odd\nIcon=" + picture.toUtf8() + "\n"));

    QIcon onCard;
    QVERIFY2(SpecialFiles::finishesHere(pipe, [&] { onCard = RestoreCard::appIcon(entry); }),
        "reading the desktop file waited on it");
    QVERIFY(!onCard.isNull());
    QVERIFY(!isRed(onCard));
}

void TestAppIcon::drawingsThatReferToOtherFiles_data()
{
    QTest::addColumn<QByteArray>("drawing");
    const QByteArray head = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "viewBox=\"0 0 10 10\">";
    QTest::newRow("xlink:href") << head + "<image xlink:href=\"PIPE\" width=\"10\" height=\"10\"/></svg>";
    QTest::newRow("href in single quotes") << head + "<image href='PIPE' width='10' height='10'/></svg>";
    QTest::newRow("spread over lines") << head + "<image\n  width=\"10\"\n  xlink:href = \"PIPE\"\n/></svg>";
    QTest::newRow("relative to the drawing") << head + "<image xlink:href=\"pipe\" width=\"10\" height=\"10\"/></svg>";
    QTest::newRow("prefixed element") << QByteArray(
        "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "viewBox=\"0 0 10 10\"><s:image xlink:href=\"PIPE\" width=\"10\" height=\"10\"/></s:svg>");
    QTest::newRow("through an entity") << "<!DOCTYPE svg [<!ENTITY picture \"<image xlink:href='PIPE' width='10' "
                                          "height='10'/>\">]>\n"
            + head + "&picture;</svg>";
    QTest::newRow("compressed") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) + head;
    QTest::newRow("'>' inside quotes before the link")
        << head + "<image id=\"a>b\" xlink:href=\"PIPE\" width=\"10\" height=\"10\"/></svg>";
    QTest::newRow("<use> of another file") << head + "<use xlink:href=\"PIPE#shape\"/></svg>";
    QTest::newRow("CSS url()") << head + "<rect width=\"10\" height=\"10\" style=\"fill: url('PIPE')\"/></svg>";
    QTest::newRow("style sheet") << head + "<style>@import \"PIPE\";</style></svg>";
    QTest::newRow("external entity") << "<!DOCTYPE svg [<!ENTITY picture SYSTEM \"PIPE\">]>\n" + head
            + "&picture;</svg>";
    // An attribute's default in the document's own declarations gives an element a link it
    // does not spell out.
    QTest::newRow("default attribute from the declarations")
        << "<!DOCTYPE svg [<!ATTLIST image xlink:href CDATA \"PIPE\">]>\n" + head
            + "<image width=\"48\" height=\"48\"/></svg>";
    QTest::newRow("default attribute, declarations over lines")
        << "<!DOCTYPE svg\n[\n  <!ATTLIST image href CDATA 'PIPE'>\n]>\n" + head
            + "<image width=\"48\" height=\"48\"/></svg>";
    QTest::newRow("a character reference in the link")
        << head + "<image xlink:href=\"&#47;PIPE\" width=\"10\" height=\"10\"/></svg>";
    // A red square the renderer would draw, after what has to keep it from the renderer.
    const QByteArray red = "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
    QTest::newRow("external DOCTYPE, SYSTEM") << "<!DOCTYPE svg SYSTEM \"PIPE\">\n" + head + red;
    QTest::newRow("external DOCTYPE, PUBLIC")
        << "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n  \"PIPE\">\n" + head + red;
    QTest::newRow("@IMPORT in capitals") << head + "<style>@IMPORT \"PIPE\";</style>" + red;
    QTest::newRow("@import with a CSS escape") << head + "<style>@\\69mport \"PIPE\";</style>" + red;
    QTest::newRow("@import with a CSS escape and a space") << head + "<style>@\\000049 MPORT \"PIPE\";</style>" + red;
    QTest::newRow("url() with a CSS escape")
        << head + "<rect width=\"10\" height=\"10\" style=\"fill:\\75rl(PIPE)\"/>" + red;
    QTest::newRow("url() with a character reference")
        << head + "<rect width=\"10\" height=\"10\" style=\"fill:&#x75;rl(PIPE)\"/>" + red;
    const auto utf16 = [](const QByteArray &utf8, bool mark) {
        const QString text = QString::fromUtf8(utf8);
        QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
        bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return bytes;
    };
    const QByteArray linked = head + "<image xlink:href=\"PIPE\" width=\"10\" height=\"10\"/></svg>";
    QTest::newRow("UTF-16 with a byte-order mark") << utf16(linked, true);
    QTest::newRow("UTF-16 without a declaration") << utf16(linked, false);
    // In UTF-7 "+AGg-" is an "h": the link is there only for a reader of that encoding.
    const QByteArray hidden = head
        + "<image +AGg-ref=\"PIPE\" width=\"10\" height=\"10\"/>"
          "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
    QTest::newRow("declared UTF-7") << "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n" + hidden;
    QTest::newRow("declared UTF-7 in single quotes, spaced")
        << "<?xml version='1.0' encoding = 'utf-7' standalone='no'?>\n" + hidden;
    QTest::newRow("UTF-7 byte-order mark") << "+/v8-" + hidden;
    QTest::newRow("declared Latin-1") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + redDrawing;
    QTest::newRow("UTF-32 byte-order mark, big-endian") << QByteArray("\x00\x00\xFE\xFF", 4) + redDrawing;
    QTest::newRow("GB 18030 byte-order mark") << QByteArray("\x84\x31\x95\x33", 4) + redDrawing;
    QTest::newRow("bytes that are not UTF-8") << "<?xml version=\"1.0\"?>\n<!-- caf\xE9 -->" + redDrawing;
}

// The drawing engine opens what an <image> names by itself; such a drawing is not drawn.
void TestAppIcon::drawingsThatReferToOtherFiles()
{
    QFETCH(QByteArray, drawing);
    const QString pipe = m_storage->root() + QStringLiteral("/pipe");
    QVERIFY(SpecialFiles::makePipe(pipe));
    drawing.replace("PIPE", QFile::encodeName(pipe));
    // The same in UTF-16 (every other byte NUL).
    QByteArray wide;
    for (const char c : QFile::encodeName(pipe))
        wide.append(c).append('\0');
    drawing.replace(QByteArray("P\0I\0P\0E\0", 8), wide);
    const QString path = m_storage->root() + QStringLiteral("/app.svg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(drawing);
    file.close();

    QIcon icon;
    // A helper held on the pipe until its budget ends would also give no icon: what counts is
    // that nothing opened the pipe.
    const SpecialFiles::PipeWatch watch(pipe);
    QVERIFY2(SpecialFiles::finishesHere(pipe,
                 [&] {
                     icon = AppIcon::fromIconKey(path);
                     icon.pixmap(32, 32);
                 }),
        "drawing the icon waited on the file it refers to");
    QVERIFY(icon.isNull());
    QVERIFY2(!watch.opened(), "the file the drawing refers to was opened");
}

void TestAppIcon::picturesAreShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QList<QSize>>("sizes");
    const QList<QSize> drawn
        = { QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128) };
    const QList<QSize> picture = { QSize(48, 48) };
    QTest::newRow("png") << "app.png" << redPng(48) << false << picture;
    QTest::newRow("large png, scaled down") << "app.png" << redPng(1024) << false << QList<QSize> { QSize(256, 256) };
    QTest::newRow("png through a link") << "app.png" << redPng(48) << true << picture;
    QTest::newRow("png without its suffix") << "app" << redPng(48) << false << picture;
    QTest::newRow("xpm") << "app.xpm"
                         << QByteArray("/* XPM */\nstatic char *app[] = {\n\"4 4 1 1\",\n\"r c #FF0000\",\n"
                                       "\"rrrr\",\n\"rrrr\",\n\"rrrr\",\n\"rrrr\"};\n")
                         << false << QList<QSize> { QSize(4, 4) };
    QTest::newRow("drawing") << "app.svg" << redDrawing << false << drawn;
    QTest::newRow("drawing without its suffix") << "app"
                                                << "<?xml version=\"1.0\"?>\n" + redDrawing << false << drawn;
    QTest::newRow("drawing with a picture inside it")
        << "app.svg"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "viewBox=\"0 0 10 10\"><image width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64,"
            + redPng(4).toBase64() + "\"/></svg>"
        << false << drawn;
    QTest::newRow("drawing that refers to its own parts")
        << "app.svg"
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                      "viewBox=\"0 0 10 10\"><defs><rect id=\"r\" width=\"10\" height=\"10\"/>"
                      "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
                      "<stop offset=\"1\" stop-color=\"#ff0000\"/></linearGradient></defs>"
                      "<use xlink:href=\"#r\" style=\"fill: url(#g)\"/></svg>")
        << false << drawn;
}

void TestAppIcon::picturesAreShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, throughLink);
    QFETCH(QList<QSize>, sizes);
    const QString stored = m_storage->root() + QLatin1Char('/') + name;
    QFile file(stored);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QString path = stored;
    if (throughLink) {
        path = m_storage->root() + QStringLiteral("/link-") + name;
        QVERIFY(QFile::link(stored, path));
    }
    const QString entry = writeEntry(QStringLiteral("org.example.App"), "Icon=" + path.toUtf8() + "\n");

    const QIcon icon = settledKey(path);
    QVERIFY(isRed(icon));
    // The pictures the helper made, at the sides asked for.
    QCOMPARE(icon.availableSizes(), sizes);
    QVERIFY(isRed(settledApp(QStringLiteral("org.example.App"))));
    // These keep nothing put off, and a list asks them again.
    QTRY_VERIFY_WITH_TIMEOUT(isRed(AppIcons::forId(QStringLiteral("org.example.App"))), settleMs);
    QTRY_VERIFY_WITH_TIMEOUT(isRed(RestoreCard::appIcon(entry)), settleMs);
}

void TestAppIcon::themeFilesThatAreNoPictures_data()
{
    QTest::addColumn<bool>("index");
    QTest::addColumn<SpecialFiles::Kind>("kind");
    for (const auto &[row, kind] : SpecialFiles::kinds()) {
        QTest::newRow("icon: " + row) << false << kind;
        QTest::newRow("theme index: " + row) << true << kind;
    }
}

// Icon themes live in folders other programs write too (sandboxes export their icons there); the
// theme lookup opens its index and the icon it picks by path, so either may stop it.
void TestAppIcon::themeFilesThatAreNoPictures()
{
    QFETCH(bool, index);
    QFETCH(SpecialFiles::Kind, kind);
    const QString folder = useTheme();
    const QString path = index ? m_storage->root() + QStringLiteral("/icons/zytest/index.theme")
                               : folder + QStringLiteral("/odd-app.png");
    if (index) {
        // Red, were the index not in the way.
        QFile picture(folder + QStringLiteral("/odd-app.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(redPng(48));
        QVERIFY(QFile::remove(path));
    }
    QString pipe;
    QVERIFY(SpecialFiles::place(kind, path, index ? 1024 * 1024 : AppIcon::maxFileBytes, &pipe,
        index ? QByteArray("[Icon Theme]\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\n") : redPng(48)));
    const QString entry = writeEntry(QStringLiteral("org.example.Odd"), "Icon=odd-app\n");

    QIcon byKey;
    QIcon byApp;
    QIcon byId;
    QIcon onCard;
    QVERIFY2(SpecialFiles::finishesHere(pipe,
                 [&] {
                     byKey = AppIcon::fromIconKey(QStringLiteral("odd-app"));
                     byApp = AppIcon::forApp(QStringLiteral("org.example.Odd"));
                     byId = AppIcons::forId(QStringLiteral("org.example.Odd"));
                     onCard = RestoreCard::appIcon(entry);
                     for (const QIcon &icon : { byKey, byApp, byId, onCard })
                         icon.pixmap(32, 32);
                 }),
        "looking up the themed icon waited on a file");
    QVERIFY(!isRed(byKey));
    QVERIFY(!isRed(byApp));
    QVERIFY(!isRed(byId));
    QVERIFY(!isRed(onCard));
}

void TestAppIcon::themedPicturesAreShown()
{
    const QString folder = useTheme();
    QFile picture(folder + QStringLiteral("/good-app.png"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(redPng(48));
    picture.close();
    const QString entry = writeEntry(QStringLiteral("org.example.Good"), "Icon=good-app\n");

    QVERIFY(isRed(settledKey(QStringLiteral("good-app"))));
    QVERIFY(isRed(settledApp(QStringLiteral("org.example.Good"))));
    QTRY_VERIFY_WITH_TIMEOUT(isRed(AppIcons::forId(QStringLiteral("org.example.Good"))), settleMs);
    QTRY_VERIFY_WITH_TIMEOUT(isRed(RestoreCard::appIcon(entry)), settleMs);
}

void TestAppIcon::themeLookupHazards_data()
{
    // Paths under the storage folder: pipes put there, red pictures put there.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("pipes");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<bool>("red");

    const QString apps = QStringLiteral("icons/zytest/48x48/apps/");
    QTest::newRow("the name cut at a dash: a pipe")
        << "piped-beta" << QStringList { apps + "piped.png" } << QStringList() << false;
    QTest::newRow("the name cut at a dash: a picture")
        << "piped-beta" << QStringList() << QStringList { apps + "piped.png" } << true;
    QTest::newRow("a pipe before the picture")
        << "twice" << QStringList { apps + "twice.png" } << QStringList { apps + "twice.svg" } << true;
    QTest::newRow("a theme folder without an index")
        << "unindexed" << QStringList { "more-icons/zytest/48x48/apps/unindexed.png" } << QStringList() << false;
    QTest::newRow("themes that inherit each other") << "nowhere" << QStringList() << QStringList() << false;
    QTest::newRow("unthemed, in a theme root") << "loose" << QStringList() << QStringList { "icons/loose.png" } << true;
    QTest::newRow("unthemed: a pipe in the root before the picture in pixmaps")
        << "loose" << QStringList { "more-icons/loose.png" } << QStringList { "system/pixmaps/loose.png" } << true;
    QTest::newRow("a pipe at every candidate")
        << "every-where"
        << QStringList { apps + "every-where.png", apps + "every-where.svg", apps + "every-where.xpm",
               apps + "every.png", "more-icons/zytest/48x48/apps/every-where.png",
               "icons/loop/48x48/apps/every-where.png", "icons/hicolor/48x48/apps/every-where.png",
               "icons/every-where.svg", "more-icons/every.png", "system/pixmaps/every-where.png",
               "system/pixmaps/every.png" }
        << QStringList() << false;
}

// The theme is looked through by Zy: every file on the way is read as any other, so a pipe
// anywhere a theme lookup may go is passed over, and the loops of Inherits end.
void TestAppIcon::themeLookupHazards()
{
    QFETCH(QString, key);
    QFETCH(QStringList, pipes);
    QFETCH(QStringList, pictures);
    QFETCH(bool, red);
    useTheme();
    const QString root = m_storage->root() + QLatin1Char('/');
    const auto writeFile = [&](const QString &relative, const QByteArray &bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(root + relative).absolutePath()));
        QFile file(root + relative);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const QByteArray folders = "Directories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n";
    writeFile(QStringLiteral("icons/zytest/index.theme"), "[Icon Theme]\nName=Test\nInherits=loop\n" + folders);
    writeFile(QStringLiteral("icons/loop/index.theme"), "[Icon Theme]\nName=Loop\nInherits=zytest,loop\n" + folders);
    writeFile(QStringLiteral("icons/hicolor/index.theme"), "[Icon Theme]\nName=Hicolor\n" + folders);
    AppIcon::setThemeFolders(QStringLiteral("zytest"),
        { root + QStringLiteral("more-icons"), root + QStringLiteral("icons") },
        { root + QStringLiteral("system/pixmaps") });
    for (const QString &pipe : pipes) {
        QVERIFY(QDir().mkpath(QFileInfo(root + pipe).absolutePath()));
        QVERIFY(SpecialFiles::makePipe(root + pipe));
    }
    for (const QString &picture : pictures)
        writeFile(picture, picture.endsWith(QLatin1String(".svg")) ? redDrawing : redPng(48));
    const QString entry = writeEntry(QStringLiteral("org.example.Hazard"), "Icon=" + key.toUtf8() + "\n");

    QIcon byKey;
    QIcon byApp;
    QStringList watched;
    for (const QString &pipe : pipes)
        watched << root + pipe;
    QVERIFY2(SpecialFiles::finishesHere(watched,
                 [&] {
                     byKey = AppIcon::fromIconKey(key);
                     byApp = AppIcon::forApp(QStringLiteral("org.example.Hazard"));
                     byKey.pixmap(32, 32);
                     byApp.pixmap(32, 32);
                 }),
        "looking up the themed icon waited on a file");
    QCOMPARE(isRed(byKey), red);
    QCOMPARE(isRed(byApp), red);
    QCOMPARE(byKey.isNull(), !red);
    QVERIFY(!entry.isEmpty());
}

void TestAppIcon::keysThatAreNeitherPathNorName_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    QTest::newRow("relative path") << QStringLiteral("icons/app.png");
    QTest::newRow("climbing out of the theme") << QStringLiteral("../../../app");
    QTest::newRow("missing file") << QStringLiteral("/nowhere/app.png");
}

void TestAppIcon::keysThatAreNeitherPathNorName()
{
    QFETCH(QString, key);
    QVERIFY(AppIcon::fromIconKey(key).isNull());
}

namespace {

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

void TestAppIcon::decodingHazards_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The helper: the real one when empty, else a stand-in script.
    QTest::addColumn<QByteArray>("helper");
    QTest::addColumn<int>("budgetMs");
    // Whether the file is logged as failed (late, crashed, garbled) rather than quietly no icon.
    QTest::addColumn<bool>("failed");
    QByteArray claimed = redPng(16);
    // The IHDR's width and height (bytes 16 to 23): 60000 x 60000, and the chunk's CRC to match.
    const char huge[8] = { 0, 0, char(0xea), 0x60, 0, 0, char(0xea), 0x60 };
    claimed.replace(16, 8, QByteArray(huge, 8));
    const quint32 crc = crc32(claimed.mid(12, 17));
    const char crcBytes[4] = { char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc) };
    claimed.replace(29, 4, QByteArray(crcBytes, 4));
    // A budget that a helper failing at once stays well within.
    const int ample = 3000;
    // A row whose file must not fail gives the helper as long as a loaded machine may take.
    QTest::newRow("drawing that renders too long")
        << "slow.svg" << HazardIcons::slowDrawing() << QByteArray() << 1000 << true;
    QTest::newRow("picture claiming 60000 x 60000 pixels")
        << "huge.png" << claimed << QByteArray() << patientBudgetMs << false;
    QTest::newRow("truncated picture") << "cut.png" << redPng(64).left(80) << QByteArray() << patientBudgetMs << false;
    QTest::newRow("helper that hangs") << "app.png" << redPng(16) << QByteArray("exec sleep 60\n") << 300 << true;
    QTest::newRow("helper that crashes") << "app.png" << redPng(16) << QByteArray("kill -SEGV $$\n") << ample << true;
    // Its answers go back over its standard input, the socket.
    QTest::newRow("helper that answers garbage")
        << "app.png" << redPng(16) << QByteArray("printf '\\000\\000\\000\\004abcd' >&0\nexec sleep 60\n") << ample
        << true;
}

// Decoding runs in the helper: whatever the file does to it, the main thread waits no longer
// than the budget, the icon is skipped (logged once when the helper failed) and the file is not
// handed over again; the next icons come out right.
void TestAppIcon::decodingHazards()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, helper);
    QFETCH(int, budgetMs);
    QFETCH(bool, failed);
    const QString path = writeFile(name, bytes);
    QVERIFY(!path.isEmpty());
    const QString program = helper.isEmpty() ? QString() : writeHelper(QStringLiteral("helper.sh"), helper);
    AppIcon::setDecoding(program, budgetMs);
    writeEntry(QStringLiteral("org.example.Hazard"), "Icon=" + path.toUtf8() + "\n");

    const QRegularExpression said(QStringLiteral("icon file is skipped until it changes"));
    if (failed)
        QTest::ignoreMessage(QtWarningMsg, said);
    else
        QTest::failOnWarning(said);
    // The lookup runs from the event loop like any other. The waits below share one deadline, well
    // within the test's own time limit: a run too slow for it fails with the wait that ran out.
    const QDeadlineTimer caseEnds(caseMs);
    const auto left = [&caseEnds] { return int(caseEnds.remainingTime()); };
    QIcon icon;
    bool done = false;
    QTimer::singleShot(20, this, [&] {
        icon = AppIcon::forApp(QStringLiteral("org.example.Hazard"));
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, left());
    QVERIFY(done);
    QVERIFY(icon.isNull());
    // The main thread waited for the helper within the budget (and the helper's start), however
    // long the file would keep a renderer. What a loaded machine takes from the main thread
    // besides is no wait for the helper, and is not counted.
    QVERIFY2(AppIcon::longestWaitMs() < budgetMs + 2000,
        qPrintable(QStringLiteral("a turn waited %1 ms").arg(AppIcon::longestWaitMs())));
    // Put off while the helper is at it (the turn waits only a little), then settled: the
    // helper answered, failed or ran out of its budget.
    const auto settled = [&] {
        bool putOff = false;
        icon = AppIcon::fromIconKey(path, &putOff);
        return !putOff;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), left());
    QVERIFY(icon.isNull());
    QCOMPARE(AppIcon::decodings(), 1);

    // Not handed over again, and not logged again, until it changes.
    QTest::failOnWarning(said);
    AppIcon::forget();
    QVERIFY(AppIcon::forApp(QStringLiteral("org.example.Hazard")).isNull());
    QVERIFY(AppIcon::fromIconKey(path).isNull());
    QCOMPARE(AppIcon::decodings(), 1);

    // Once changed, the file is handed over again, with a budget the next helper's start stays
    // within however loaded the machine is.
    if (helper.isEmpty()) {
        AppIcon::setBudget(patientBudgetMs);
        QVERIFY(!writeFile(name, name.endsWith(QLatin1String(".svg")) ? redDrawing : redPng(48)).isEmpty());
        // Asked for again as the lists do: the turns that waited for the file are followed by
        // as long without waiting, and the helper goes on meanwhile.
        AppIcon::forget();
        const auto drawn = [&] {
            bool putOff = false;
            icon = AppIcon::forApp(QStringLiteral("org.example.Hazard"), &putOff);
            return !putOff;
        };
        QTRY_VERIFY_WITH_TIMEOUT(drawn(), left());
        QVERIFY(isRed(icon));
        QCOMPARE(AppIcon::decodings(), 2);
    }

    // The real helper still draws the next icons, at their sizes.
    AppIcon::setDecoding(QString(), patientBudgetMs, patientTurnMs);
    const QString picture = writeFile(QStringLiteral("next.png"), redPng(48));
    const QString drawing = writeFile(QStringLiteral("next.svg"), redDrawing);
    const QIcon nextPicture = settledKey(picture);
    const QIcon nextDrawing = settledKey(drawing);
    QVERIFY(isRed(nextPicture));
    QVERIFY(isRed(nextDrawing));
    QCOMPARE(nextPicture.availableSizes(), QList<QSize> { QSize(48, 48) });
    QCOMPARE(nextDrawing.availableSizes().size(), 6);
}

// A file the helper takes long with is put off, not waited for: the turn waits only a little,
// the helper goes on with the file, and the lookups behind it are put off until it is done
// (nothing is kept for them). A later turn draws them; the slow file, once its budget is out,
// is skipped until it changes.
void TestAppIcon::aSlowFileIsPutOffWhileTheHelperGoesOn()
{
    const QString slow = writeFile(QStringLiteral("slow.svg"), HazardIcons::slowDrawing());
    const QString picture = writeFile(QStringLiteral("app.png"), redPng(48));
    writeEntry(QStringLiteral("org.example.Slow"), "Icon=" + slow.toUtf8() + "\n");
    writeEntry(QStringLiteral("org.example.App"), "Icon=" + picture.toUtf8() + "\n");
    const int budgetMs = 1500;
    const int turnWaitMs = 100;
    AppIcon::setDecoding(QString(), budgetMs, turnWaitMs);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("icon file is skipped until it changes")));

    bool putOff = false;
    QVERIFY(AppIcon::forApp(QStringLiteral("org.example.Slow"), &putOff).isNull());
    QVERIFY(putOff);
    // Same turn: the helper is busy with the slow drawing.
    putOff = false;
    QVERIFY(AppIcon::forApp(QStringLiteral("org.example.App"), &putOff).isNull());
    QVERIFY(putOff);
    QTRY_COMPARE(AppIcon::decodings(), 1);
    // The picture goes to a helper started once the slow one is killed: its budget must hold
    // that start on a loaded machine.
    AppIcon::setBudget(patientBudgetMs, turnWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(isRed(AppIcon::forApp(QStringLiteral("org.example.App"))), 60000);
    putOff = false;
    QVERIFY(AppIcon::forApp(QStringLiteral("org.example.Slow"), &putOff).isNull());
    QVERIFY(!putOff);
    QCOMPARE(AppIcon::decodings(), 2);
    // No turn waited for the drawing's whole budget, nor half of it.
    QVERIFY2(AppIcon::longestWaitMs() < budgetMs / 2,
        qPrintable(QStringLiteral("a turn waited %1 ms").arg(AppIcon::longestWaitMs())));
}

// The icons are forgotten (applications were installed or removed) while the helper is still at
// a file read before: its late answer is of the file as it was, and is not kept. The icon is read
// again, as the file is now.
void TestAppIcon::anAnswerDueBeforeAForgetIsNotKept()
{
    const QString path = writeFile(QStringLiteral("icon.svg"), HazardIcons::slowDrawing());
    writeEntry(QStringLiteral("org.example.Changed"), "Icon=" + path.toUtf8() + "\n");
    const int turnWaitMs = 100;
    AppIcon::setDecoding(QString(), 1500, turnWaitMs);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("icon file is skipped until it changes")));

    bool putOff = false;
    QVERIFY(AppIcon::forApp(QStringLiteral("org.example.Changed"), &putOff).isNull());
    QVERIFY(putOff);
    // Read and with the helper.
    QTRY_COMPARE(AppIcon::decodings(), 1);
    QVERIFY(!writeFile(QStringLiteral("icon.svg"), redDrawing).isEmpty());
    AppIcon::forget();
    AppIcon::setBudget(patientBudgetMs, turnWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(isRed(AppIcon::forApp(QStringLiteral("org.example.Changed"))), 60000);
    QCOMPARE(AppIcon::decodings(), 2);
}

QTEST_MAIN(TestAppIcon)
#include "TestAppIcon.moc"
