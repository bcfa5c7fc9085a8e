#pragma once

#include <QFont>
#include <QList>
#include <QString>

// The program's typefaces, read from the Debian font packages by file path so every machine
// draws the same letters. Sizes are given in the design's points: one point is one logical
// pixel at the standard 96 dpi (the font grows with the desktop's own font dpi setting).
// A face whose files are missing falls back quietly to the desktop's default font.
namespace Fonts {

enum class Face {
    ui, // text everywhere; its digits are all one width, so timers do not jitter
    headline, // big condensed headlines
    hand, // handwritten notes
    mono, // the monospaced design
    symbols // the icon font behind Symbol
};

struct FontFile
{
    Face face;
    QString path;
};

// Every file the program tries to load, in load order.
QList<FontFile> files();
// The family name each face asks for.
QString family(Face face);

// Registers the files with the font database once; later calls do nothing. The getters below
// call it themselves, so calling it early only moves the cost to start-up.
void load();
// True when at least one file of the face was loaded.
bool available(Face face);

// The design's point size as a QFont point size.
qreal toQtPoints(qreal designPoints);

QFont ui(qreal pointSize, QFont::Weight weight = QFont::Normal);
QFont headline(qreal pointSize);
QFont hand(qreal pointSize);
QFont mono(qreal pointSize, QFont::Weight weight = QFont::Normal);
// The icon font at a pixel size (icons are sized by Symbol).
QFont symbols(int pixelSize);

} // namespace Fonts
