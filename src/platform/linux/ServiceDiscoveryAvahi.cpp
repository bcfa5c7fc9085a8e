#include "platform/linux/ServiceDiscoveryAvahi.h"

#include "platform/TxtRecord.h"
#include "platform/linux/AvahiQtPoll.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <net/if.h>

#include <algorithm>
#include <deque>
#include <list>
#include <optional>
#include <vector>

namespace {
// Problems are told once each (info); what is tried again on its own, only when asked for (debug).
Q_LOGGING_CATEGORY(lcDiscovery, "zy.discovery", QtInfoMsg)

// How long to wait before resolving again after a resolve failed.
constexpr int resolveRetryMs = 5000;
// Resolvers alive at once in one browser. avahi-daemon lets one client hold only so many objects
// (objects-per-client-max, 1,024 by default), and a crowd of advertisements, each heard over
// IPv4 and IPv6, can be more than that: a resolver per advertisement would use them up and leave
// every later one unresolved for good. So advertisements wait their turn and a resolver is let
// go as soon as it has answered.
constexpr int resolversAtOnce = 16;
} // namespace

// The one client: made at once, made again after the daemon or the bus went away. Users learn of
// a new running client through running(), and of the end of the old one through gone(), after
// which every pointer they hold into it is dead (freeing the client frees its objects).
class AvahiConnection : public QObject
{
    Q_OBJECT

public:
    explicit AvahiConnection(int retryMs)
        : m_retryMs(retryMs)
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &AvahiConnection::restart);
        start();
    }

    ~AvahiConnection() override
    {
        if (m_client)
            avahi_client_free(m_client);
    }

    AvahiClient *client() const { return m_state == DiscoveryState::ready ? m_client : nullptr; }
    DiscoveryState state() const { return m_state; }

signals:
    void running();
    // The host name is being registered again (after a clash): entry groups must be reset.
    void reregistering();
    void gone();
    void stateChanged(DiscoveryState state);

private:
    void setState(DiscoveryState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        // A problem that comes back after a good spell is news again.
        if (state == DiscoveryState::ready)
            m_loggedProblem.clear();
        emit stateChanged(state);
    }

    // Once per problem, not once per retry: without a system bus the same failure repeats every
    // few seconds for as long as the program runs.
    void logProblem(const char *what, int error)
    {
        const QString problem
            = QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(avahi_strerror(error));
        if (problem == m_loggedProblem)
            return;
        m_loggedProblem = problem;
        qCInfo(lcDiscovery).noquote() << problem;
    }

    void start()
    {
        if (m_client)
            return;
        int error = 0;
        AvahiClient *client
            = avahi_client_new(m_poll.api(), AVAHI_CLIENT_NO_FAIL, &AvahiConnection::changed, this, &error);
        if (!client) {
            // Without a system bus even NO_FAIL cannot wait; ask again later.
            logProblem("no Avahi client", error);
            m_pendingRunning = false;
            setState(DiscoveryState::noDaemon);
            m_retry.start(m_retryMs);
            return;
        }
        m_client = client;
        if (m_pendingRunning) {
            m_pendingRunning = false;
            emit running();
        }
    }

    // A failed client is freed from the event loop, never inside its own callback, and the users
    // drop their pointers into it first.
    void restart()
    {
        emit gone();
        if (m_client) {
            avahi_client_free(m_client);
            m_client = nullptr;
        }
        start();
    }

    static void changed(AvahiClient *client, AvahiClientState state, void *userdata)
    {
        auto *self = static_cast<AvahiConnection *>(userdata);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            self->setState(DiscoveryState::ready);
            // Called from inside avahi_client_new the first time, before m_client is set.
            if (self->m_client == client)
                emit self->running();
            else
                self->m_pendingRunning = true;
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            if (self->m_state == DiscoveryState::ready)
                emit self->reregistering();
            self->setState(DiscoveryState::waiting);
            break;
        case AVAHI_CLIENT_CONNECTING:
            self->setState(DiscoveryState::noDaemon);
            break;
        case AVAHI_CLIENT_FAILURE: {
            const int error = avahi_client_errno(client);
            self->logProblem("Avahi client failed", error);
            self->setState(DiscoveryState::noDaemon);
            // A daemon that went away is waited for by a new client at once; anything else
            // (the bus refused us) is asked again later, not in a loop.
            self->m_retry.start(error == AVAHI_ERR_DISCONNECTED ? 0 : self->m_retryMs);
            break;
        }
        }
    }

    // Declared first: freed last, after the client whose watches it carries.
    AvahiQtPoll m_poll;
    AvahiClient *m_client = nullptr;
    DiscoveryState m_state = DiscoveryState::waiting;
    bool m_pendingRunning = false;
    int m_retryMs;
    QTimer m_retry;
    QString m_loggedProblem;
};

