// The surprises' galleries and guest cards.

#include "snapshots/StagedRun.h"

#include "companion/Costume.h"
#include "companion/Guest.h"
#include "companion/Occasion.h"
#include "companion/views/CostumeOverlay.h"
#include "companion/views/Environment.h"
#include "companion/views/Eyes.h"
#include "companion/views/GuestDrawing.h"
#include "companion/views/MenuBarGlyph.h"
#include "companion/views/Palette.h"
#include "panels/GuestCard.h"
#include "snapshots/DrawingParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace DrawingParts;

// Every guest with its name, four to a row.
std::unique_ptr<QWidget> guestGallery()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(26);
    grid->setVerticalSpacing(18);
    constexpr auto guests = allCases<Guest>();
    // Three rows of at most four: rows of 4, 4 and 3, nothing empty at the end.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const std::size_t index = std::size_t(4 * row + column);
            if (index >= guests.size())
                break;
            auto *art = new GuestView(guests[index]);
            art->setFixedSize(150, 180);
            grid->addWidget(captioned(art, title(guests[index]), 6), row, column, Qt::AlignCenter);
        }
    }
    return ground(Palette::paper(), grid, QMargins(24, 24, 24, 24));
}

// The eyes in every costume.
std::unique_ptr<QWidget> costumeGallery()
{
    // Room for the costumes' reach: the Santa hat's pom-pom a third of the eyes' width to the
    // right, the pumpkin 0.28 of their height below. The row's spacing and its side padding give
    // the room aside back, so the eyes stand where they would without it.
    const int aside = 31;
    auto *row = new QHBoxLayout;
    row->setSpacing(std::max(0, 30 - 2 * aside));
    for (Costume costume : allCases<Costume>()) {
        Eyes *eyes = nullptr;
        QWidget *holder = framedEyes(Mood::smug, 60, &eyes, aside, 18);
        new CostumeOverlay(costume, eyes);
        row->addWidget(captioned(holder, MenuBarGlyph::costumeName(costume), 8), 0, Qt::AlignCenter);
    }
    return ground(Palette::paper(), row, QMargins(40 - aside, 24, 40 - aside, 24));
}

// The tray glyph in every costume, once as the tray shows it (and once more with two buddies),
// once four times as large.
std::unique_ptr<QWidget> menuBarCostumes()
{
    auto *strip = new QVBoxLayout;
    strip->setSpacing(10);
    auto *actual = new QHBoxLayout;
    actual->setSpacing(14);
    for (Costume costume : allCases<Costume>())
        actual->addWidget(glyph(Mood::focused, {}, costume), 0, Qt::AlignVCenter);
    actual->addWidget(glyph(Mood::focused, { Mood::glare, Mood::cool }, Costume::pumpkin), 0, Qt::AlignVCenter);
    actual->addStretch();
    auto *enlarged = new QHBoxLayout;
    enlarged->setSpacing(18);
    for (Costume costume : allCases<Costume>())
        enlarged->addWidget(glyph(Mood::focused, {}, costume, 4), 0, Qt::AlignVCenter);
    enlarged->addStretch();
    strip->addLayout(actual);
    strip->addLayout(enlarged);
    return ground(Qt::white, strip, QMargins(12, 12, 12, 12));
}

std::unique_ptr<QWidget> guestCard(AppModel &model, const GuestVisit &visit)
{
    auto card = std::make_unique<GuestCard>(model, visit);
    zyEnvironment(card.get(), model);
    return card;
}

} // namespace

QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> Snapshotter::surpriseShots(AppModel &model)
{
    QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> shots;
    shots.append({ QStringLiteral("100-guests"), guestGallery });
    shots.append({ QStringLiteral("101-costumes"), costumeGallery });
    shots.append({ QStringLiteral("102-menubar-costumes"), menuBarCostumes });
    // Two years, so the anniversary's cake speaks of more than one.
    for (Occasion occasion : allCases<Occasion>()) {
        const std::optional<GuestVisit> visit = ::visit(occasion, 2);
        if (!visit)
            continue;
        shots.append({ QStringLiteral("103-guest-") + toString(occasion),
            [&model, visit = *visit] { return guestCard(model, visit); } });
    }
    const GuestVisit mug { Guest::mug, QStringLiteral("MONDAY."), QStringLiteral("I know. Me too.") };
    shots.append({ QStringLiteral("104-guest-mug"), [&model, mug] { return guestCard(model, mug); } });
    return shots;
}
