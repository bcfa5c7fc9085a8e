#pragma once

#include "platform/OpenApplications.h"

class DesktopEntries;
class XConnection;

// Reads _NET_CLIENT_LIST and names each ordinary window's application through the desktop
// entries, as the activity sensing does.
class OpenApplicationsX11 : public OpenApplications
{
    Q_OBJECT

public:
    OpenApplicationsX11(
        std::shared_ptr<XConnection> x, std::shared_ptr<DesktopEntries> entries, QObject *parent = nullptr);
    ~OpenApplicationsX11() override;

    QList<OpenApplication> list() override;

private:
    std::shared_ptr<XConnection> m_x;
    std::shared_ptr<DesktopEntries> m_entries;
};
