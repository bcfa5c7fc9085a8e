#include "platform/linux/StatusNotifierItem.h"

#include "platform/linux/SessionBus.h"

#include "platform/linux/DBusMenuExporter.h"
#include "platform/linux/TrayIconQt.h"
#include "platform/linux/TrayIconX11.h"

#include <QGuiApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMenu>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <unistd.h>

using Pixmap = StatusNotifierItem::Pixmap;

// The tool tip as the protocol carries it: an icon (name and pictures), a title and a
// description.
struct StatusNotifierToolTip
{
    QString iconName;
    QList<Pixmap> pixmaps;
    QString title;
    QString description;
};

Q_DECLARE_METATYPE(StatusNotifierItem::Pixmap)
Q_DECLARE_METATYPE(StatusNotifierToolTip)

QDBusArgument &operator<<(QDBusArgument &argument, const Pixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Pixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierToolTip &toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierToolTip &toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

namespace {

const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

using SessionBus::connectionFor;

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Pixmap>();
        qDBusRegisterMetaType<QList<Pixmap>>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

const QString StatusNotifierItem::watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString StatusNotifierItem::objectPath = QStringLiteral("/StatusNotifierItem");
const QString StatusNotifierItem::menuPath = QStringLiteral("/MenuBar");

// The object on the bus. Its properties read the item's state; its methods turn into the
// item's signals after the reply has gone out, so that a host never waits on a menu Zy shows.
class StatusNotifierItemAdaptor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(QList<StatusNotifierItem::Pixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem *item)
        : QObject(item)
        , m_item(item)
    { }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("zy"); }
    QString title() const { return QStringLiteral("ZU!"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    QList<Pixmap> iconPixmap() const { return m_item->m_pixmaps; }
    StatusNotifierToolTip toolTip() const
    {
        m_item->m_toolTipAnnounced = false;
        // Hosts read markup in the description, and it may hold a task's name.
        return { {}, {}, m_item->m_toolTipTitle, m_item->m_toolTipDescription.toHtmlEscaped() };
    }
    bool itemIsMenu() const { return false; }
    // Without a menu of its own, the conventional "no menu here": the host calls ContextMenu.
    QDBusObjectPath menu() const
    {
        if (m_item->m_menuExporter && m_item->m_menuExporter->isExported())
            return QDBusObjectPath(StatusNotifierItem::menuPath);
        return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU"));
    }
    QString label() const { return m_item->m_label; }
    QString labelGuide() const { return StatusNotifierItem::labelGuide(m_item->m_label); }

public slots:
    Q_SCRIPTABLE void Activate(int x, int y)
    {
        QTimer::singleShot(0, m_item, [item = m_item, x, y] { emit item->activated(QPoint(x, y)); });
    }
    Q_SCRIPTABLE void SecondaryActivate(int, int) { }
    Q_SCRIPTABLE void ContextMenu(int x, int y)
    {
        QTimer::singleShot(0, m_item, [item = m_item, x, y] { emit item->contextMenuRequested(QPoint(x, y)); });
    }
    Q_SCRIPTABLE void Scroll(int, const QString &) { }

signals:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString &status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString &label, const QString &guide);

private:
    StatusNotifierItem *m_item;
};

std::unique_ptr<StatusIcon> StatusIcon::create()
{
    if (StatusNotifierItem::hostAvailable())
        return std::make_unique<StatusNotifierItem>();
    // On X11 the item docks into the tray by itself; Qt's own tray icon is for anything else.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (std::unique_ptr<TrayIconX11> icon = TrayIconX11::create())
            return icon;
    }
    return std::make_unique<TrayIconQt>();
}

StatusNotifierItem::StatusNotifierItem(const QString &busAddress, QObject *parent)
    : StatusIcon(parent)
    , m_adaptor(new StatusNotifierItemAdaptor(this))
{
    registerTypes();
    // The protocol's name form; the number tells apart several items of one process.
    static std::atomic<int> items { 0 };
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-") + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(++items);
    if (!busAddress.isEmpty()) {
        m_connectionName = QStringLiteral("zy-status-item-%1").arg(quintptr(this), 0, 16);
        QDBusConnection::connectToBus(busAddress, m_connectionName);
    }
}

