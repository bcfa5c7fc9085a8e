/*
 * Builds the widgets that strips of the companion's drawings are put together from. A drawing from
 * framedEyes() or glyph() can go through captioned(), then into a layout that ground() turns into
 * a finished picture. Only ground() returns an owning pointer; the others return a widget without
 * a parent, so the caller has to place it in a layout or delete it.
 */
#include "snapshots/DrawingParts.h"

#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/MenuBarGlyph.h"
#include "companion/views/Palette.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QVBoxLayout>

namespace DrawingParts {

std::unique_ptr<QWidget> ground(const QColor &colour, QLayout *layout, const QMargins &padding)
{
    auto widget = std::make_unique<QWidget>();
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // The margins belong to the layout, so any it had before are overwritten. setLayout() then
    // makes the widget the layout's owner and the parent of the widgets in it; the layout must not
    // already belong to another widget.
    layout->setContentsMargins(padding);
    widget->setLayout(layout);
    return widget;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::mono(11));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::ink());
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *framedEyes(Mood mood, int roomAbove, Eyes **eyes, int roomAside, int roomBelow)
{
    auto *holder = new QWidget;
    // With 10 aside, 20 above and 5 below, the holder is 110 × 87 and the eyes sit at (10, 20).
    holder->setFixedSize(90 + 2 * roomAside, 62 + roomAbove + roomBelow);
    auto *drawn = new Eyes(holder);
    // A still: the mood at once, no blink on the way.
    drawn->setReduceMotion(true);
    drawn->setMood(mood);
    drawn->setGeometry(roomAside, roomAbove, 90, 62);
    *eyes = drawn;
    return holder;
}

QWidget *captioned(QWidget *top, const QString &label, int spacing)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(top, 0, Qt::AlignHCenter);
    layout->addWidget(caption(label), 0, Qt::AlignHCenter);
    return widget;
}

QLabel *glyph(Mood mood, const QList<Mood> &buddies, std::optional<Costume> costume, int scale)
{
    const qreal ratio = qApp->devicePixelRatio();
    auto *label = new QLabel;
    if (scale == 1) {
        label->setPixmap(
            QPixmap::fromImage(MenuBarGlyph::image(mood, false, buddies, costume, false, ratio, Qt::black)));
    } else {
        // Every pixel of the tray picture shows as a block.
        const QImage small = MenuBarGlyph::image(mood, false, buddies, costume, false, 1, Qt::black);
        // The source is drawn at ratio 1 so that it has one pixel per point. At scale 4 on a ratio
        // 2 screen it grows 8 times in pixels, and setting the ratio afterwards brings it back to
        // 4 times in layout size. The fast transformation copies pixels without blending, which
        // keeps the block edges sharp.
        QImage large = small.scaled(small.size() * scale * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        large.setDevicePixelRatio(ratio);
        label->setPixmap(QPixmap::fromImage(large));
    }
    return label;
}

} // namespace DrawingParts
