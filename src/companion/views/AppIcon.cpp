#include "companion/views/AppIcon.h"

#include "platform/DesktopEntries.h"
#include "platform/IconTheme.h"
#include "platform/RegularFile.h"
#include "platform/linux/IconDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace {

struct Cache
{
    std::unique_ptr<DesktopEntries> entries;
    // The reading of the entries the icons kept come from.
    quint64 entriesGeneration = 0;
    // Used on the decoder's thread alone, which keeps it while a lookup runs.
    std::shared_ptr<IconTheme> theme;
    QHash<QString, QIcon> icons;
    // Kept past forget(): what it remembers of failed files holds until they change.
    std::unique_ptr<IconDecoder> decoder;
    QString helperProgram;
    int budgetMs = 0;
    int turnWaitMs = 0;
    bool batchEnds = false;
    // The desktop's theme names, kept when Qt's loader was given Zy's own; else Qt's.
    QStringList desktopThemes;
    // Set by tests: a theme and its folders.
    QString themeName;
    QStringList roots;
    QStringList pixmapRoots;
};

Cache &cache()
{
    // Never torn down with the statics: an end through exit() (Qt's own when the display goes
    // away) runs them after Qt's own are gone, and the decoder's thread may still look here. The
    // pictures go with the event loop's end.
    static Cache *const instance = [] {
        auto *made = new Cache;
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, [made] { made->icons.clear(); });
        return made;
    }();
    return *instance;
}

// The sizes a drawing is rendered at; lists and cards ask for 16 to 64 pixels, at up to twice
// that on a dense screen.
const QList<int> drawnSides = { 16, 24, 32, 48, 64, 128 };
// A picture larger than this is scaled down while it is decoded.
constexpr int largestSide = 256;

bool isDrawing(const QString &path, const QByteArray &bytes)
{
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive))
        return true;
    return bytes.left(1024).contains("<svg");
}

