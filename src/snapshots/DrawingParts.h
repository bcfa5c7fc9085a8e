#pragma once

#include "companion/Costume.h"
#include "companion/Mood.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class Eyes;
class QBoxLayout;
class QLabel;
class QLayout;

// The small pieces the run's own strips and galleries of the companion's drawings are made of.
namespace DrawingParts {

// A plain ground of one colour holding `layout`, padded.
std::unique_ptr<QWidget> ground(const QColor &colour, QLayout *layout, const QMargins &padding);

// A caption in the 11-point monospaced face, centred, as plain text.
QLabel *caption(const QString &text);

// Eyes in `mood`, never blinking, in a 90 × 62 frame with `roomAbove` above it. What the eyes
// wear is a sibling drawn over them and a widget clips its children, so the holder also leaves
// `roomAside` at each side and `roomBelow` under the frame; `eyes` receives the eyes.
QWidget *framedEyes(Mood mood, int roomAbove, Eyes **eyes, int roomAside = 0, int roomBelow = 0);

// `top` over a caption, both centred, `spacing` apart.
QWidget *captioned(QWidget *top, const QString &label, int spacing);

// The tray glyph in black on transparent, enlarged `scale` times without smoothing.
QLabel *glyph(Mood mood, const QList<Mood> &buddies, std::optional<Costume> costume, int scale = 1);

} // namespace DrawingParts
