#pragma once

#include <QObject>
#include <QString>

// Whether Zy may see other programs' windows. Without it the program behaves as if the user
// had not allowed it to read windows: no titles, no front application.
class Trust : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Trust() override = default;

    virtual bool isTrusted() = 0;
    // A sentence for the user saying why not; empty when trusted.
    virtual QString reason() = 0;
};
