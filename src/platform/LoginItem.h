#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Whether Zy starts when the user logs in. The system holds this, not the settings: a change
// made here survives Zy quitting, and the state is read afresh each time it is asked for.
class LoginItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LoginItem() override = default;

    // On when Zy is set to start at login now.
    virtual bool isEnabled() const = 0;
    // Turns starting at login on or off. Absent on success, else what went wrong, in words for
    // the user.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;

    // The desktop's autostart entry for this program.
    static std::unique_ptr<LoginItem> create(QObject *parent = nullptr);
};
