#include "snapshots/CompanionShots.h"

#include "companion/Mood.h"
#include "companion/views/AccessoryView.h"
#include "companion/views/CostumeOverlay.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/GuestDrawing.h"
#include "companion/views/MenuBarGlyph.h"
#include "companion/views/Palette.h"
#include "storage/EyeAccessory.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

namespace CompanionShots {

namespace {

// A plain ground of one colour with a padded box layout.
std::unique_ptr<QWidget> ground(const QColor &colour, QBoxLayout *layout, const QMargins &padding)
{
    auto widget = std::make_unique<QWidget>();
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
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

// Eyes in a fixed 90 × 62 frame with room above for what they wear. What they wear is drawn by
// a sibling of the eyes and a widget clips its children, so the holder also leaves room at the
// sides (`roomAside`) and below (`roomBelow`), and the row's spacing shrinks by as much (never below 0).
QWidget *framedEyes(Mood mood, int roomAbove, Eyes **eyesOut, int roomAside = 0, int roomBelow = 0)
{
    auto *holder = new QWidget;
    holder->setFixedSize(90 + 2 * roomAside, 62 + roomAbove + roomBelow);
    auto *eyes = new Eyes(holder);
    eyes->setReduceMotion(true);
    eyes->setMood(mood);
    eyes->setGeometry(roomAside, roomAbove, 90, 62);
    *eyesOut = eyes;
    return holder;
}

QWidget *column(QWidget *top, const QString &label, int spacing)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(top, 0, Qt::AlignHCenter);
    layout->addWidget(caption(label), 0, Qt::AlignHCenter);
    return widget;
}

QLabel *glyph(Mood mood, const QList<Mood> &buddies, std::optional<Costume> costume, int scale = 1)
{
    const qreal ratio = qApp->devicePixelRatio();
    auto *label = new QLabel;
    if (scale == 1) {
        label->setPixmap(QPixmap::fromImage(MenuBarGlyph::image(mood, false, buddies, costume, false, ratio, Qt::black)));
    } else {
        // Enlarged without smoothing, so every pixel of the tray picture shows.
        const QImage small = MenuBarGlyph::image(mood, false, buddies, costume, false, 1, Qt::black);
        QImage large = small.scaled(small.size() * scale * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        large.setDevicePixelRatio(ratio);
        label->setPixmap(QPixmap::fromImage(large));
    }
    return label;
}

std::unique_ptr<QWidget> moods()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(18);
    for (Mood mood : allCases<Mood>()) {
        Eyes *eyes = nullptr;
        row->addWidget(column(framedEyes(mood, 0, &eyes), toString(mood), 6));
    }
    return ground(Palette::paper(), row, QMargins(24, 24, 24, 24));
}

std::unique_ptr<QWidget> menuBarGlyphs()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    for (Mood mood : allCases<Mood>())
        row->addWidget(glyph(mood, {}, std::nullopt));
    return ground(Qt::white, row, QMargins(12, 12, 12, 12));
}

std::unique_ptr<QWidget> menuBarBuddies()
{
    auto *stack = new QVBoxLayout;
    stack->setSpacing(8);
    stack->addWidget(glyph(Mood::focused, { Mood::glare }, std::nullopt), 0, Qt::AlignLeft);
    stack->addWidget(glyph(Mood::suspicious, { Mood::focused, Mood::cool, Mood::tired }, std::nullopt), 0, Qt::AlignLeft);
    return ground(Qt::white, stack, QMargins(12, 12, 12, 12));
}

std::unique_ptr<QWidget> accessories()
{
    // The party hat's brim reaches past the right eye.
    const int aside = 11;
    auto *row = new QHBoxLayout;
    row->setSpacing(std::max(0, 22 - 2 * aside));
    const std::pair<EyeAccessory, const char *> worn[] = { { EyeAccessory::partyHat, "Party hat" },
        { EyeAccessory::headband, "Sweatband" }, { EyeAccessory::crown, "Crown" }, { EyeAccessory::halo, "Halo" } };
    for (const auto &[accessory, label] : worn) {
        Eyes *eyes = nullptr;
        QWidget *holder = framedEyes(Mood::smug, 30, &eyes, aside);
        new AccessoryView(accessory, eyes);
        row->addWidget(column(holder, QString::fromUtf8(label), 8));
    }
    Eyes *eyes = nullptr;
    row->addWidget(column(framedEyes(Mood::smug, 30, &eyes, aside), QStringLiteral("smug"), 8));
    return ground(Palette::paper(), row, QMargins(24, 24, 24, 24));
}

std::unique_ptr<QWidget> costumes()
{
    // Room for the costumes' reach: the Santa hat's pom-pom a third of the eyes' width to the right,
    // hats their height above, the pumpkin 0.28 of it below.
    const int aside = 31;
    auto *row = new QHBoxLayout;
    row->setSpacing(std::max(0, 30 - 2 * aside));
    for (Costume costume : allCases<Costume>()) {
        Eyes *eyes = nullptr;
        QWidget *holder = framedEyes(Mood::smug, 62, &eyes, aside, 18);
        new CostumeOverlay(costume, eyes);
        row->addWidget(column(holder, costumeLabel(costume), 8));
    }
    return ground(Palette::paper(), row, QMargins(40, 24, 40, 24));
}

std::unique_ptr<QWidget> menuBarCostumes()
{
    auto *strip = new QVBoxLayout;
    strip->setSpacing(10);
    auto *first = new QHBoxLayout;
    first->setSpacing(14);
    for (Costume costume : allCases<Costume>())
        first->addWidget(glyph(Mood::focused, {}, costume));
    first->addWidget(glyph(Mood::focused, { Mood::glare, Mood::cool }, Costume::pumpkin));
    first->addStretch();
    auto *second = new QHBoxLayout;
    second->setSpacing(18);
    for (Costume costume : allCases<Costume>())
        second->addWidget(glyph(Mood::focused, {}, costume, 4));
    second->addStretch();
    strip->addLayout(first);
    strip->addLayout(second);
    return ground(Qt::white, strip, QMargins(12, 12, 12, 12));
}

// One guest large enough to read its details, with its name below.
std::unique_ptr<QWidget> guest(Guest visitor)
{
    auto *view = new GuestView(visitor);
    view->setFixedSize(200, 240);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(8);
    stack->addWidget(column(view, title(visitor), 8));
    return ground(Palette::paper(), stack, QMargins(24, 24, 24, 24));
}

}

QString costumeLabel(Costume costume)
{
    return MenuBarGlyph::costumeName(costume);
}

QList<Shot> shots()
{
    QList<Shot> list {
        { QStringLiteral("20-moods"), moods },
        { QStringLiteral("21-menubar-glyphs"), menuBarGlyphs },
        { QStringLiteral("68-menubar-buddies"), menuBarBuddies },
        { QStringLiteral("89-accessories"), accessories },
        { QStringLiteral("101-costumes"), costumes },
        { QStringLiteral("102-menubar-costumes"), menuBarCostumes },
    };
    for (Guest visitor : allCases<Guest>())
        list.append({ QStringLiteral("guest-") + toString(visitor), [visitor] { return guest(visitor); } });
    return list;
}

}
