#include "popover/GearMenu.h"

#include "app/WindowManager.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "engine/AppModel.h"
#include "storage/SettingsStore.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal gearPoints = 14;

} // namespace

GearMenu::GearMenu(AppModel &model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
{
    setAccessibleName(QStringLiteral("ZU! menu"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // In the Tab chain: the pages and Quit are reached from here.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &GearMenu::popUp);
}

QList<GearMenu::Item> GearMenu::items()
{
    const SettingsStore &settings = m_model.settings();
    const auto page = [this](Route route) { return [this, route] { m_model.setRoute(route); }; };
    QList<Item> items;
    items.append({ QStringLiteral("Settings…"), [this] { openSettings(); } });
    items.append({ QStringLiteral("Today's crimes"), page(Route::today) });
    items.append({ QStringLiteral("Distraction Jar"), page(Route::later) });
    if (settings.dailyPlan())
        items.append({ QStringLiteral("Today's plan"), page(Route::plan) });
    if (settings.patterns())
        items.append({ QStringLiteral("Patterns"), page(Route::patterns) });
    if (settings.achievements())
        items.append({ QStringLiteral("Trophy cabinet"), page(Route::trophies) });
    if (settings.receipt())
        items.append({ QStringLiteral("Today's receipt"), page(Route::receipt) });
    items.append({ QStringLiteral("Buddies"), page(Route::buddies) });
    items.append({ QStringLiteral("Quick capture"), [this] { quickCapture(); } });
    items.append(Item {});
    // Packages update Zy: there is no "Check for Updates…".
    items.append({ QStringLiteral("Quit ZU!"), [] { QCoreApplication::quit(); } });
    return items;
}

QStringList GearMenu::titles()
{
    QStringList titles;
    for (const Item &item : items())
        titles << item.title;
    return titles;
}

QMenu *GearMenu::buildMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(QStringLiteral("ZU! menu"));
    for (const Item &item : items()) {
        if (item.title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.title);
        // Queued, so the menu is gone before the popover closes or another window opens.
        connect(
            action, &QAction::triggered, this, [run = item.action] { run(); }, Qt::QueuedConnection);
    }
    return menu;
}

void GearMenu::popUp()
{
    QMenu *menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Hangs from the gear's lower right corner, into the popover.
    const QSize size = menu->sizeHint();
    menu->popup(mapToGlobal(QPoint(width() - size.width(), height())));
    // Opened from the keyboard, it stands on its first entry, as a desktop's menus do: a screen
    // reader hears the menu and where it is, and the arrow keys go on from there.
    if (hasFocus() && !menu->actions().isEmpty())
        menu->setActiveAction(menu->actions().constFirst());
}

void GearMenu::closePopover()
{
    if (StatusItemView *item = m_model.statusItem())
        item->close();
}

void GearMenu::openSettings()
{
    closePopover();
    WindowManager::shared().showSettings();
}

void GearMenu::quickCapture()
{
    closePopover();
    if (Panels *panels = m_model.panels())
        panels->showCapture(m_model.captureStartsSession());
}

QSize GearMenu::sizeHint() const
{
    const QSizeF symbol = Symbol::size(gearPoints);
    return QSize(int(std::ceil(symbol.width())), int(std::ceil(symbol.height())));
}

void GearMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.6);
    Symbol::draw(painter, QStringLiteral("gearshape"), QRectF(rect()).center(), gearPoints, Palette::ink());
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        FocusRing::draw(painter, ring);
    }
}
