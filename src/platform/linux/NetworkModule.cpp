/*
 * Looks up the network library at run time and sends the program's cryptography, connections,
 * listening and service discovery through the table of functions it hands over. Each forwarding
 * function asks entries() for that table; the first call does the search, and its outcome, found
 * or not, holds until the process ends. Without a table each function has its own fallback: random
 * bytes come from the kernel, a connection ends by itself, discovery reports no daemon, the
 * listener is null, and the remaining cryptography gives an absent or empty result.
 */
#include "platform/linux/NetworkModule.h"

#include "platform/BuddyConnection.h"
#include "platform/BuddyListener.h"
#include "platform/Crypto.h"
#include "platform/ServiceDiscovery.h"
#include "platform/linux/BuildTree.h"
#include "platform/linux/NetworkEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <sys/random.h>

#include <cerrno>

namespace {

Q_LOGGING_CATEGORY(networkLog, "zy.network")

const char *const moduleFile = "libzy_network.so";

using EntriesFunction = const NetworkEntries *(*)();

// The first module whose table is of this build's version, loaded once and kept for the life of
// the process: the objects it made live in it.
const NetworkEntries *entries()
{
    // The library that gave the table, held here so that it stays reachable.
    [[maybe_unused]] static QLibrary *library = nullptr;
    // A static's initialiser runs once, even when several threads arrive together; later calls
    // only read the pointer. A failed search is kept as well, so a module put in place afterwards
    // is not seen until the program restarts.
    static const NetworkEntries *const table = []() -> const NetworkEntries * {
        for (const QString &path : NetworkModule::candidates()) {
            // Only files that are there: QLibrary would otherwise try variations of each name.
            if (!QFileInfo(path).isFile())
                continue;
            auto *candidate = new QLibrary(path);
            if (candidate->load()) {
                // resolve() gives null when the library lacks the symbol. That case and a null
                // table both move on to the next candidate without the version warning.
                const auto function = reinterpret_cast<EntriesFunction>(candidate->resolve(networkEntriesSymbol));
                const NetworkEntries *found = function ? function() : nullptr;
                // Only the version field has been read so far; the function pointers behind it are
                // used once it matches. With 5 expected, a table that says 4 is logged, its
                // library unloaded, and the next path tried.
                if (found && found->version == networkEntriesVersion) {
                    library = candidate;
                    return found;
                }
                if (found)
                    qCWarning(networkLog).noquote()
                        << "the network module" << path << "is from another version of Zy; it is not used";
            }
            // Deleting a QLibrary does not unload it, so a rejected one is unloaded first. From
            // here on its table must not be touched.
            candidate->unload();
            delete candidate;
        }
        qCWarning(networkLog, "no network module found; buddies cannot reach the network");
        return nullptr;
    }();
    return table;
}

// A connection that could never be made: it ends as soon as it is started.
class UnreachableConnection : public BuddyConnection
{
public:
    using BuddyConnection::BuddyConnection;

    void start() override
    {
        // The zero timer emits ended() from the event loop, never inside start(), so the caller
        // can finish its own setup first. The flag is checked when the timer fires, so a cancel()
        // made in between still silences it. With this as context, deleting the connection drops
        // the call.
        QTimer::singleShot(0, this, [this] {
            if (!m_cancelled)
                emit ended();
        });
    }
    void write(const QByteArray &) override { }
    void cancel() override { m_cancelled = true; }

private:
    bool m_cancelled = false;
};

class AbsentBrowser : public ServiceBrowser
{
public:
    QList<DiscoveredService> results() const override { return {}; }
    DiscoveryState state() const override { return DiscoveryState::noDaemon; }
    void preferNames(const QStringList &) override { }
    void resolveAgain(const QString &) override { }
    int unresolvedCount() const override { return 0; }
};

class AbsentAdvertisement : public ServiceAdvertisement
{
public:
    explicit AbsentAdvertisement(QString name)
        : m_name(std::move(name))
    { }

