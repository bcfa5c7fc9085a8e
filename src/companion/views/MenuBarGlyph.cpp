/*
 * Works out a picture made of one pair of large eyes, an optional costume and a short row of small
 * eyes, and paints it in a single colour. layout() fixes the measurements first, and both draw()
 * and image() take their canvas size and positions from it. Each of them then paints a template on
 * a transparent surface and recolours it with tint(), in that order, because the recolouring keeps
 * only the coverage already there. draw() lays that surface over a caller's painter, while image()
 * returns it. The spoken description is built separately from the same mood, costume and buddies.
 */
#include "companion/views/MenuBarGlyph.h"

#include "companion/views/CostumeRenderer.h"
#include "companion/views/EyeRenderer.h"
#include "companion/views/Palette.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace MenuBarGlyph {

namespace {

// The tray gives us about 21 points of height; the eyes never grow past 16 of them.
constexpr qreal heightBudget = 21;
constexpr qreal largestEyeHeight = 16;
constexpr qreal buddyWidth = 15;
constexpr qreal buddyHeight = 10;
// Counted from one left edge to the next: 15 points of eyes and 4 of space.
constexpr qreal buddyPitch = 19;
constexpr qreal buddyGap = 6;
constexpr int mostBuddies = 3;

// Room a costume needs around the eyes: fractions of the eye height (top, bottom) and width
// (left, right).
struct Margins
{
    qreal top = 0;
    qreal bottom = 0;
    qreal left = 0;
    qreal right = 0;
};

// Each costume's row must leave enough room for what CostumeRenderer paints outside the eyes,
// since the canvas is cut to these margins. No costume needs none.
Margins marginsFor(std::optional<Costume> costume)
{
    if (!costume)
        return {};
    switch (*costume) {
    case Costume::partyHat:
        return { 0.86, 0, 0, 0.14 };
    case Costume::heart:
        return { 0.5, 0, 0, 0.3 };
    case Costume::paperclipBrows:
        return { 0.3, 0, 0, 0 };
    case Costume::eggshell:
        return { 0.56, 0, 0, 0.08 };
    case Costume::eyepatch:
        return { 0.14, 0, 0.08, 0.07 };
    case Costume::catEars:
        return { 0.5, 0, 0.08, 0 };
    case Costume::pumpkin:
        return { 0.4, 0.28, 0, 0.12 };
    case Costume::santaHat:
        return { 0.8, 0, 0.12, 0.38 };
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers
    // that check enum switches can point out a costume that was left out.
    return {};
}

// The one-colour drawing in the theme's ink, whites cut out of whatever the painter holds.
void drawTemplate(QPainter &painter, const Layout &layout, Mood mood, bool blink, const QList<Mood> &buddies,
    std::optional<Costume> costume, bool buddiesBlink)
{
    // Half a point is taken off every side, so a 24 by 16 box is drawn as 23 by 15. The costume
    // gets this same smaller rectangle and so stays aligned with the eyes.
    const QRectF eyes = layout.eyes.adjusted(0.5, 0.5, -0.5, -0.5);
    EyeRenderer::draw(painter, eyes, poseFor(mood, PupilColumn::menuBar), blink ? 1 : 0, true);
    if (costume)
        CostumeRenderer::draw(painter, eyes, *costume, true);
    // Reading buddies.at(i) is within bounds because both callers compute the layout from this
    // very list's size, and layout() only ever lowers that count.
    for (int i = 0; i < layout.buddies; ++i) {
        const QRectF rect(layout.areaWidth + buddyGap + buddyPitch * i, layout.eyes.center().y() - buddyHeight / 2,
            buddyWidth, buddyHeight);
        EyeRenderer::draw(painter, rect, poseFor(buddies.at(i), PupilColumn::menuBarBuddy), buddiesBlink ? 1 : 0, true);
    }
}

// Turns the template's ink into the tray's ink, keeping its coverage.
void tint(QPainter &painter, const QRectF &area, const QColor &ink)
{
    // SourceIn multiplies the ink by the alpha already on the surface: holes stay empty and soft
    // edges stay soft. Everything in the area is affected, so this must run on a surface that
    // holds the template alone.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, ink);
    painter.restore();
}

} // namespace

Layout layout(std::optional<Costume> costume, qsizetype buddyCount)
{
    const Margins margins = marginsFor(costume);
    // The costume's margins scale with the eyes, so the height is divided by their sum. A party
    // hat gives 21 / 1.86 = 11.29, floored to 11; its room is 9.46, rounded up to 10, and the
    // total is 21. Without a costume the cap of 16 applies.
    const qreal eyeHeight = std::floor(std::min(heightBudget / (1 + margins.top + margins.bottom), largestEyeHeight));
    const qreal eyeWidth = 1.5 * eyeHeight;

    Layout result;
    result.eyes = QRectF(std::ceil(eyeWidth * margins.left), std::ceil(eyeHeight * margins.top), eyeWidth, eyeHeight);
    result.areaWidth = result.eyes.right() + std::ceil(eyeWidth * margins.right);
    result.buddies = int(std::clamp<qsizetype>(buddyCount, 0, mostBuddies));
    // The lower bound keeps the picture at least 16 points high.
    const qreal height = std::max(result.eyes.bottom() + std::ceil(eyeHeight * margins.bottom), largestEyeHeight);
    // The last buddy ends at 6 + 19 × (n − 1) + 15 = 19 × n + 2 past the area, hence the extra 2
    // when there are buddies.
    const qreal width = result.areaWidth + buddyPitch * result.buddies + (result.buddies > 0 ? 2 : 0);
    result.size = QSizeF(width, height);
    return result;
}

void draw(QPainter &painter, Mood mood, bool blink, const QList<Mood> &buddies, std::optional<Costume> costume,
    bool buddiesBlink, const QColor &ink)
{
    const Layout glyph = layout(costume, buddies.size());

    // The whites are holes, so the template is drawn on its own transparent layer at the
    // painter's resolution and only then laid over what the painter already holds.
    const QTransform device = painter.deviceTransform();
    // The root of the determinant is the painter's scale: doubling both axes gives 4, so 2. It is
    // kept at 1 or more so that a shrunken painter still gets a full-size layer.
    const qreal scale = std::max(std::sqrt(std::abs(device.determinant())), 1.0);
    QImage layer(QSize(int(std::ceil(glyph.size.width() * scale)), int(std::ceil(glyph.size.height() * scale))),
        QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is drawn from.
        QPainter layerPainter(&layer);
        drawTemplate(layerPainter, glyph, mood, blink, buddies, costume, buddiesBlink);
        tint(layerPainter, QRectF(QPointF(0, 0), glyph.size), ink);
    }

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(QPointF(0, 0), glyph.size), layer);
    painter.restore();
}

