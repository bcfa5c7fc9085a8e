#pragma once

#include <QColor>

// The program's colours: a light, paper-like look with near-black ink and a lime accent. Cards
// keep these colours whatever the desktop's colour scheme.
namespace Palette {
// The ground of cards and windows.
const QColor &paper();
// Recessed rows, fields and headers.
const QColor &paperDeep();
// Raised surfaces: soft buttons, key caps, status pills.
const QColor &card();
// Text, primary buttons, strokes and borders.
const QColor &ink();
// Secondary text, link buttons at rest.
const QColor &inkSoft();
// Tertiary marks.
const QColor &inkFaint();
// Hairlines.
const QColor &line();
// The accent.
const QColor &lime();
// Warning accents.
const QColor &amber();
// The strongest warnings.
const QColor &alarm();
// Accents of breaks.
const QColor &cool();
// The ground of break and rest surfaces.
const QColor &coolPaper();

// For drawing code: a hair lighter than ink (0.075 per channel), and pure white.
const QColor &inkCG();
const QColor &whiteCG();
}