namespace {

bool lostDaemon(int error)
{
    return error == AVAHI_ERR_DISCONNECTED || error == AVAHI_ERR_NO_DAEMON || error == AVAHI_ERR_DBUS_ERROR;
}

QString scopedAddress(const AvahiAddress *address, AvahiIfIndex interface)
{
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, address);
    QString result = QString::fromLatin1(text);
    const uint8_t *bytes = address->data.ipv6.address;
    if (address->proto == AVAHI_PROTO_INET6 && bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80) {
        char name[IF_NAMESIZE] = {};
        result += u'%';
        result += if_indextoname(unsigned(interface), name) ? QString::fromLatin1(name) : QString::number(interface);
    }
    return result;
}

// In the order of the record on the wire, so that the first of a repeated key is the one kept.
QList<QByteArray> entriesOf(AvahiStringList *list)
{
    QList<QByteArray> entries;
    for (AvahiStringList *l = list; l; l = avahi_string_list_get_next(l))
        entries.append(QByteArray(
            reinterpret_cast<const char *>(avahi_string_list_get_text(l)), qsizetype(avahi_string_list_get_size(l))));
    return entries;
}

class AvahiBrowser : public ServiceBrowser
{
public:
    AvahiBrowser(std::shared_ptr<AvahiConnection> connection, const QString &type)
        : m_connection(std::move(connection))
        , m_type(type.toUtf8())
    {
        connect(m_connection.get(), &AvahiConnection::running, this, &AvahiBrowser::begin);
        connect(m_connection.get(), &AvahiConnection::gone, this, &AvahiBrowser::forget);
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] {
            resolveDue();
            tellResolving();
        });
        connect(m_connection.get(), &AvahiConnection::stateChanged, this, [this](DiscoveryState state) {
            if (state == DiscoveryState::noDaemon)
                setState(state);
        });
        if (m_connection->state() == DiscoveryState::noDaemon)
            m_state = DiscoveryState::noDaemon;
        begin();
    }

    // Pointers into a client are dropped when it goes (freeing it frees them), so any left are
    // ours to free.
    ~AvahiBrowser() override
    {
        for (Item &item : m_items)
            if (item.resolver)
                avahi_service_resolver_free(item.resolver);
        if (m_browser)
            avahi_service_browser_free(m_browser);
    }

    void preferNames(const QStringList &names) override
    {
        m_preferred = QSet<QString>(names.cbegin(), names.cend());
        // The waiting ones change queues, each keeping its place in the order heard.
        std::vector<Item *> waiting(m_firstTries.begin(), m_firstTries.end());
        waiting.insert(waiting.end(), m_preferredFirstTries.begin(), m_preferredFirstTries.end());
        std::sort(waiting.begin(), waiting.end(), [](const Item *a, const Item *b) { return a->queued < b->queued; });
        m_firstTries.clear();
        m_preferredFirstTries.clear();
        for (Item &item : m_items)
            item.preferred = isPreferred(item);
        for (Item *item : waiting) {
            item->queue = item->preferred ? Queue::preferred : Queue::first;
            queueOf(item->queue)->push_back(item);
        }
        resolveDue();
        tellResolving();
    }

    void resolveAgain(const QString &name) override
    {
        for (Item &item : m_items) {
            // One not listed yet is resolved anyway, or waits for its retry; one being resolved
            // will answer as things are now.
            if (!item.result || item.resolver || item.queue != Queue::none || item.endpoint.name != name)
                continue;
            setQueue(item, Queue::again);
        }
        resolveDue();
        tellResolving();
    }

    int unresolvedCount() const override { return m_unresolved; }

    QList<DiscoveredService> results() const override
    {
        QList<DiscoveredService> found;
        for (const Item &item : m_items)
            if (item.result)
                found.append(*item.result);
        return found;
    }

    DiscoveryState state() const override { return m_state; }

