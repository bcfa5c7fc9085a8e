#pragma once

#include "platform/GlobalHotKeys.h"

#include <QHash>

#include <memory>

class XConnection;

// Global hot keys as passive key grabs on the root window. Each combination is grabbed four
// times, with and without Caps Lock and Num Lock, so that neither lock stops it. The bits of
// Alt, Super and Num Lock are read from the server's modifier mapping.
class GlobalHotKeysX11 : public GlobalHotKeys
{
    Q_OBJECT

public:
    explicit GlobalHotKeysX11(std::shared_ptr<XConnection> x, QObject *parent = nullptr);
    ~GlobalHotKeysX11() override;

    bool installHandler() override;
    bool grab(quint32 id, quint32 keyCode, quint32 modifiers) override;
    void release(quint32 id) override;

    // The X modifier bits found for Alt, Super and Num Lock (0: none on this keyboard).
    quint16 altBit() const { return m_alt; }
    quint16 superBit() const { return m_super; }
    quint16 numLockBit() const { return m_numLock; }

private:
    struct Grab
    {
        quint8 key = 0;
        quint16 state = 0;
    };
    void readModifierMapping();
    bool grabOnServer(const Grab &grab);
    void ungrabOnServer(const Grab &grab);
    std::optional<Grab> toX(quint32 keyCode, quint32 modifiers) const;
    void onKeyPress(quint8 key, quint16 state, quint32 time);
    void onKeyRelease(quint8 key, quint32 time);
    void onConnected();

    std::shared_ptr<XConnection> m_x;
    bool m_installed = false;
    quint16 m_alt = 0;
    quint16 m_super = 0;
    quint16 m_numLock = 0;
    // Each registration's stored combo and its grab as last made.
    struct Registration
    {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        Grab grab;
        bool held = false;
    };
    QHash<quint32, Registration> m_registrations;
    // A held key repeats as a release and a press with the same time (this connection never asks
    // for detectable repeat): such a press is no new one, so one hold fires once.
    quint8 m_releasedKey = 0;
    quint32 m_releasedAt = 0;
};
