#pragma once

#include "companion/Costume.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// The screenshot run's pictures of the companion's own drawings: the eyes in every mood, the
// tray glyphs, the accessories, the costumes and the guests. Each shot builds its widget when asked.
namespace CompanionShots {

struct Shot
{
    // The file name without ".png".
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// "20-moods", "21-menubar-glyphs", "68-menubar-buddies", "89-accessories", "101-costumes" and
// "102-menubar-costumes", in that order, then each guest as "guest-<case>" (e.g. "guest-rubberDuck")
// in the order of its cases.
QList<Shot> shots();

// The label of a costume in the gallery, e.g. "Party hat".
QString costumeLabel(Costume costume);

}
