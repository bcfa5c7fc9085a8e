#include "platform/linux/AutostartEntry.h"

#include "platform/ForeignFile.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Characters that make an Exec argument need quotes.
bool needsQuotes(const QString &argument)
{
    if (argument.isEmpty())
        return true;
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

QString quoted(const QString &argument)
{
    QString out;
    // A literal percent sign is doubled, or the launcher reads a field code.
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (!needsQuotes(argument))
        return text;
    out += QLatin1Char('"');
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

std::unique_ptr<LoginItem> LoginItem::create(QObject *parent)
{
    return std::make_unique<AutostartEntry>(QStringList { QCoreApplication::applicationFilePath() }, parent);
}

AutostartEntry::AutostartEntry(QStringList program, QObject *parent)
    : LoginItem(parent)
    , m_program(std::move(program))
{ }

QString AutostartEntry::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/zy.desktop");
}

QString AutostartEntry::execValue(const QStringList &program)
{
    QStringList parts;
    for (const QString &argument : program)
        parts << quoted(argument);
    QString value = parts.join(QLatin1Char(' '));
    // The whole value is then a string value, whose own escapes come on top of the quoting.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return value;
}

QByteArray AutostartEntry::contents(const QStringList &program)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=ZU!\nExec=") + execValue(program)
        + QStringLiteral("\nIcon=zy\nX-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool AutostartEntry::isEnabled() const
{
    return readEnabledAt(filePath());
}

bool AutostartEntry::readEnabledAt(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    // Bounded: an entry is a few lines, anything longer is read only so far.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // Desktops switch an entry off in place: hidden (the standard way), or GNOME's own key.
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

std::optional<QString> AutostartEntry::setEnabled(bool enabled)
{
    return write(filePath(), enabled, m_program);
}

void AutostartEntry::readEnabled(QObject *context, std::function<void(std::optional<bool> enabled)> done)
{
    // The path is worked out here, from this thread's view of the environment.
    ForeignFile::run([path = filePath()] { return readEnabledAt(path); }, context, std::move(done));
}

void AutostartEntry::changeEnabled(
    bool enabled, QObject *context, std::function<void(const std::optional<QString> &failure)> done)
{
    const auto failure = std::make_shared<std::optional<QString>>();
    ForeignFile::run(
        [path = filePath(), enabled, program = m_program, failure] {
            *failure = write(path, enabled, program);
            return true;
        },
        context,
        [failure, done = std::move(done)](std::optional<bool> ran) {
            if (!done)
                return;
            // Never run: the entry is as it was, and that is no success.
            done(ran ? *failure : std::optional(notWrittenNow()));
        });
}

QString AutostartEntry::notWrittenNow()
{
    return QCoreApplication::translate("AutostartEntry",
        "The autostart entry was not changed: too much is waiting for the disk. Try again in a moment.");
}

std::optional<QString> AutostartEntry::write(const QString &path, bool enabled, const QStringList &program)
{
    if (!enabled) {
        QFile file(path);
        if (!file.exists() || file.remove())
            return std::nullopt;
        return file.errorString();
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QCoreApplication::translate("AutostartEntry", "Could not create the folder %1.")
            .arg(QFileInfo(path).absolutePath());
    QString error;
    if (!RegularFile::writeWhole(path, contents(program), RegularFile::Access::ordinary, &error))
        return error;
    return std::nullopt;
}