// The SVG renderer opens the files a drawing refers to by path (an <image>, a <use> of another
// file, a CSS url()): files Zy never read, and a pipe there would hold the helper until its
// budget ends. This first filter, before any bytes go to the helper, allows only references
// inside the drawing itself ("#id") and pictures carried in it ("data:"). Every reference
// anywhere in the text is looked at, not only those of known elements. A drawing in any other
// encoding than UTF-8 could hide its references from this reading (UTF-7 spells "href" as
// "+AGg-ref"), so it is refused: bytes that are not UTF-8 (UTF-16 and UTF-32 have NUL bytes),
// a byte-order mark other than UTF-8's, an XML declaration that names another encoding. So is
// a drawing with declarations of its own (a DOCTYPE with an internal subset), where an entity
// could bring an element in unseen and an attribute's default could give an element a link it
// does not spell out, one whose DOCTYPE names declarations in another file (PUBLIC or SYSTEM),
// and one that imports style sheets. Style is read as the renderer reads it: character
// references and CSS escapes decoded ("@\69mport", "\75rl(" spell "@import", "url("), case
// ignored.
bool inOtherEncoding(const QByteArray &bytes)
{
    // UTF-16 and UTF-32 (either order), UTF-7, UTF-1, UTF-EBCDIC, SCSU, BOCU-1, GB 18030.
    static const QByteArray marks[]
        = { QByteArray("\xFE\xFF", 2), QByteArray("\xFF\xFE", 2), QByteArray("\x00\x00\xFE\xFF", 4),
              QByteArray("+/v", 3), QByteArray("\xF7\x64\x4C", 3), QByteArray("\xDD\x73\x66\x73", 4),
              QByteArray("\x0E\xFE\xFF", 3), QByteArray("\xFB\xEE\x28", 3), QByteArray("\x84\x31\x95\x33", 4) };
    for (const QByteArray &mark : marks) {
        if (bytes.startsWith(mark))
            return true;
    }
    if (bytes.contains('\0'))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    if (utf8.hasError())
        return true;
    // Every XML declaration (the reader heeds the first; one anywhere is refused the same way)
    // names UTF-8 or no encoding at all.
    static const QRegularExpression declaration(QStringLiteral("<\\?xml(.*?)(\\?>|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression named(
        QStringLiteral("encoding\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(bytes);
    for (auto it = declaration.globalMatch(text); it.hasNext();) {
        const QString inside = it.next().captured(1);
        qsizetype utf8Names = 0;
        for (auto name = named.globalMatch(inside); name.hasNext();) {
            const QRegularExpressionMatch found = name.next();
            const QString value = (found.captured(2) + found.captured(3)).trimmed();
            if (value.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
                || value.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
                ++utf8Names;
        }
        if (inside.count(QLatin1String("encoding"), Qt::CaseInsensitive) != utf8Names)
            return true;
    }
    return false;
}

// The text with XML character references ("&#117;", "&#x75;") decoded, as the reader hands
// attribute values and style sheets to the renderer; references to nothing stay as they are.
QString withCharacterReferences(const QString &text)
{
    static const QRegularExpression reference(QStringLiteral("&#(x[0-9a-f]+|[0-9]+);"),
        QRegularExpression::CaseInsensitiveOption);
    QString decoded;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        const QString digits = found.captured(1);
        bool ok = false;
        const char32_t code = digits.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)
            ? digits.mid(1).toUInt(&ok, 16)
            : digits.toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || QChar::isSurrogate(code))
            continue;
        decoded += QStringView(text).mid(from, found.capturedStart() - from);
        decoded += QString::fromUcs4(&code, 1);
        from = found.capturedEnd();
    }
    decoded += QStringView(text).mid(from);
    return decoded;
}

// The text with CSS escapes decoded: a backslash and up to six hex digits (and one white space
// after them) is that character, a backslash and any other character but a line end is that
// character.
QString withCssEscapes(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("\\\\(?:([0-9a-fA-F]{1,6})(?:\r\n|[ \t\r\n\f])?|([^\r\n\f]))"));
    QString decoded;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        decoded += QStringView(text).mid(from, found.capturedStart() - from);
        if (!found.captured(1).isEmpty()) {
            char32_t code = found.captured(1).toUInt(nullptr, 16);
            if (code == 0 || code > 0x10FFFF || QChar::isSurrogate(code))
                code = QChar::ReplacementCharacter;
            decoded += QString::fromUcs4(&code, 1);
        } else {
            decoded += found.captured(2);
        }
        from = found.capturedEnd();
    }
    decoded += QStringView(text).mid(from);
    return decoded;
}

bool refersToOtherFiles(const QByteArray &bytes)
{
    if (inOtherEncoding(bytes))
        return true;
    const QString text = withCharacterReferences(QString::fromUtf8(bytes));
    const QString style = withCssEscapes(text);
    // Declarations may stand only in a DOCTYPE's internal subset, and none may come from another
    // file; any of their keywords anywhere is refused too.
    static const QRegularExpression declarations(
        QStringLiteral("<!DOCTYPE[^>\\[]*(\\[|\\s(PUBLIC|SYSTEM)\\b)|<!(ENTITY|ATTLIST|ELEMENT|NOTATION)"),
        QRegularExpression::CaseInsensitiveOption);
    if (declarations.match(text).hasMatch() || style.contains(QLatin1String("@import"), Qt::CaseInsensitive))
        return true;
    const auto inside = [](QStringView value) {
        const QStringView trimmed = value.trimmed();
        return trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
    };
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]*))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression url(
        QStringLiteral("url\\s*\\(\\s*(\"([^\"]*)\"|'([^']*)'|([^)]*))"), QRegularExpression::CaseInsensitiveOption);
    // A link is looked at as the attribute spells it, a url() both so and as style reads it.
    const std::pair<const QRegularExpression *, const QString *> readings[]
        = { { &href, &text }, { &url, &text }, { &url, &style } };
    for (const auto &[pattern, reading] : readings) {
        for (auto it = pattern->globalMatch(*reading); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            if (!inside(found.captured(2) + found.captured(3) + found.captured(4)))
                return true;
        }
    }
    return false;
}

