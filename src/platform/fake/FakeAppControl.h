#pragma once

#include "platform/AppControl.h"

#include <QList>

// App control over windows the test lists. It applies the same refusals as the real one, so a
// test of the cleanup sees protected applications left alone.
class FakeAppControl : public AppControl
{
    Q_OBJECT

public:
    using AppControl::AppControl;

    bool hide(const QString &appId, qint32 pid) override { return act(Action::hide, appId, pid, hidden); }
    bool closePolitely(const QString &appId, qint32 pid) override { return act(Action::close, appId, pid, closed); }

    QList<ControlledWindow> windows;
    qint32 ownPid = 1;
    QList<quint64> hidden; // windows asked to iconify, in order
    QList<quint64> closed; // windows asked to close, in order

private:
    bool act(Action action, const QString &appId, qint32 pid, QList<quint64> &log)
    {
        bool asked = false;
        for (const ControlledWindow &window : std::as_const(windows)) {
            if (mayActOn(window, action, appId, pid, ownPid)) {
                log.append(window.windowId);
                asked = true;
            }
        }
        return asked;
    }
};
