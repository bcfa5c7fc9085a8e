#pragma once

#include "platform/OpenWith.h"

#include <QStringList>

// A chooser the test turns on and off; it remembers the files it was handed.
class FakeOpenWith : public OpenWith
{
    Q_OBJECT

public:
    explicit FakeOpenWith(bool available = false, QObject *parent = nullptr)
        : OpenWith(parent)
        , m_available(available)
    { }

    bool available() const override { return m_available; }
    bool openFile(const QString &path) override
    {
        if (!m_available)
            return false;
        opened << path;
        return true;
    }

    void setAvailable(bool available)
    {
        if (available == m_available)
            return;
        m_available = available;
        emit availableChanged();
    }

    QStringList opened;

private:
    bool m_available = false;
};
