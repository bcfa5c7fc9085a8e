#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

// One running Zy per user session. The first launch owns the program's name on the session bus
// (and, for launches that have no bus, a lock file); a later launch hands its zy:// links (or a
// plain "open") to it and leaves.
class AppInstance : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AppInstance() override = default;

    enum class Claim {
        primary, // this process runs Zy
        forwarded, // another instance runs; the links went to it
        alreadyRunning, // another instance runs but cannot be reached (no session bus here or there)
        notAnswering, // another instance owns the name but did not take the links in time
        unavailable // nothing can tell whether another one runs: run alone
    };

    // Tries to become the one instance; when another one runs, forwards the links (a reopen
    // when there are none) and answers forwarded.
    virtual Claim claim(const QStringList &links) = 0;

    static std::unique_ptr<AppInstance> create();

signals:
    // In the primary instance: links a later launch handed over, in their order.
    void linksReceived(const QStringList &links);
    // In the primary instance: a later launch without links (the user opened Zy again).
    void reopenRequested();
};
