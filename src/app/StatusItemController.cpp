#include "app/StatusItemController.h"

#include "app/MainMenu.h"
#include "app/WindowManager.h"
#include "companion/Occasion.h"
#include "companion/views/Environment.h"
#include "companion/views/MenuBarGlyph.h"
#include "engine/AppModel.h"
#include "panels/FloatingPanel.h"
#include "platform/FontLibrary.h"
#include "platform/StatusIcon.h"
#include "popover/PopoverRoot.h"
#include "storage/SettingsStore.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include <algorithm>

StatusItemController::StatusItemController(AppModel &model, StatusIcon &icon, QObject *parent)
    : StatusItemView(parent)
    , m_model(model)
    , m_icon(icon)
{
    std::optional<bool> darkScheme;
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // Plasma hands its colour scheme to Qt programs through the palette.
    if (desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        darkScheme = QApplication::palette().color(QPalette::Window).lightness() < 128;
    m_ink = trayInk(desktop, darkScheme);

    connect(&m_icon, &StatusIcon::activated, this, &StatusItemController::clicked);
    connect(&m_icon, &StatusIcon::contextMenuRequested, this, &StatusItemController::showMenu);

    m_trayMenu = std::make_unique<QMenu>();
    // A screen reader names the menu by the program it belongs to.
    m_trayMenu->setAccessibleName(QStringLiteral("ZU!"));
    connect(m_trayMenu.get(), &QMenu::aboutToShow, this, &StatusItemController::syncTrayMenu);
    // Not every host announces that it shows the menu: the entries follow what they depend on
    // as it changes, not once a tick.
    connect(&m_model, &AppModel::phaseChanged, this, &StatusItemController::syncTrayMenu);
    connect(&m_model.settings(), &SettingsStore::storedJustGoChanged, this, &StatusItemController::syncTrayMenu);
    connect(&m_model.settings(), &SettingsStore::storedDailyPlanChanged, this, &StatusItemController::syncTrayMenu);
    syncTrayMenu();
    m_icon.setContextMenu(m_trayMenu.get());
}

StatusItemController::~StatusItemController()
{
    removeMonitors();
}

QImage StatusItemController::glyph(const DrawnState &state)
{
    // The picture does not depend on the timer, and a blink only flips between two pictures: the
    // last few are kept, so neither a running timer nor the blinking draws the eyes again.
    // A new ink empties the list.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    DrawnState drawn = state;
    drawn.timer.reset();
    for (const KeptGlyph &kept : std::as_const(m_glyphs)) {
        if (kept.dpr == dpr && kept.state == drawn)
            return kept.image;
    }
    if (m_glyphs.size() >= glyphsKept)
        m_glyphs.removeFirst();
    const QImage image
        = MenuBarGlyph::image(state.mood, state.blink, state.buddies, state.costume, state.buddiesBlink, dpr, m_ink);
    m_glyphs.append({ drawn, dpr, image });
    return image;
}

QColor StatusItemController::lightInk()
{
    return QColor(0xF4, 0xF1, 0xEA);
}

QColor StatusItemController::darkInk()
{
    return QColor(0x13, 0x13, 0x13);
}

QColor StatusItemController::trayInk(const QString &currentDesktop, std::optional<bool> darkScheme)
{
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return lightInk();
    }
    for (const QString &desktop : desktops) {
        if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0 && darkScheme)
            return *darkScheme ? lightInk() : darkInk();
    }
    return lightInk();
}

void StatusItemController::setInk(const QColor &ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    // The ink is not part of the drawn state, so force the next redraw.
    m_shown.reset();
    m_glyphs.clear();
    refresh();
}

StatusItemController::DrawnState StatusItemController::drawnState() const
{
    DrawnState state;
    state.mood = m_model.mood();
    state.blink = m_model.blinking();
    if (m_model.settings().showTimerInMenuBar())
        state.timer = m_model.menuTimerText();
    if (const std::optional<Occasion> occasion = m_model.occasion())
        state.costume = costume(*occasion);
    state.buddiesBlink = m_model.buddiesBlinking();
    state.buddies = m_model.buddyMoods();
    return state;
}

