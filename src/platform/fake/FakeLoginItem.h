#pragma once

#include "platform/LoginItem.h"

// Starting at login held in memory. A test may make the next changes fail with a message, and
// counts how often the system was asked.
class FakeLoginItem : public LoginItem
{
    Q_OBJECT

public:
    using LoginItem::LoginItem;

    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool on) override
    {
        calls.append(on);
        if (failure)
            return failure;
        enabled = on;
        return std::nullopt;
    }
    // Answered at once: memory is never slow.
    void readEnabled(QObject *, std::function<void(std::optional<bool>)> done) override { done(isEnabled()); }
    void changeEnabled(bool on, QObject *, std::function<void(const std::optional<QString> &)> done) override
    {
        done(setEnabled(on));
    }

    bool enabled = false;
    std::optional<QString> failure;
    QList<bool> calls;
};