private:
    // Where an item waits for a resolver: resolved ones asked again go first, then the first
    // tries of preferred names, then the others' first tries.
    enum class Queue { none, again, preferred, first };

    struct Item
    {
        AvahiBrowser *browser = nullptr;
        ServiceEndpoint endpoint;
        AvahiIfIndex interface = AVAHI_IF_UNSPEC;
        AvahiProtocol protocol = AVAHI_PROTO_UNSPEC;
        QByteArray name, type, domain;
        AvahiServiceResolver *resolver = nullptr;
        std::optional<DiscoveredService> result;
        Queue queue = Queue::none;
        // When it was queued, to keep the order heard when queues are sorted anew.
        quint64 queued = 0;
        bool preferred = false;
        // Counted in unresolvedCount().
        bool unresolved = false;
        // A resolve failed: tried again from then on.
        std::optional<QDeadlineTimer> retryAt;
    };

    void setState(DiscoveryState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        emit stateChanged(state);
    }

    void begin()
    {
        AvahiClient *client = m_connection->client();
        if (!client || m_browser)
            return;
        m_browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, m_type.constData(), nullptr,
            AvahiLookupFlags(0), &AvahiBrowser::browsed, this);
        if (!m_browser) {
            qCInfo(lcDiscovery) << "cannot browse:" << avahi_strerror(avahi_client_errno(client));
            setState(DiscoveryState::failed);
            return;
        }
        setState(DiscoveryState::waiting);
    }

    void forget()
    {
        m_browser = nullptr;
        for (Item &item : m_items)
            item.resolver = nullptr;
        const bool hadResults = !results().isEmpty();
        m_items.clear();
        m_again.clear();
        m_preferredFirstTries.clear();
        m_firstTries.clear();
        m_resolving = 0;
        m_unresolved = 0;
        m_retry.stop();
        setState(DiscoveryState::noDaemon);
        QPointer<AvahiBrowser> alive(this);
        if (hadResults)
            emit resultsChanged();
        if (alive)
            tellResolving();
    }

    bool isPreferred(const Item &item) const
    {
        return !m_preferred.isEmpty() && m_preferred.contains(item.endpoint.name);
    }

    std::deque<Item *> *queueOf(Queue queue)
    {
        switch (queue) {
        case Queue::again:
            return &m_again;
        case Queue::preferred:
            return &m_preferredFirstTries;
        case Queue::first:
            return &m_firstTries;
        case Queue::none:
            break;
        }
        return nullptr;
    }

    // Keeps unresolvedCount() as the item now stands: waiting for a resolve or being resolved,
    // for the first time or, listed already, again (a join that asked waits for the answer). A
    // failed first try waiting for its retry is not counted. Counted as things change, so a crowd
    // costs nothing more per service.
    void recount(Item &item)
    {
        const bool unresolved = item.queue != Queue::none || item.resolver;
        if (unresolved != item.unresolved) {
            item.unresolved = unresolved;
            m_unresolved += unresolved ? 1 : -1;
        }
    }

    // Puts the item at the back of a queue, or takes it out of the one it is in.
    void setQueue(Item &item, Queue queue)
    {
        if (std::deque<Item *> *from = queueOf(item.queue))
            from->erase(std::find(from->begin(), from->end(), &item));
        item.queue = queue;
        if (std::deque<Item *> *to = queueOf(queue)) {
            to->push_back(&item);
            item.queued = ++m_queuedSoFar;
        }
        recount(item);
    }

    void enqueueFirstTry(Item &item) { setQueue(item, item.preferred ? Queue::preferred : Queue::first); }

    // The next service to resolve: one asked again, then one of a preferred name, else by turns
    // the oldest and the newest heard, so that neither a crowd heard before a room nor one heard
    // after it holds it back. Taken out of its queue.
    Item *takeNext()
    {
        std::deque<Item *> *queue = !m_again.empty() ? &m_again
            : !m_preferredFirstTries.empty()         ? &m_preferredFirstTries
                                                     : &m_firstTries;
        bool newest = false;
        if (queue == &m_firstTries) {
            m_newestNext = !m_newestNext;
            newest = m_newestNext;
        }
        Item *item = newest ? queue->back() : queue->front();
        if (newest)
            queue->pop_back();
        else
            queue->pop_front();
        item->queue = Queue::none;
        return item;
    }

    // Starts resolvers for waiting services while fewer than resolversAtOnce are alive.
    void resolveDue()
    {
        AvahiClient *client = m_connection->client();
        if (!client)
            return;
        // Failed ones whose wait is over queue again, at the newest end.
        std::optional<qint64> nextRetryMs;
        for (Item &item : m_items) {
            if (!item.retryAt)
                continue;
            if (item.retryAt->hasExpired()) {
                item.retryAt.reset();
                enqueueFirstTry(item);
            } else {
                const qint64 left = item.retryAt->remainingTime();
                nextRetryMs = nextRetryMs ? std::min(*nextRetryMs, left) : left;
            }
        }
        if (nextRetryMs && (!m_retry.isActive() || m_retry.remainingTime() > *nextRetryMs))
            m_retry.start(int(*nextRetryMs) + 1);
        while (m_resolving < resolversAtOnce
            && !(m_again.empty() && m_preferredFirstTries.empty() && m_firstTries.empty())) {
            Item &item = *takeNext();
            // Asked over the IP version it was heard on, so an IPv6 result gives an IPv6 address.
            item.resolver = avahi_service_resolver_new(client, item.interface, item.protocol, item.name.constData(),
                item.type.constData(), item.domain.constData(), item.protocol, AvahiLookupFlags(0),
                &AvahiBrowser::resolved, &item);
            if (item.resolver)
                ++m_resolving;
            else if (!item.result)
                retryLater(item);
            recount(item);
        }
    }

    void retryLater(Item &item)
    {
        item.retryAt = QDeadlineTimer(resolveRetryMs);
        if (!m_retry.isActive() || m_retry.remainingTime() > resolveRetryMs)
            m_retry.start(resolveRetryMs);
    }

    // The item's resolver is let go: it answered or failed (Avahi allows freeing it inside its
    // own callback), or its service went.
    void release(Item &item)
    {
        if (!item.resolver)
            return;
        avahi_service_resolver_free(item.resolver);
        item.resolver = nullptr;
        --m_resolving;
    }

    // resolvingChanged, once for whatever changed since it was last told.
    void tellResolving()
    {
        if (m_unresolved == m_toldUnresolved)
            return;
        m_toldUnresolved = m_unresolved;
        emit resolvingChanged();
    }

    static void browsed(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
        const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *userdata)
    {
        auto *self = static_cast<AvahiBrowser *>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            ServiceEndpoint endpoint { QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain),
                int(interface), protocol == AVAHI_PROTO_INET6 };
            for (const Item &item : self->m_items)
                if (item.endpoint == endpoint)
                    return;
            Item &item = self->m_items.emplace_back();
            item.browser = self;
            item.endpoint = endpoint;
            item.interface = interface;
            item.protocol = protocol;
            item.name = name;
            item.type = type;
            item.domain = domain;
            item.preferred = self->isPreferred(item);
            self->enqueueFirstTry(item);
            self->resolveDue();
            self->tellResolving();
            break;
        }
        case AVAHI_BROWSER_REMOVE: {
            const ServiceEndpoint endpoint { QString::fromUtf8(name), QString::fromUtf8(type),
                QString::fromUtf8(domain), int(interface), protocol == AVAHI_PROTO_INET6 };
            for (auto it = self->m_items.begin(); it != self->m_items.end(); ++it) {
                if (it->endpoint != endpoint)
                    continue;
                const bool wasResolving = it->resolver != nullptr;
                self->release(*it);
                self->setQueue(*it, Queue::none);
                const bool wasListed = it->result.has_value();
                self->m_items.erase(it);
                if (wasResolving)
                    self->resolveDue();
                QPointer<AvahiBrowser> alive(self);
                if (wasListed)
                    emit self->resultsChanged();
                if (alive)
                    self->tellResolving();
                break;
            }
            break;
        }
        case AVAHI_BROWSER_ALL_FOR_NOW:
            self->setState(DiscoveryState::ready);
            break;
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        case AVAHI_BROWSER_FAILURE:
            // A lost daemon is the connection's to report.
            if (self->m_connection->client() && !lostDaemon(avahi_client_errno(self->m_connection->client())))
                self->setState(DiscoveryState::failed);
            break;
        }
    }

    static void resolved(AvahiServiceResolver *resolver, AvahiIfIndex interface, AvahiProtocol,
        AvahiResolverEvent event, const char *, const char *, const char *, const char *hostName,
        const AvahiAddress *address, uint16_t port, AvahiStringList *txt, AvahiLookupResultFlags, void *userdata)
    {
        auto *item = static_cast<Item *>(userdata);
        AvahiBrowser *self = item->browser;
        Q_ASSERT(item->resolver == resolver);
        Q_UNUSED(resolver);
        // Answered or failed, the resolver goes at once and the next service takes its place. A
        // listed service stays as it was answered until it is resolved again (resolveAgain): its
        // address may change while its advertisement stays. What it answered is read before the
        // resolver goes.
        std::optional<DiscoveredService> found;
        if (event == AVAHI_RESOLVER_FAILURE) {
            // Tried again a while later; told for whoever follows why a service is late to show.
            qCDebug(lcDiscovery).noquote()
                << "resolving" << QString::fromUtf8(item->name) << "over" << (item->endpoint.ipv6 ? "IPv6" : "IPv4")
                << "failed:" << avahi_strerror(avahi_client_errno(avahi_service_resolver_get_client(resolver)));
        } else {
            found.emplace();
            found->endpoint = item->endpoint;
            found->hostName = QString::fromUtf8(hostName);
            found->address = scopedAddress(address, interface);
            found->port = port;
            found->txt = TxtRecord::parse(entriesOf(txt));
        }
        self->release(*item);
        // A listed service whose new resolve failed keeps what it had: the join that asked tries
        // it again when it wants to.
        if (!found && !item->result)
            self->retryLater(*item);
        const bool changed = found && item->result != found;
        if (changed)
            item->result = found;
        self->recount(*item);
        self->resolveDue();
        QPointer<AvahiBrowser> alive(self);
        if (changed)
            emit self->resultsChanged();
        if (alive)
            self->tellResolving();
    }

    std::shared_ptr<AvahiConnection> m_connection;
    QByteArray m_type;
    AvahiServiceBrowser *m_browser = nullptr;
    // A list, so that an item stays where its resolver's userdata points; in the order heard.
    std::list<Item> m_items;
    // Waiting for a resolver, each oldest first (Queue).
    std::deque<Item *> m_again;
    std::deque<Item *> m_preferredFirstTries;
    std::deque<Item *> m_firstTries;
    quint64 m_queuedSoFar = 0;
    int m_resolving = 0;
    int m_unresolved = 0;
    int m_toldUnresolved = 0;
    bool m_newestNext = false;
    // The preferred names, exactly: a name renamed after a clash ("Ana #2") is anyone's to take.
    QSet<QString> m_preferred;
    // Wakes the failed ones when their wait is over.
    QTimer m_retry;
    DiscoveryState m_state = DiscoveryState::waiting;
};

