#pragma once

#include <QStringList>

// The numeric addresses this machine holds on its interfaces right now (IPv4 dotted, IPv6 without
// a scope), loopback included: nothing another machine advertises should aim a connection at
// them.
struct MachineAddresses
{
    static QStringList current();
};