StatusNotifierItem::~StatusNotifierItem()
{
    m_menuExporter.reset();
    QDBusConnection bus = connectionFor(m_connectionName);
    if (m_exported) {
        bus.unregisterService(m_serviceName);
        bus.unregisterObject(objectPath);
    }
    // Everything the connection knows of leaves it while it is open, so that closing it (a
    // connection of its own) finds nothing of ours that is being deleted.
    delete m_watcherWatch;
    delete m_adaptor;
    m_adaptor = nullptr;
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void StatusNotifierItem::setImage(const QImage &image)
{
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    QList<Pixmap> pixmaps = pixmapsFor(image);
    if (pixmaps == m_pixmaps)
        return;
    m_pixmaps = std::move(pixmaps);
    emit m_adaptor->NewIcon();
}

void StatusNotifierItem::setContextMenu(QMenu *menu)
{
    if (menu == m_menu)
        return;
    m_menu = menu;
    exportMenu();
}

void StatusNotifierItem::exportMenu()
{
    m_menuExporter.reset();
    if (!m_menu || !m_exported)
        return;
    m_menuExporter = std::make_unique<DBusMenuExporter>(m_menu, m_connectionName, menuPath);
}

void StatusNotifierItem::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    emit m_adaptor->XAyatanaNewLabel(label, labelGuide(label));
}

void StatusNotifierItem::setToolTip(const QString &title, const QString &description)
{
    if (title == m_toolTipTitle && description == m_toolTipDescription)
        return;
    m_toolTipTitle = title;
    m_toolTipDescription = description;
    // The timer changes the tool tip every second. Hosts keep a copy and read the tool tip again
    // when told; one that has not read it since the last word knows its copy is old already,
    // and a host that reads it only when it shows it always gets the current one.
    if (m_toolTipAnnounced)
        return;
    m_toolTipAnnounced = m_exported;
    emit m_adaptor->NewToolTip();
}

void StatusNotifierItem::show()
{
    if (m_shown)
        return;
    m_shown = true;
    QDBusConnection bus = connectionFor(m_connectionName);
    if (!bus.isConnected())
        return;
    m_exported = bus.registerObject(objectPath, m_adaptor,
                     QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
                         | QDBusConnection::ExportAllProperties)
        && bus.registerService(m_serviceName);
    if (!m_exported) {
        bus.unregisterObject(objectPath);
        return;
    }
    // Before the watcher hears of the item: a host reads Menu once, when the item comes.
    exportMenu();
    // A desktop shell that restarts (or is replaced) brings a new watcher, which knows nothing of us.
    m_watcherWatch = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &newOwner) {
            if (!newOwner.isEmpty())
                registerWithWatcher();
        });
    registerWithWatcher();
}

void StatusNotifierItem::registerWithWatcher()
{
    // A new host reads everything afresh and is told of the next change.
    m_toolTipAnnounced = false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, watcherPath, watcherInterface, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // Without a watcher now, the service watcher brings the next one here.
    connectionFor(m_connectionName).asyncCall(call);
}

QList<Pixmap> StatusNotifierItem::pixmapsFor(const QImage &image)
{
    if (image.isNull())
        return {};
    const auto toPixmap = [](const QImage &picture) {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        Pixmap pixmap { argb.width(), argb.height(), QByteArray(qsizetype(argb.width()) * argb.height() * 4, '\0') };
        uchar *out = reinterpret_cast<uchar *>(pixmap.argb.data());
        for (int y = 0; y < argb.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x, out += 4)
                qToBigEndian<quint32>(line[x], out);
        }
        return pixmap;
    };
    QList<Pixmap> pixmaps { toPixmap(image) };
    const qreal ratio = image.devicePixelRatio();
    if (ratio > 1.0) {
        const QSize single(qMax(1, qRound(image.width() / ratio)), qMax(1, qRound(image.height() / ratio)));
        pixmaps.append(toPixmap(image.scaled(single, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    return pixmaps;
}

QString StatusNotifierItem::labelGuide(const QString &label)
{
    QString guide = label;
    for (QChar &c : guide) {
        if (c.isDigit())
            c = u'0';
    }
    return guide;
}

bool StatusNotifierItem::hostAvailable(const QString &busAddress)
{
    QString connectionName;
    if (!busAddress.isEmpty()) {
        connectionName = QStringLiteral("zy-status-host-check");
        QDBusConnection::connectToBus(busAddress, connectionName);
    }
    QDBusConnection bus = connectionFor(connectionName);
    bool available = false;
    // Asked only of a watcher that runs, so that the check never starts one and never waits for it.
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(watcherService).value()) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
        const QDBusMessage reply = bus.call(get, QDBus::Block, hostCheckTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            available = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
    }
    if (!connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName);
    return available;
}

#include "StatusNotifierItem.moc"
