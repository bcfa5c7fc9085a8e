#pragma once

#include "platform/OpenApplications.h"

// Open applications a test lists by hand.
class FakeOpenApplications : public OpenApplications
{
    Q_OBJECT

public:
    using OpenApplications::OpenApplications;

    QList<OpenApplication> list() override
    {
        ++reads;
        return open;
    }

    QList<OpenApplication> open;
    int reads = 0;
};