// How a file read goes to the helper: a drawing is rendered at every side once the first filter
// let it through (on the decoder's thread: reading a large one through takes a while); any other
// picture is read once, at most the largest side.
IconDecoder::Handling handling(const QString &path, const QByteArray &bytes)
{
    IconDecoder::Handling how;
    if (!isDrawing(path, bytes)) {
        how.sides = { largestSide };
        return how;
    }
    // A compressed drawing's real size is only known once inflated.
    if (bytes.startsWith("\x1f\x8b")) {
        how.skip = true;
        return how;
    }
    how.drawing = true;
    how.sides = drawnSides;
    how.refuse = refersToOtherFiles;
    return how;
}

IconDecoder &decoder()
{
    Cache &c = cache();
    if (!c.decoder) {
        c.decoder = std::make_unique<IconDecoder>(c.helperProgram);
        c.decoder->setBudget(c.budgetMs, c.turnWaitMs);
        c.decoder->setRule(handling, AppIcon::maxFileBytes);
    }
    // The batch ends when the event loop next runs: the next one may wait again, once rested.
    if (!c.batchEnds && QCoreApplication::instance()) {
        c.batchEnds = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            Cache &c = cache();
            c.batchEnds = false;
            if (c.decoder)
                c.decoder->endBatch();
        });
    }
    return *c.decoder;
}

// The size the theme's folders are chosen for: the lists and cards draw 16 to 64 pixels.
constexpr int themedSide = 64;

// The theme lookup, for the decoder's thread alone (it lists folders and reads indexes).
std::shared_ptr<IconTheme> theme()
{
    Cache &c = cache();
    if (!c.theme) {
        QStringList themes = c.desktopThemes;
        if (!c.themeName.isEmpty())
            themes = QStringList { c.themeName };
        else if (themes.isEmpty())
            themes = QStringList { QIcon::themeName(), QIcon::fallbackThemeName() };
        c.theme = std::make_shared<IconTheme>(themes, c.roots.isEmpty() ? IconTheme::defaultRoots() : c.roots,
            c.pixmapRoots.isEmpty() ? IconTheme::defaultPixmapRoots() : c.pixmapRoots);
    }
    return c.theme;
}

// The files an Icon= value names: the file of an absolute path, else the theme's files of that
// name; none for a relative path or a name with a slash in it. Runs on the decoder's thread.
QStringList filesFor(const QString &key, IconTheme &theme, int scale)
{
    if (key.isEmpty())
        return {};
    if (QDir::isAbsolutePath(key))
        return { key };
    // A theme name is a name, not a place: one with a slash in it is not looked for.
    if (key.contains(QLatin1Char('/')))
        return {};
    return theme.candidates(key, themedSide, scale);
}

// Pictures are drawn at the screen's device pixel ratio.
int screenScale()
{
    return qGuiApp ? std::max(1, qRound(qGuiApp->devicePixelRatio())) : 1;
}

QIcon iconOf(const IconDecoder::Result &result, bool *putOff)
{
    if (result.outcome == IconDecoder::Outcome::putOff && putOff)
        *putOff = true;
    QIcon icon;
    for (const QImage &picture : result.pictures)
        icon.addPixmap(QPixmap::fromImage(picture));
    return icon;
}

// The icon an Icon= value names, looked up and read on the decoder's thread.
QIcon fromKey(const QString &key, bool *putOff)
{
    if (key.isEmpty() || (!QDir::isAbsolutePath(key) && key.contains(QLatin1Char('/'))))
        return {};
    const int scale = screenScale();
    const std::shared_ptr<IconTheme> themes = theme();
    const QString asked = QStringLiteral("icon:%1:").arg(scale) + key;
    return iconOf(decoder().lookUp(asked, [key, themes, scale] { return filesFor(key, *themes, scale); }), putOff);
}

} // namespace

