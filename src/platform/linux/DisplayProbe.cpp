#include "platform/linux/DisplayProbe.h"

#include "platform/UntrustedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

namespace DisplayProbe {

namespace {

// The value after an option such as "-platform", in either Qt spelling ("-x" or "--x").
QString optionValue(const QStringList &arguments, const QString &name)
{
    QString value;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1Char('-') + name || arguments.at(i) == QStringLiteral("--") + name)
            value = arguments.at(i + 1);
    }
    return value;
}

// Opens a connection to the X server at the display ("" for $DISPLAY); none when none answers.
std::shared_ptr<void> connectTo(const QString &display)
{
    const QByteArray name = QFile::encodeName(display);
    xcb_connection_t *connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!connection)
        return {};
    std::shared_ptr<void> held(connection, [](void *c) { xcb_disconnect(static_cast<xcb_connection_t *>(c)); });
    if (xcb_connection_has_error(connection) != 0)
        return {};
    return held;
}

// What a StartGuard says when Qt gives up; one guard at a time.
QtMessageHandler previousHandler = nullptr;
void (*sayLine)(const QString &) = nullptr;
QString failureLine;

void onStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        // Qt would abort after this: a start that cannot be made is said and ended instead.
        if (sayLine)
            sayLine(failureLine);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// What whenLost() installed.
QtMessageHandler beforeLoss = nullptr;
std::atomic<void (*)()> onLoss = nullptr;

void onLossMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (beforeLoss)
        beforeLoss(type, context, message);
    // Qt's two lines for a broken X connection, from its event loop and from Xlib's handler of
    // fatal errors; each is followed by exit(1).
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
        if (void (*last)() = onLoss.exchange(nullptr))
            last();
    }
}

} // namespace

Result probe(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QString platforms = optionValue(arguments, QStringLiteral("platform"));
    if (platforms.isEmpty())
        platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));

    Result x11;
    x11.display = optionValue(arguments, QStringLiteral("display"));
    if (x11.display.isEmpty())
        x11.display = environment.value(QStringLiteral("DISPLAY"));
    const auto probeX11 = [&x11] {
        if (x11.display.isEmpty())
            x11.status = Status::noDisplay;
        else if ((x11.connection = connectTo(x11.display)))
            x11.status = Status::reachable;
        else
            x11.status = Status::unreachable;
        return x11;
    };

    // A list such as "wayland;xcb" is tried in order, and Qt aborts when none of them loads.
    // Options follow a colon ("xcb:foo=bar").
    QString first;
    bool x11Named = false;
    for (const QString &entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name.isEmpty())
            continue;
        if (first.isEmpty())
            first = name;
        if (name.compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0) {
            x11Named = true;
            if (probeX11().usable())
                return x11;
        } else if (hasPlugin(name, arguments, environment)) {
            if (name.compare(QLatin1String("offscreen"), Qt::CaseInsensitive) == 0)
                return { Status::platformChosen, {}, {} };
            return { Status::platformUnsupported, {}, name };
        }
    }
    if (first.isEmpty())
        return probeX11();
    if (x11Named)
        return x11;
    return { Status::platformMissing, {}, first };
}

bool hasPlugin(const QString &platform, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QStringList folders;
    for (const QString &given : { optionValue(arguments, QStringLiteral("platformpluginpath")),
             environment.value(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH")) }) {
        if (!given.isEmpty())
            folders << given;
    }
    const QString platformsFolder = QStringLiteral("/platforms");
    for (const QString &base :
        environment.value(QStringLiteral("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << base + platformsFolder;
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + platformsFolder;
    // Qt looks beside the program too.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty())
        folders << QFileInfo(program).path() + platformsFolder;

    for (const QString &folder : std::as_const(folders)) {
        const QDir dir(folder);
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Readable)) {
            if (!QLibrary::isLibrary(file.fileName()) || !file.isFile())
                continue;
            // The description sits in the file; reading it runs none of the plugin's code.
            const QJsonObject described = QPluginLoader(file.absoluteFilePath()).metaData();
            const QJsonArray keys
                = described.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const QJsonValue &key : keys) {
                if (key.toString().compare(platform, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

bool canConnect(const QString &display)
{
    return connectTo(display) != nullptr;
}

QString problem(const Result &result)
{
    switch (result.status) {
    case Status::platformChosen:
    case Status::reachable:
        break;
    case Status::noDisplay:
        return QStringLiteral("ZU! needs an X11 session, and DISPLAY is not set.");
    case Status::unreachable:
        return QStringLiteral("ZU! needs an X11 session, and the X display \"") + result.display
            + QStringLiteral("\" cannot be opened.");
    case Status::platformMissing:
        return QStringLiteral("ZU! needs an X11 session, and Qt's \"") + UntrustedText::clean(result.platform, 80)
            + QStringLiteral("\" platform is not installed.");
    case Status::platformUnsupported:
        return QStringLiteral("ZU! needs an X11 session, and cannot run on Qt's \"")
            + UntrustedText::clean(result.platform, 80) + QStringLiteral("\" platform.");
    }
    return {};
}

StartGuard::StartGuard(Result probed, void (*say)(const QString &line))
    : m_probed(std::move(probed))
{
    if (m_probed.status == Status::reachable) {
        // The server answered the probe, so it is there but would not take Qt as well.
        failureLine = problem({ Status::unreachable, m_probed.display, {} });
    } else {
        failureLine = QStringLiteral("ZU! could not start Qt's platform.");
    }
    sayLine = say;
    previousHandler = qInstallMessageHandler(onStartMessage);
    m_previous = previousHandler;
}

StartGuard::~StartGuard()
{
    qInstallMessageHandler(m_previous);
    previousHandler = nullptr;
    sayLine = nullptr;
}

void whenLost(void (*last)())
{
    void (*none)() = nullptr;
    if (!last || !onLoss.compare_exchange_strong(none, last))
        return;
    beforeLoss = qInstallMessageHandler(onLossMessage);
}

} // namespace DisplayProbe