void StatusItemController::refresh()
{
    // The first redraw is the launch's. Once the program has settled, the popover is built
    // while nobody waits for it.
    if (!m_prepareScheduled) {
        m_prepareScheduled = true;
        QTimer::singleShot(prepareDelayMs, this, &StatusItemController::preparePopover);
    }
    const DrawnState state = drawnState();
    if (state == m_shown)
        return;
    // In a session only the timer changes from one second to the next: the picture and the
    // words around the timer stay as they are and are not handed to the icon again.
    DrawnState picture = state;
    picture.timer.reset();
    DrawnState shownPicture = m_shown.value_or(DrawnState {});
    shownPicture.timer.reset();
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const bool pictureChanged = !m_shown || picture != shownPicture;
    m_shown = state;

    if (pictureChanged || dpr != m_shownDpr) {
        m_shownDpr = dpr;
        m_icon.setImage(glyph(state));
    }
    if (pictureChanged) {
        m_description = MenuBarGlyph::accessibilityDescription(state.mood, state.buddies, state.costume);
    }
    // Hosts that show text put the timer beside the eyes. The others (XEmbed trays) fit every
    // icon into a square cell, where eyes and digits side by side would shrink beyond reading;
    // there the timer is in the tooltip only.
    if (m_icon.supportsLabel())
        m_icon.setLabel(state.timer ? QLatin1Char(' ') + *state.timer : QString());
    if (!state.timer) {
        m_icon.setToolTip(QStringLiteral("ZU!"), m_description);
        return;
    }
    // Once a second in a session: the words are put together in one piece.
    QString description;
    description.reserve(m_description.size() + 3 + state.timer->size());
    description.append(m_description).append(QStringView(u" · ")).append(*state.timer);
    m_icon.setToolTip(QStringLiteral("ZU!"), description);
}

bool StatusItemController::popoverShowing() const
{
    return m_panel && m_panel->isVisible() && !m_panel->isDismissing();
}

void StatusItemController::clicked(QPoint at)
{
    if (!at.isNull()) {
        m_lastClick = at;
        m_hasClick = true;
    }
    if (m_model.eyePoked())
        return;
    // Pressing on the tray took the activation away from the popover and closed it just now;
    // this click was meant to close it.
    if (m_closedByDeactivation.isValid() && m_closedByDeactivation.elapsed() < clickAfterCloseMs) {
        m_closedByDeactivation.invalidate();
        return;
    }
    if (popoverShowing())
        close();
    else
        open(Route::main);
}

void StatusItemController::open(Route route)
{
    if (!popoverShowing())
        m_model.refreshGuessForPopover();
    m_model.setRoute(route);
    if (!m_panel)
        makePanel();
    // A closed popover followed nothing; it catches up before the panel takes its size.
    if (auto *root = qobject_cast<PopoverRoot *>(m_panel->root()))
        root->catchUp();
    m_panel->setReduceMotion(m_model.reduceMotion());
    m_panel->present(true);
    installMonitors();
}

void StatusItemController::close()
{
    if (!popoverShowing())
        return;
    m_panel->dismiss();
    removeMonitors();
}

void StatusItemController::preparePopover()
{
    if (m_panel)
        return;
    // Its text needs the fonts: while the font library is still read at start (a slow home), the
    // popover is made once it is, and the event loop, the automation bus with it, goes on.
    if (!FontLibrary::isRead()) {
        FontLibrary::whenRead(this, [this] { preparePopover(); });
        return;
    }
    makePanel();
    if (auto *root = qobject_cast<PopoverRoot *>(m_panel->root()))
        root->catchUp();
    m_panel->ensurePolished();
    if (QLayout *layout = m_panel->layout())
        layout->activate();
    // The native window, made but not mapped.
    m_panel->winId();
}

FloatingPanel *StatusItemController::makePanel()
{
    auto *root = new PopoverRoot;
    zyEnvironment(root, m_model);
    m_panel = std::make_unique<FloatingPanel>(
        root, FloatingPanel::Placement::statusItem(), true, FloatingPanel::Kind::popover);
    m_panel->setWindowTitle(QStringLiteral("ZU!"));
    // The menus' key equivalents (Ctrl+, Ctrl+Q, Ctrl+W…) work in the popover like in any window.
    m_panel->addActions(MainMenu::actions());
    QPointer<StatusItemController> self(this);
    m_panel->anchorProvider = [self]() -> std::optional<QRect> { return self ? self->anchorRect() : std::nullopt; };
    connect(m_panel.get(), &FloatingPanel::resignedKey, this, &StatusItemController::panelDeactivated);
    return m_panel.get();
}

std::optional<QRect> StatusItemController::anchorRect() const
{
    if (const std::optional<QRect> geometry = m_icon.geometry(); geometry && geometry->isValid())
        return geometry;
    if (m_hasClick)
        return QRect(m_lastClick, QSize(1, 1));
    return std::nullopt;
}

void StatusItemController::panelDeactivated()
{
    if (!popoverShowing() || m_deactivationPending)
        return;
    // The window manager may tell of the lost keyboard before or after the press that took it
    // is delivered: decide a moment later. A press on one of Zy's own cards is no click
    // elsewhere; the popover stays and takes the keyboard back.
    m_deactivationPending = true;
    QTimer::singleShot(deactivationGraceMs, this, [this] {
        m_deactivationPending = false;
        if (!popoverShowing())
            return;
        if (m_ownPanelPress.isValid() && !m_ownPanelPress.hasExpired(2 * deactivationGraceMs)) {
            m_panel->activateWindow();
            return;
        }
        // The keyboard came back, or never went to another window: a grab that has ended, or
        // one of the popover's own menus. Nothing was clicked elsewhere.
        if (m_panel->hasKeyboard() || QApplication::activePopupWidget())
            return;
        if (m_panel->activeForWindowManager()) {
            m_panel->activateWindow();
            return;
        }
        close();
        m_closedByDeactivation.start();
    });
}

