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
    bool startApplication(const QString &desktopFile) override
    {
        started.append(desktopFile);
        return true;
    }

    bool pageAvailable = true;
    QList<Page> opened;
    QStringList started;
};