    QString name() const override { return m_name; }
    DiscoveryState state() const override { return DiscoveryState::noDaemon; }

private:
    QString m_name;
};

// Discovery without the module: as if avahi-daemon were not running.
class AbsentDiscovery : public ServiceDiscovery
{
public:
    std::unique_ptr<ServiceBrowser> browse(const QString &) override { return std::make_unique<AbsentBrowser>(); }
    std::unique_ptr<ServiceAdvertisement> advertise(
        const QString &name, const QString &, quint16, const QList<QPair<QString, QString>> &, NameDrawer) override
    {
        return std::make_unique<AbsentAdvertisement>(name);
    }
};

// The kernel's generator, which needs no library. A handshake draws its nonce before it makes
// its connection, and a join code is drawn before the listener, so these must not fail.
std::optional<QByteArray> kernelRandomBytes(int count)
{
    // A negative count is treated as 0 and gives an empty array, not an absent one. The bytes may
    // start uninitialised because the loop overwrites each of them before the array is returned.
    QByteArray random(qMax(count, 0), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < random.size()) {
        // getrandom may deliver less than asked. If 1000 bytes are wanted and 600 come, the next
        // round asks for 400 at offset 600.
        const ssize_t got = getrandom(random.data() + filled, size_t(random.size() - filled), 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too; otherwise the loop would never advance.
        if (got <= 0)
            return std::nullopt;
        filled += got;
    }
    return random;
}

} // namespace

namespace NetworkModule {

QStringList candidates()
{
    // A path named here replaces the whole search: if it does not load, no other place is tried.
    const QString named = qEnvironmentVariable("ZY_NETWORK_MODULE");
    if (!named.isEmpty())
        return { named };
    QStringList paths;
    // applicationDirPath() needs the application object. Since entries() keeps its first result, a
    // first use before that object exists leaves these two places out for good.
    if (QCoreApplication::instance()) {
        const QDir program(QCoreApplication::applicationDirPath());
        paths << program.filePath(QString::fromLatin1(moduleFile))
              << program.filePath(QStringLiteral("../lib/zy/") + QString::fromLatin1(moduleFile));
    }
    const QString tree = BuildTree::folder();
    if (!tree.isEmpty())
        paths << tree + QLatin1Char('/') + QString::fromLatin1(moduleFile);
    // Keeps the first of equal paths, so the search order stays the same when the build folder is
    // also the program's folder.
    paths.removeDuplicates();
    return paths;
}

// Not a mere query: the first call may load the module.
bool available()
{
    return entries() != nullptr;
}

} // namespace NetworkModule

std::optional<QByteArray> Crypto::randomBytes(int count)
{
    const NetworkEntries *module = entries();
    return module ? module->randomBytes(count) : kernelRandomBytes(count);
}

std::optional<QByteArray> Crypto::aeadSeal(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &plaintext)
{
    const NetworkEntries *module = entries();
    return module ? module->aeadSeal(key, nonce, aad, plaintext) : std::nullopt;
}

std::optional<QByteArray> Crypto::aeadOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &aad, const QByteArray &sealed)
{
    const NetworkEntries *module = entries();
    return module ? module->aeadOpen(key, nonce, aad, sealed) : std::nullopt;
}

// This return type has no absent value, so a missing module shows as an empty array, as in sha256
// and hmacSha256 below. A real SHA-256 digest has 32 bytes and cannot be confused with it.
QByteArray Crypto::hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length)
{
    const NetworkEntries *module = entries();
    return module ? module->hkdfSha256(ikm, salt, info, length) : QByteArray();
}

QByteArray Crypto::sha256(const QByteArray &data)
{
    const NetworkEntries *module = entries();
    return module ? module->sha256(data) : QByteArray();
}

QByteArray Crypto::hmacSha256(const QByteArray &key, const QByteArray &data)
{
    const NetworkEntries *module = entries();
    return module ? module->hmacSha256(key, data) : QByteArray();
}

std::optional<QByteArray> Crypto::p256Reduce(const QByteArray &bytes)
{
    const NetworkEntries *module = entries();
    return module ? module->p256Reduce(bytes) : std::nullopt;
}

std::optional<QByteArray> Crypto::spake2Share(const QByteArray &scalar, const QByteArray &w, const QByteArray &blind)
{
    const NetworkEntries *module = entries();
    return module ? module->spake2Share(scalar, w, blind) : std::nullopt;
}

std::optional<QByteArray> Crypto::spake2Key(
    const QByteArray &scalar, const QByteArray &w, const QByteArray &peerBlind, const QByteArray &peerShare)
{
    const NetworkEntries *module = entries();
    return module ? module->spake2Key(scalar, w, peerBlind, peerShare) : std::nullopt;
}

std::optional<QByteArray> Crypto::x25519PublicKey(const QByteArray &privateKey)
{
    const NetworkEntries *module = entries();
    return module ? module->x25519PublicKey(privateKey) : std::nullopt;
}

std::optional<QByteArray> Crypto::x25519(const QByteArray &privateKey, const QByteArray &peerPublic)
{
    const NetworkEntries *module = entries();
    return module ? module->x25519(privateKey, peerPublic) : std::nullopt;
}

// Without the module the caller still gets an object, and learns of the failure through ended()
// after start().
BuddyConnection *BuddyConnection::create(const QString &host, quint16 port, QObject *parent)
{
    const NetworkEntries *module = entries();
    return module ? module->connectTo(host, port, parent) : new UnreachableConnection(parent);
}

// May return null, unlike the other two create() functions when the module is absent, so callers
// must check.
BuddyListener *BuddyListener::create(QObject *parent)
{
    // The room says it cannot open when there is no listener.
    const NetworkEntries *module = entries();
    return module ? module->listener(parent) : nullptr;
}

// The table hands over a plain pointer; the unique_ptr made here takes ownership of it.
std::unique_ptr<ServiceDiscovery> ServiceDiscovery::create()
{
    const NetworkEntries *module = entries();
    return std::unique_ptr<ServiceDiscovery>(module ? module->discovery() : new AbsentDiscovery);
}