class AvahiAdvertisement : public ServiceAdvertisement
{
public:
    AvahiAdvertisement(std::shared_ptr<AvahiConnection> connection, const QString &name, const QString &type,
        quint16 port, const QList<QPair<QString, QString>> &txt, ServiceDiscovery::NameDrawer drawName)
        : m_connection(std::move(connection))
        , m_drawName(std::move(drawName))
        , m_name(TxtRecord::serviceName(name))
        , m_type(type.toUtf8())
        , m_port(port)
        , m_txt(TxtRecord::encode(txt))
    {
        connect(m_connection.get(), &AvahiConnection::running, this, &AvahiAdvertisement::publish);
        connect(m_connection.get(), &AvahiConnection::reregistering, this, [this] {
            if (m_group)
                avahi_entry_group_reset(m_group);
            setState(DiscoveryState::waiting);
        });
        connect(m_connection.get(), &AvahiConnection::gone, this, [this] {
            m_group = nullptr;
            setState(DiscoveryState::noDaemon);
        });
        connect(m_connection.get(), &AvahiConnection::stateChanged, this, [this](DiscoveryState state) {
            if (state == DiscoveryState::noDaemon)
                setState(state);
        });
        if (m_connection->state() == DiscoveryState::noDaemon)
            m_state = DiscoveryState::noDaemon;
        publish();
    }

