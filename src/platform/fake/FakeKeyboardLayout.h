#pragma once

#include "platform/KeyboardLayout.h"

#include <QHash>

// A layout that types exactly what the test puts in it.
class FakeKeyboardLayout : public KeyboardLayout
{
public:
    QString character(quint32 xKeyCode) const override
    {
        ++asked;
        return characters.value(xKeyCode);
    }

    QHash<quint32, QString> characters;
    mutable int asked = 0;
};
