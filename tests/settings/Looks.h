#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Measures what a settings widget looks like, for tests of colours and contrast.
namespace Looks {

// The colour a widget's text is painted in: its palette's colour for its foreground role, which
// follows the background role it takes from its parent.
inline QColor paintedText(const QWidget *widget)
{
    return widget->palette().color(widget->foregroundRole());
}

inline bool isOrange(const QColor &colour)
{
    const int hue = colour.hsvHue();
    return hue >= 20 && hue <= 45 && colour.hsvSaturation() > 180;
}

inline bool isRed(const QColor &colour)
{
    const int hue = colour.hsvHue();
    return (hue <= 12 || hue >= 348) && colour.hsvSaturation() > 150;
}

inline double luminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast ratio of two opaque colours, 1 to 21.
inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The widget as drawn, at one device pixel per point.
inline QImage drawn(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixel of `image` (a grab of `root`) at the point `at` of `child`.
inline QColor pixelOf(const QImage &image, const QWidget *root, const QWidget *child, QPoint at)
{
    return image.pixelColor(child->mapTo(root, at));
}

// The contrast between the fill of a selected segment and an unselected one, measured beside
// their titles (6 in from the leading edge, half-way down).
inline double segmentContrast(QWidget *root, const QWidget *selected, const QWidget *other)
{
    const QImage image = drawn(root);
    const QColor on = pixelOf(image, root, selected, QPoint(6, selected->height() / 2));
    const QColor off = pixelOf(image, root, other, QPoint(6, other->height() / 2));
    return contrast(on, off);
}

// The header of the grouped section whose box holds `widget`: empty for a section without a
// header, null when the widget stands in no section's box.
inline QString sectionOf(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (at->objectName() != QStringLiteral("formSection"))
            continue;
        const QWidget *section = at->parentWidget();
        for (const QObject *child : section->children()) {
            if (const auto *label = qobject_cast<const QLabel *>(child))
                return label->text();
        }
        return QStringLiteral("");
    }
    return QString();
}

} // namespace Looks