    ~AvahiAdvertisement() override
    {
        // Freeing the group withdraws the service.
        if (m_group)
            avahi_entry_group_free(m_group);
    }

    QString name() const override { return QString::fromUtf8(m_name); }
    DiscoveryState state() const override { return m_state; }

private:
    void setState(DiscoveryState state)
    {
        if (state == m_state || m_state == DiscoveryState::failed)
            return;
        m_state = state;
        emit stateChanged(state);
    }

    void fail(int error)
    {
        qCInfo(lcDiscovery) << "cannot publish:" << avahi_strerror(error);
        setState(DiscoveryState::failed);
    }

    void rename()
    {
        if (m_drawName) {
            m_name = TxtRecord::serviceName(m_drawName());
        } else {
            char *next = avahi_alternative_service_name(m_name.constData());
            m_name = next;
            avahi_free(next);
        }
        emit nameChanged(name());
    }

    void publish()
    {
        AvahiClient *client = m_connection->client();
        if (!client || m_state == DiscoveryState::failed)
            return;
        if (!m_group) {
            m_group = avahi_entry_group_new(client, &AvahiAdvertisement::groupChanged, this);
            if (!m_group)
                return fail(avahi_client_errno(client));
        }
        if (!avahi_entry_group_is_empty(m_group))
            return;
        // The list grows at its head, and Avahi sends it from its tail: built front to back, it
        // goes out in the given order.
        AvahiStringList *list = nullptr;
        for (const QByteArray &entry : m_txt)
            list = avahi_string_list_add_arbitrary(
                list, reinterpret_cast<const uint8_t *>(entry.constData()), size_t(entry.size()));
        int error = 0;
        // A name this daemon already publishes clashes at once; take the next one.
        for (int tries = 0; tries < 100; ++tries) {
            error = avahi_entry_group_add_service_strlst(m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                AvahiPublishFlags(0), m_name.constData(), m_type.constData(), nullptr, nullptr, m_port, list);
            if (error != AVAHI_ERR_COLLISION)
                break;
            rename();
        }
        avahi_string_list_free(list);
        if (error < 0)
            return fail(error);
        error = avahi_entry_group_commit(m_group);
        if (error < 0)
            return fail(error);
        setState(DiscoveryState::waiting);
    }

