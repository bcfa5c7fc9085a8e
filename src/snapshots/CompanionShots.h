#pragma once

#include "companion/Costume.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// Two strips of the companion's own drawings for the screenshot run; the accessories, costumes
// and guests are drawn by the rewards and surprise steps. Each shot builds its widget when asked.
namespace CompanionShots {

struct Shot
{
    // The file name without ".png".
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// "20-moods" (the eyes in every mood) and "21-menubar-glyphs" (the tray glyph in every mood).
QList<Shot> shots();

// The label of a costume in the gallery, e.g. "Party hat".
QString costumeLabel(Costume costume);

}
