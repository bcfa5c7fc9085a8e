#pragma once

#include "platform/OpenWith.h"

// The desktop portal's OpenURI interface: available once the portal has answered a question
// about its version; OpenFile with "ask" set, so the user always gets the chooser.
class OpenWithPortal : public OpenWith
{
    Q_OBJECT

public:
    // An empty bus name is the user's session bus; tests pass a private bus's connection name.
    explicit OpenWithPortal(const QString &busName = QString(), QObject *parent = nullptr);

    bool available() const override { return m_available; }
    bool openFile(const QString &path) override;

private:
    QString m_busName;
    bool m_available = false;
};
