#pragma once

#include <QByteArray>

// Icon files that are hard on a decoder, for the tests of what Zy does with them.
namespace HazardIcons {

// A drawing that keeps the renderer busy for seconds: one stroked path of 150,000 corners.
inline QByteArray slowDrawing()
{
    QByteArray path = "M0 0";
    quint32 seed = 1;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return QByteArray::number((seed >> 16) % 1000 / 100.0, 'f', 2);
    };
    for (int n = 0; n < 150000; ++n)
        path += " L" + next() + " " + next();
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><path d=\"" + path
        + " Z\" fill=\"red\" stroke=\"blue\" stroke-width=\"0.5\" stroke-linejoin=\"round\"/></svg>";
}

} // namespace HazardIcons
