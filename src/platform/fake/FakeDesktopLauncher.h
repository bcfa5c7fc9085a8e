#pragma once

#include "platform/DesktopLauncher.h"

#include <QList>

// A launcher that only writes down what it was asked to open or start.
class FakeDesktopLauncher : public DesktopLauncher
{
public:
    bool canOpen(Page) override { return pageAvailable; }
    bool open(Page page) override
    {
        opened.append(page);
        return pageAvailable;
    }
    void startApplication(const QString &desktopFile, QObject *, std::function<void(bool)> done = {}) override
    {
        started.append(desktopFile);
        if (done)
            done(true);
    }

    bool pageAvailable = true;
    QList<Page> opened;
    QStringList started;
};
