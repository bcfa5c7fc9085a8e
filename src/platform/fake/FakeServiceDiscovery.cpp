/*
 * Drives service discovery from memory. browse() and advertise() give ownership to the caller and
 * keep only weak pointers, through which setResults() and setDaemonState() later reach whatever is
 * still alive. Both setters also store their value, which is what objects made afterwards start
 * from.
 */
#include "platform/fake/FakeServiceDiscovery.h"

#include <QRegularExpression>

void FakeServiceAdvertisement::collide()
{
    // The daemon probes the next name before it is published again.
    if (m_state == DiscoveryState::ready)
        setState(DiscoveryState::waiting);
    if (m_drawName) {
        m_name = m_drawName();
        emit nameChanged(m_name);
        return;
    }
    // Without a name drawer the number counts up: "Ana" becomes "Ana #2", then "Ana #3". The
    // greedy first group means only the last " #" and its digits count as the number.
    static const QRegularExpression numbered(QStringLiteral("^(.*) #(\\d+)$"));
    const QRegularExpressionMatch match = numbered.match(m_name);
    m_name = match.hasMatch()
        ? match.captured(1) + QStringLiteral(" #") + QString::number(match.captured(2).toInt() + 1)
        : m_name + QStringLiteral(" #2");
    emit nameChanged(m_name);
}

std::unique_ptr<ServiceBrowser> FakeServiceDiscovery::browse(const QString &type)
{
    ++m_browseCount;
    // With the daemon not ready a new browser starts empty, though m_results is kept for browsers
    // made once it is.
    auto browser = std::make_unique<FakeServiceBrowser>(
        type, m_daemon == DiscoveryState::ready ? m_results : QList<DiscoveredService>(), m_daemon);
    m_browsers.append(browser.get());
    return browser;
}

std::unique_ptr<ServiceAdvertisement> FakeServiceDiscovery::advertise(const QString &name, const QString &type,
    quint16 port, const QList<QPair<QString, QString>> &txt, NameDrawer drawName)
{
    ++m_advertiseCount;
    auto advertisement
        = std::make_unique<FakeServiceAdvertisement>(name, type, port, txt, m_daemon, std::move(drawName));
    m_advertisements.append(advertisement.get());
    return advertisement;
}

void FakeServiceDiscovery::setResults(const QList<DiscoveredService> &results)
{
    m_results = results;
    for (FakeServiceBrowser *browser : browsers())
        browser->setResults(results);
}

void FakeServiceDiscovery::setDaemonState(DiscoveryState state)
{
    // Stored before anyone is told, so a browser or advertisement created by a slot during these
    // loops already starts in the new state.
    m_daemon = state;
    for (FakeServiceBrowser *browser : browsers())
        browser->setState(state);
    for (FakeServiceAdvertisement *advertisement : advertisements())
        advertisement->setState(state);
}

QList<FakeServiceBrowser *> FakeServiceDiscovery::browsers() const
{
    QList<FakeServiceBrowser *> live;
    // A QPointer turns null when its object is deleted, so dead entries are skipped here but stay
    // in m_browsers.
    for (const auto &browser : m_browsers)
        if (browser)
            live.append(browser);
    return live;
}

QList<FakeServiceAdvertisement *> FakeServiceDiscovery::advertisements() const
{
    QList<FakeServiceAdvertisement *> live;
    for (const auto &advertisement : m_advertisements)
        if (advertisement)
            live.append(advertisement);
    return live;
}