void StatusItemController::installMonitors()
{
    removeMonitors();
    if (qApp) {
        qApp->installEventFilter(this);
        m_monitoring = true;
    }
}

void StatusItemController::removeMonitors()
{
    if (m_monitoring && qApp)
        qApp->removeEventFilter(this);
    m_monitoring = false;
}

bool StatusItemController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_panel) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        const QWidget *window = widget ? widget->window() : nullptr;
        if (window && window != m_panel.get() && qobject_cast<const FloatingPanel *>(window))
            m_ownPanelPress.start();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !m_panel)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape)
        return false;
    // Only a key meant for the popover; Esc in any other window passes untouched.
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_panel.get())
        return false;
    if (m_model.route() != Route::main)
        m_model.setRoute(Route::main);
    else
        close();
    return true;
}

QList<StatusItemController::MenuItem> StatusItemController::contextMenuItems()
{
    QList<MenuItem> items;
    items.append({ QStringLiteral("Open ZU!"), {}, [this] { menuOpen(); } });
    items.append({ QStringLiteral("Throw it in the jar…"), {}, [this] { menuCapture(); } });
    items.append({ QStringLiteral("Distraction Jar"), {}, [this] { menuJar(); } });
    items.append({ QStringLiteral("Today's crimes"), {}, [this] { menuToday(); } });
    if (m_model.settings().dailyPlan())
        items.append({ QStringLiteral("Today's plan"), {}, [this] { menuPlan(); } });
    items.append({ QStringLiteral("Buddies"), {}, [this] { menuBuddies(); } });
    if (m_model.settings().justGo() && m_model.phase() != Phase::focus)
        items.append({ QStringLiteral("Just go"), {}, [this] { menuJustGo(); } });
    items.append(MenuItem {});
    // Updates come from the package manager, so there is no "Check for Updates…".
    items.append({ QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { menuSettings(); } });
    items.append(MenuItem {});
    items.append({ QStringLiteral("Quit ZU!"), QKeySequence(Qt::CTRL | Qt::Key_Q), [] { QCoreApplication::quit(); } });
    return items;
}

QStringList StatusItemController::contextMenuTitles()
{
    QStringList titles;
    for (const MenuItem &item : contextMenuItems())
        titles << item.title;
    return titles;
}

QMenu *StatusItemController::buildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(QStringLiteral("ZU!"));
    fillMenu(menu, contextMenuItems());
    return menu;
}

void StatusItemController::syncTrayMenu()
{
    const QList<MenuItem> items = contextMenuItems();
    const QList<QAction *> actions = m_trayMenu->actions();
    // The same entries as shown: the actions stay, and with them the ids hosts know them by.
    if (actions.size() == items.size()
        && std::equal(items.cbegin(), items.cend(), actions.cbegin(), [](const MenuItem &item, const QAction *action) {
               return item.title.isEmpty() ? action->isSeparator() : action->text() == item.title;
           }))
        return;
    m_trayMenu->clear();
    fillMenu(m_trayMenu.get(), items);
}

void StatusItemController::fillMenu(QMenu *menu, const QList<MenuItem> &items)
{
    for (const MenuItem &item : items) {
        if (item.title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.title);
        if (!item.shortcut.isEmpty()) {
            action->setShortcut(item.shortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        // Queued, so the menu has closed before the popover or a window opens.
        connect(
            action, &QAction::triggered, this, [run = item.action] { run(); }, Qt::QueuedConnection);
    }
}

void StatusItemController::showMenu(QPoint at)
{
    close();
    QMenu *menu = buildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at.isNull() ? QCursor::pos() : at);
}

void StatusItemController::menuOpen()
{
    open(Route::main);
}

void StatusItemController::menuCapture()
{
    if (Panels *panels = m_model.panels())
        panels->showCapture(m_model.captureStartsSession());
}

void StatusItemController::menuJar()
{
    open(Route::later);
}

void StatusItemController::menuToday()
{
    open(Route::today);
}

void StatusItemController::menuPlan()
{
    open(Route::plan);
}

void StatusItemController::menuBuddies()
{
    open(Route::buddies);
}

void StatusItemController::menuJustGo()
{
    m_model.startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
}

void StatusItemController::menuSettings()
{
    if (StatusItemView *item = m_model.statusItem())
        item->close();
    WindowManager::shared().showSettings();
}