namespace AppIcon {

void keepQtToOwnIcons()
{
    Cache &c = cache();
    if (c.desktopThemes.isEmpty())
        c.desktopThemes = QStringList { QIcon::themeName(), QIcon::fallbackThemeName() };
    // Zy's resources hold no theme: QIcon::fromTheme finds nothing there, and the styles fall
    // back to the pictures built into Qt. A theme name of Zy's own keeps the platform theme's
    // icon engine out as well; an empty folder list would bring Qt's defaults back.
    const QStringList own { QStringLiteral(":/icons") };
    QIcon::setThemeSearchPaths(own);
    QIcon::setFallbackSearchPaths(own);
    QIcon::setThemeName(QStringLiteral("zy"));
    QIcon::setFallbackThemeName(QStringLiteral("zy"));
}

void setThemeFolders(const QString &theme, const QStringList &roots, const QStringList &pixmapRoots)
{
    Cache &c = cache();
    c.theme.reset();
    c.icons.clear();
    c.themeName = theme;
    c.roots = roots;
    c.pixmapRoots = pixmapRoots;
}

QIcon fromIconKey(const QString &key, bool *putOff)
{
    return fromKey(key, putOff);
}

QIcon fromFile(const QString &path, bool *putOff)
{
    if (!QDir::isAbsolutePath(path))
        return {};
    return fromKey(path, putOff);
}

QIcon fromDesktopFile(const QString &path, bool *putOff)
{
    if (!QDir::isAbsolutePath(path))
        return {};
    const int scale = screenScale();
    const std::shared_ptr<IconTheme> themes = theme();
    const QString asked = QStringLiteral("entry:%1:").arg(scale) + path;
    return iconOf(decoder().lookUp(asked,
                      [path, themes, scale] {
                          const std::optional<QByteArray> bytes = DesktopEntries::readFile(path);
                          return bytes ? filesFor(desktopIconKey(*bytes), *themes, scale) : QStringList();
                      }),
        putOff);
}

QString desktopIconKey(const QByteArray &desktopFile)
{
    bool mainGroup = false;
    for (const QByteArray &raw : desktopFile.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!mainGroup || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        // Icon[de]= and the like are translations of the name, not another icon.
        if (equals > 0 && line.left(equals).trimmed() == "Icon")
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return QString();
}

QIcon forApp(const QString &appId, bool *putOff)
{
    Cache &c = cache();
    if (!c.entries)
        c.entries = std::make_unique<DesktopEntries>();
    // Applications installed or removed since: an icon kept, or a name looked up in the themes
    // before, may be another now.
    if (const quint64 generation = c.entries->generation(); generation != c.entriesGeneration) {
        c.entriesGeneration = generation;
        c.icons.clear();
        if (c.decoder)
            c.decoder->forgetAnswers();
    }
    const auto kept = c.icons.constFind(appId);
    if (kept != c.icons.constEnd())
        return *kept;
    QIcon icon;
    bool later = false;
    if (const std::optional<DesktopEntry> entry = c.entries->entry(appId))
        icon = fromIconKey(entry->icon, &later);
    else if (!c.entries->settled())
        later = true; // the entries are still being read
    if (later && putOff)
        *putOff = true;
    if (!later)
        c.icons.insert(appId, icon);
    return icon;
}

void forget()
{
    Cache &c = cache();
    c.icons.clear();
    c.entries.reset();
    c.entriesGeneration = 0;
    c.theme.reset();
    if (c.decoder) {
        c.decoder->forgetAnswers();
        c.decoder->endBatch();
    }
}

void setDecoding(const QString &helperProgram, int budgetMs, int turnWaitMs)
{
    Cache &c = cache();
    c.helperProgram = helperProgram;
    c.budgetMs = budgetMs;
    c.turnWaitMs = turnWaitMs;
    c.decoder.reset();
}

void setBudget(int budgetMs, int turnWaitMs)
{
    Cache &c = cache();
    c.budgetMs = budgetMs;
    c.turnWaitMs = turnWaitMs;
    if (c.decoder)
        c.decoder->setBudget(budgetMs, turnWaitMs);
}

int retryAfterMs()
{
    const Cache &c = cache();
    return std::max(putOffRetryMs, c.decoder ? c.decoder->restLeftMs() : 0);
}

int decodings()
{
    const Cache &c = cache();
    return c.decoder ? c.decoder->exchanges() : 0;
}

qint64 longestWaitMs()
{
    const Cache &c = cache();
    return c.decoder ? c.decoder->longestWaitMs() : 0;
}

} // namespace AppIcon
