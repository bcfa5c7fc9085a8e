#include "platform/linux/DisplayProbe.h"

#include <QFile>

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

} // namespace

Result probe(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QString platforms = optionValue(arguments, QStringLiteral("platform"));
    if (platforms.isEmpty())
        platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // A list such as "wayland;xcb" is tried in order; any platform but X11 is the user's choice
    // and Qt's to check. Options follow a colon ("xcb:foo=bar").
    for (const QString &entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!name.isEmpty() && name != QLatin1String("xcb"))
            return { Status::platformChosen, {} };
    }

    Result result;
    result.display = optionValue(arguments, QStringLiteral("display"));
    if (result.display.isEmpty())
        result.display = environment.value(QStringLiteral("DISPLAY"));
    if (result.display.isEmpty())
        result.status = Status::noDisplay;
    else
        result.status = canConnect(result.display) ? Status::reachable : Status::unreachable;
    return result;
}

bool canConnect(const QString &display)
{
    const QByteArray name = QFile::encodeName(display);
    xcb_connection_t *connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    const bool connected = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return connected;
}

QString problem(const Result &result)
{
    switch (result.status) {
    case Status::platformChosen:
    case Status::reachable:
        break;
    case Status::noDisplay:
        return QStringLiteral("Zy needs an X11 session, and DISPLAY is not set.");
    case Status::unreachable:
        return QStringLiteral("Zy needs an X11 session, and the X display \"") + result.display
            + QStringLiteral("\" cannot be opened.");
    }
    return {};
}

} // namespace DisplayProbe
