/*
 * Draws two reference sheets, the eyes in every mood with its name below and the menu bar glyph
 * for every mood. Both loop over allCases<Mood>(), so a new mood listed there appears without a
 * change here. Neither needs a staged model, which is why shots() lists plain functions without
 * arguments.
 */
#include "snapshots/CompanionShots.h"

#include "companion/Mood.h"
#include "companion/views/Eyes.h"
#include "companion/views/MenuBarGlyph.h"
#include "companion/views/Palette.h"
#include "snapshots/DrawingParts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace CompanionShots {

namespace {

std::unique_ptr<QWidget> moods()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(18);
    for (Mood mood : allCases<Mood>()) {
        // framedEyes() takes an address for the eyes it makes; the sheet has no further use for
        // them.
        Eyes *eyes = nullptr;
        row->addWidget(DrawingParts::captioned(DrawingParts::framedEyes(mood, 0, &eyes), toString(mood), 6));
    }
    return DrawingParts::ground(Palette::paper(), row, QMargins(24, 24, 24, 24));
}

std::unique_ptr<QWidget> menuBarGlyphs()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    for (Mood mood : allCases<Mood>())
        row->addWidget(DrawingParts::glyph(mood, {}, std::nullopt));
    return DrawingParts::ground(Qt::white, row, QMargins(12, 12, 12, 12));
}

} // namespace

QString costumeLabel(Costume costume)
{
    // Passes on the glyph's own name for the costume, so there is no second list to keep in step.
    return MenuBarGlyph::costumeName(costume);
}

QList<Shot> shots()
{
    return {
        { QStringLiteral("20-moods"), moods },
        { QStringLiteral("21-menubar-glyphs"), menuBarGlyphs },
    };
}

} // namespace CompanionShots
