#include "platform/linux/MotionPreferenceLinux.h"

#include "platform/ForeignFile.h"

#include "platform/linux/SessionBus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

using SessionBus::portalPath;
using SessionBus::portalService;
const QString &settingsInterface = SessionBus::portalSettingsInterface;
const QString gnomeNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeNamespace = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

using SessionBus::connectionFor;

using SessionBus::unwrapped;

QDBusMessage readCall(const QString &method, const QString &nameSpace, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << nameSpace << key;
    return call;
}

} // namespace

// Receives the portal's SettingChanged. A QObject apart so that the header needs no D-Bus type.
class SettingsPortalListener : public QObject
{
    Q_OBJECT

public:
    explicit SettingsPortalListener(MotionPreferenceLinux *preference)
        : QObject(preference)
        , m_preference(preference)
    { }

public slots:
    void changed(const QString &nameSpace, const QString &key, const QDBusVariant &value)
    {
        m_preference->settingChanged(nameSpace, key, unwrapped(value.variant()));
    }

private:
    MotionPreferenceLinux *m_preference;
};

std::unique_ptr<MotionPreference> MotionPreference::create()
{
    return std::make_unique<MotionPreferenceLinux>();
}

MotionPreferenceLinux::MotionPreferenceLinux(const QString &busAddress, QObject *parent)
    : MotionPreference(parent)
{
    if (!busAddress.isEmpty()) {
        m_connectionName = QStringLiteral("zy-motion-%1").arg(quintptr(this), 0, 16);
        QDBusConnection::connectToBus(busAddress, m_connectionName);
    }
    QDBusConnection bus = connectionFor(m_connectionName);
    if (bus.isConnected()) {
        m_listener = new SettingsPortalListener(this);
        // Subscribed even when the portal did not answer now: one that starts later still
        // announces the user's changes.
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), m_listener,
            SLOT(changed(QString, QString, QDBusVariant)));
        m_fromPortal = readPortal();
    }
    if (!m_fromPortal)
        readDesktopFiles();
    update();
}

MotionPreferenceLinux::~MotionPreferenceLinux()
{
    // Off the connection while it is open: a connection of its own that closes with the
    // listener's hooks in place has the bus thread touch the listener as it is deleted.
    delete m_listener;
    m_listener = nullptr;
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    // A gsettings still late is stopped, not heard.
    if (m_lateGsettings) {
        m_lateGsettings->disconnect(this);
        m_lateGsettings->kill();
        m_lateGsettings->waitForFinished(timeoutMs);
    }
}

bool MotionPreferenceLinux::readPortal()
{
    QDBusConnection bus = connectionFor(m_connectionName);
    // Both asked at once, so that a portal that does not answer costs one time limit, not two.
    QDBusPendingCall gnome = bus.asyncCall(readCall(QStringLiteral("ReadOne"), gnomeNamespace, gnomeKey), timeoutMs);
    QDBusPendingCall kde = bus.asyncCall(readCall(QStringLiteral("ReadOne"), kdeNamespace, kdeKey), timeoutMs);
    gnome.waitForFinished();
    kde.waitForFinished();

    bool answered = false;
    const auto take = [&](const QDBusPendingCall &pending, const QString &nameSpace,
                          const QString &key) -> std::optional<QVariant> {
        QDBusMessage reply = pending.reply();
        // Portals before version 2 have only Read.
        if (reply.type() == QDBusMessage::ErrorMessage && QDBusError(reply).type() == QDBusError::UnknownMethod)
            reply = bus.call(readCall(QStringLiteral("Read"), nameSpace, key), QDBus::Block, timeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            answered = true;
            return unwrapped(reply.arguments().value(0));
        }
        // The portal is there; this desktop just does not have the key.
        if (reply.errorName() == QLatin1String("org.freedesktop.portal.Error.NotFound"))
            answered = true;
        return std::nullopt;
    };
    if (const std::optional<QVariant> value = take(gnome, gnomeNamespace, gnomeKey))
        m_animationsEnabled = animationsEnabledFrom(*value);
    if (const std::optional<QVariant> value = take(kde, kdeNamespace, kdeKey))
        m_animationFactor = animationFactorFrom(*value);
    return answered;
}

