#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// What the accessibility-bus bridge knows about browsers without asking one: which browsers it
// can read and under which document attribute each keeps the address, how an address shrinks
// to its host, and when a browser that stopped answering may be asked again.
namespace AtspiBrowser {

// Browsers of one family expose their tabs the same way.
enum class Family {
    none,
    chromium,
    firefox,
};

// The family of the browser with this app id; none for a browser the bridge cannot read.
Family familyOf(const QString &appId);

// The document attribute that holds the page's address in this family ("URI" in Chromium,
// "DocURL" in Firefox); empty for none.
QString addressAttribute(Family family);

// The host of an address, lower case, or none when it has no host (file:, about:, data:,
// empty, unparsable). Everything else of the address is dropped here.
std::optional<QString> hostOf(const QString &address);

// Keeps browsers that did not answer in time out of the next reads for a while, so a hung or
// stopped one costs one time budget per period instead of one per tick. The wait doubles
// while it keeps failing, up to a limit, and ends with the first answer.
class Backoff
{
public:
    // `now` gives monotonic milliseconds.
    explicit Backoff(std::function<qint64()> now);

    static constexpr qint64 firstWaitMs = 5000;
    static constexpr qint64 longestWaitMs = 60000;

    // Whether `key` may be asked now.
    bool allows(const QString &key) const;
    // `key` did not answer in time: skip it for the next wait.
    void failed(const QString &key);
    // `key` answered: ask it again at once from now on.
    void answered(const QString &key);
    // Forgets every key (a new bus, where old names mean nothing).
    void clear();

private:
    struct Entry
    {
        qint64 until = 0;
        qint64 wait = 0;
    };
    std::function<qint64()> m_now;
    QHash<QString, Entry> m_entries;
};

} // namespace AtspiBrowser
