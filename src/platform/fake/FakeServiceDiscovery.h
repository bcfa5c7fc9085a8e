#pragma once

#include "platform/ServiceDiscovery.h"

#include <QPointer>

#include <functional>

// A browser whose results and state a test sets.
class FakeServiceBrowser : public ServiceBrowser
{
    Q_OBJECT

public:
    FakeServiceBrowser(QString type, QList<DiscoveredService> results, DiscoveryState state)
        : m_type(std::move(type))
        , m_results(std::move(results))
        , m_state(state)
    { }

    QList<DiscoveredService> results() const override { return m_results; }
    DiscoveryState state() const override { return m_state; }
    void preferNames(const QStringList &names) override { m_preferred = names; }
    void resolveAgain(const QString &name) override
    {
        m_resolvedAgain.append(name);
        if (onResolveAgain)
            onResolveAgain(name);
    }
    // What the test plays the daemon doing when a service is resolved again.
    std::function<void(const QString &name)> onResolveAgain;
    int unresolvedCount() const override { return m_unresolved; }
    // The names resolveAgain was asked for, oldest first.
    const QStringList &resolvedAgain() const { return m_resolvedAgain; }
    // Services still being resolved, as the test plays them.
    void setUnresolvedCount(int count)
    {
        if (count == m_unresolved)
            return;
        m_unresolved = count;
        emit resolvingChanged();
    }
    const QString &type() const { return m_type; }
    // What the browser was last told to resolve first.
    const QStringList &preferred() const { return m_preferred; }

    // Reported even when unchanged, as a real browser may.
    void setResults(const QList<DiscoveredService> &results)
    {
        m_results = results;
        emit resultsChanged();
    }
    void setState(DiscoveryState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        emit stateChanged(state);
    }

private:
    QString m_type;
    QList<DiscoveredService> m_results;
    DiscoveryState m_state;
    QStringList m_preferred;
    QStringList m_resolvedAgain;
    int m_unresolved = 0;
};

// An advertisement that records what was asked and takes the states and clashes a test gives.
class FakeServiceAdvertisement : public ServiceAdvertisement
{
    Q_OBJECT

public:
    FakeServiceAdvertisement(QString name, QString type, quint16 port, QList<QPair<QString, QString>> txt,
        DiscoveryState state, ServiceDiscovery::NameDrawer drawName = {})
        : m_drawName(std::move(drawName))
        , m_name(std::move(name))
        , m_type(std::move(type))
        , m_port(port)
        , m_txt(std::move(txt))
        , m_state(state)
    { }

    QString name() const override { return m_name; }
    DiscoveryState state() const override { return m_state; }
    const QString &type() const { return m_type; }
    quint16 port() const { return m_port; }
    const QList<QPair<QString, QString>> &txt() const { return m_txt; }

    void setState(DiscoveryState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        emit stateChanged(state);
    }
    // Another machine holds the name: the next one is taken, as the daemon would ("Ana #2"), or
    // one drawn afresh when the advertisement was made with a way to draw names; a published
    // advertisement is waiting again until the test says it is ready.
    void collide();

private:
    ServiceDiscovery::NameDrawer m_drawName;
    QString m_name;
    QString m_type;
    quint16 m_port;
    QList<QPair<QString, QString>> m_txt;
    DiscoveryState m_state;
};

// Discovery without a network. Browsers start with results() and the daemon's state given here;
// everything made is kept (weakly) for the test to drive.
class FakeServiceDiscovery : public ServiceDiscovery
{
    Q_OBJECT

public:
    using ServiceDiscovery::ServiceDiscovery;

    std::unique_ptr<ServiceBrowser> browse(const QString &type) override;
    std::unique_ptr<ServiceAdvertisement> advertise(const QString &name, const QString &type, quint16 port,
        const QList<QPair<QString, QString>> &txt, NameDrawer drawName = {}) override;

    // What new browsers start with, and what the live ones are given.
    void setResults(const QList<DiscoveredService> &results);
    // ready, or noDaemon to play a stopped daemon; given to everything live and made later.
    void setDaemonState(DiscoveryState state);

    // The live ones, oldest first; deleted ones drop out.
    QList<FakeServiceBrowser *> browsers() const;
    QList<FakeServiceAdvertisement *> advertisements() const;
    int browseCount() const { return m_browseCount; }
    int advertiseCount() const { return m_advertiseCount; }

private:
    QList<DiscoveredService> m_results;
    DiscoveryState m_daemon = DiscoveryState::ready;
    QList<QPointer<FakeServiceBrowser>> m_browsers;
    QList<QPointer<FakeServiceAdvertisement>> m_advertisements;
    int m_browseCount = 0;
    int m_advertiseCount = 0;
};
