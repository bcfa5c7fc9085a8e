#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

// One running Zy per user session. The first launch owns the program's name on the session bus;
// a later launch hands its zy:// links (or a plain "open") to it and leaves.
class AppInstance : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AppInstance() override = default;

    enum class Claim {
        primary, // this process runs Zy
        forwarded, // another instance runs; the links went to it
        unavailable // no session bus: run alone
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