    static void groupChanged(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata)
    {
        auto *self = static_cast<AvahiAdvertisement *>(userdata);
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->setState(DiscoveryState::ready);
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Another machine holds the name: withdraw and publish under the next one.
            self->rename();
            avahi_entry_group_reset(group);
            self->m_group = group;
            self->publish();
            break;
        case AVAHI_ENTRY_GROUP_FAILURE: {
            // The daemon going away may reach the group before the client: that is no refusal,
            // and the service is published again with the next daemon.
            const int error = avahi_client_errno(avahi_entry_group_get_client(group));
            if (self->m_connection->client() && !lostDaemon(error))
                self->fail(error);
            break;
        }
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    }

    std::shared_ptr<AvahiConnection> m_connection;
    ServiceDiscovery::NameDrawer m_drawName;
    QByteArray m_name;
    QByteArray m_type;
    quint16 m_port;
    QList<QByteArray> m_txt;
    AvahiEntryGroup *m_group = nullptr;
    DiscoveryState m_state = DiscoveryState::waiting;
};

} // namespace

ServiceDiscoveryAvahi::ServiceDiscoveryAvahi(QObject *parent, std::chrono::milliseconds retry)
    : ServiceDiscovery(parent)
    , m_connection(std::make_shared<AvahiConnection>(int(retry.count())))
{ }

ServiceDiscoveryAvahi::~ServiceDiscoveryAvahi() = default;

std::unique_ptr<ServiceBrowser> ServiceDiscoveryAvahi::browse(const QString &type)
{
    return std::make_unique<AvahiBrowser>(m_connection, type);
}

std::unique_ptr<ServiceAdvertisement> ServiceDiscoveryAvahi::advertise(const QString &name, const QString &type,
    quint16 port, const QList<QPair<QString, QString>> &txt, NameDrawer drawName)
{
    return std::make_unique<AvahiAdvertisement>(m_connection, name, type, port, txt, std::move(drawName));
}

DiscoveryState ServiceDiscoveryAvahi::daemonState() const
{
    return m_connection->state();
}

#include "ServiceDiscoveryAvahi.moc"