QImage image(Mood mood, bool blink, const QList<Mood> &buddies, std::optional<Costume> costume, bool buddiesBlink,
    qreal devicePixelRatio, const QColor &ink)
{
    // Zero, negative, infinite and NaN ratios fall back to 1, since NaN fails the first
    // comparison.
    const qreal ratio = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    const Layout glyph = layout(costume, buddies.size());
    QImage result(QSize(int(std::ceil(glyph.size.width() * ratio)), int(std::ceil(glyph.size.height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    // The image is its own layer: nothing lies beneath the template to protect.
    QPainter painter(&result);
    drawTemplate(painter, glyph, mood, blink, buddies, costume, buddiesBlink);
    tint(painter, QRectF(QPointF(0, 0), glyph.size), ink);
    painter.end();
    return result;
}

QString accessibilityDescription(Mood mood, const QList<Mood> &buddies, std::optional<Costume> costume)
{
    QString text = accessibilityLabel(mood);
    if (costume)
        text += QStringLiteral(", wearing a ") + costumeName(*costume).toLower();
    if (!buddies.isEmpty()) {
        // Every buddy is named, even those the picture has no room for.
        QStringList phrases;
        for (Mood buddy : buddies)
            phrases << accessibilityLabel(buddy).remove(QStringLiteral("ZU! is "));
        text += QStringLiteral(". Buddies: ") + phrases.join(QStringLiteral(", "));
    }
    return text;
}

QString costumeName(Costume costume)
{
    switch (costume) {
    case Costume::partyHat:
        return QStringLiteral("Party hat");
    case Costume::heart:
        return QStringLiteral("Heart");
    case Costume::paperclipBrows:
        return QStringLiteral("Paperclip brows");
    case Costume::eggshell:
        return QStringLiteral("Eggshell");
    case Costume::eyepatch:
        return QStringLiteral("Eyepatch");
    case Costume::catEars:
        return QStringLiteral("Cat ears");
    case Costume::pumpkin:
        return QStringLiteral("Pumpkin");
    case Costume::santaHat:
        return QStringLiteral("Santa hat");
    }
    return {};
}

} // namespace MenuBarGlyph