void MotionPreferenceLinux::readDesktopFiles()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (!gsettings.isEmpty()) {
        auto *process = new QProcess(this);
        process->start(gsettings,
            { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                QStringLiteral("enable-animations") });
        if (process->waitForFinished(timeoutMs) || process->state() == QProcess::NotRunning) {
            takeGsettings(*process);
            delete process;
        } else {
            // Not waited for any longer, but heard when it answers; stopped after lateMs. A
            // process stopped so ends too, and so does one that goes with this object.
            m_lateGsettings = process;
            connect(process, &QProcess::finished, this, [this, process] {
                m_lateGsettings = nullptr;
                if (!m_gnomeAnnounced)
                    takeGsettings(*process);
                process->deleteLater();
                update();
            });
            QTimer::singleShot(lateMs - timeoutMs, process, [process] { process->kill(); });
        }
    }

    // The user's file first, then the system's: the first that sets the factor decides. Each is
    // read on a thread of its own (a home may be on a slow file system), and all of them share
    // timeoutMs.
    QElapsedTimer reading;
    reading.start();
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const std::optional<QByteArray> bytes = ForeignFile::readWithin(folder + QStringLiteral("/kdeglobals"),
            maxKdeglobalsBytes, int(std::max<qint64>(0, timeoutMs - reading.elapsed())));
        if (!bytes)
            continue;
        if (const std::optional<double> factor = kdeAnimationFactor(*bytes)) {
            m_animationFactor = factor;
            break;
        }
    }
}

void MotionPreferenceLinux::takeGsettings(QProcess &process)
{
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        m_animationsEnabled = parseGsettingsBool(process.readAllStandardOutput());
}

void MotionPreferenceLinux::settingChanged(const QString &nameSpace, const QString &key, const QVariant &value)
{
    if (nameSpace == gnomeNamespace && key == gnomeKey) {
        m_animationsEnabled = animationsEnabledFrom(value);
        m_gnomeAnnounced = true;
    } else if (nameSpace == kdeNamespace && key == kdeKey)
        m_animationFactor = animationFactorFrom(value);
    else
        return;
    update();
}

void MotionPreferenceLinux::update()
{
    const bool reduce = m_animationsEnabled == false || (m_animationFactor && *m_animationFactor <= 0.0);
    if (reduce == m_reduce)
        return;
    m_reduce = reduce;
    emit reduceMotionChanged(reduce);
}

std::optional<bool> MotionPreferenceLinux::parseGsettingsBool(const QByteArray &output)
{
    const QByteArray text = output.trimmed();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

std::optional<double> MotionPreferenceLinux::kdeAnimationFactor(const QByteArray &kdeglobals)
{
    // Groups are "[Name]", maybe followed by flags such as "[$i]"; keys may carry such flags too.
    const auto withoutFlags = [](QByteArray text) {
        while (text.endsWith(']')) {
            const qsizetype open = text.lastIndexOf("[$");
            if (open < 0)
                break;
            text.truncate(open);
        }
        return text.trimmed();
    };
    bool inKde = false;
    std::optional<double> factor;
    for (const QByteArray &rawLine : kdeglobals.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inKde = withoutFlags(line) == "[KDE]";
            continue;
        }
        if (!inKde)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || withoutFlags(line.left(equals)) != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const double value = line.mid(equals + 1).trimmed().toDouble(&ok);
        // The last one in the file wins, as KDE reads it.
        if (ok && qIsFinite(value))
            factor = value;
    }
    return factor;
}

std::optional<bool> MotionPreferenceLinux::animationsEnabledFrom(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    if (value.metaType() == QMetaType::fromType<QString>())
        return parseGsettingsBool(value.toString().toUtf8());
    return std::nullopt;
}

std::optional<double> MotionPreferenceLinux::animationFactorFrom(const QVariant &value)
{
    bool ok = false;
    double factor = 0;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        factor = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        factor = value.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    if (!ok || !qIsFinite(factor))
        return std::nullopt;
    return factor;
}

#include "MotionPreferenceLinux.moc"
