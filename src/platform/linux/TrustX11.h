#pragma once

#include "platform/Trust.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <memory>

class XConnection;

// Trusted when an X display answers and an EWMH window manager runs on it. A Wayland session is
// never trusted: there the X display, if any, only shows X programs. An answer from a live
// connection holds until the window manager's check window goes, the root names another or the
// connection changes, so asking costs nothing while the desktop stays as it is.
class TrustX11 : public Trust
{
    Q_OBJECT

public:
    TrustX11(std::shared_ptr<XConnection> x, QProcessEnvironment environment, QObject *parent = nullptr);
    ~TrustX11() override;

    bool isTrusted() override;
    QString reason() override;

private:
    void evaluate();

    std::shared_ptr<XConnection> m_x;
    QProcessEnvironment m_environment;
    QString m_reason;
    bool m_trusted = false;
    bool m_known = false;
    // The answer came from a live connection, which announces what could change it.
    bool m_watched = false;
    QElapsedTimer m_age;
    // The window manager's check window as last confirmed; XCB_NONE when none was.
    quint32 m_lastCheckWindow = 0;
};
