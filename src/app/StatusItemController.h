#pragma once

#include "companion/Costume.h"
#include "companion/Mood.h"
#include "engine/StatusItemView.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppModel;
class FloatingPanel;
class QMenu;
class QWidget;
class StatusIcon;

// The program's item in the tray: the companion's eyes (and the timer during a session or a
// break), the popover a left click toggles, the short menu of a right click. The model redraws
// it every second through refresh(), which draws only when something shown changed.
class StatusItemController : public StatusItemView
{
    Q_OBJECT

public:
    // Everything the item shows, read from the model.
    struct DrawnState
    {
        Mood mood = Mood::idle;
        bool blink = false;
        // Only with the timer setting on, and only during a session or a break.
        std::optional<QString> timer;
        std::optional<Costume> costume;
        bool buddiesBlink = false;
        QList<Mood> buddies;

        bool operator==(const DrawnState &) const = default;
    };

    // One entry of the context menu; an empty title is a separator.
    struct MenuItem
    {
        QString title;
        QKeySequence shortcut;
        std::function<void()> action;
    };

    // A deactivation that closed the popover this shortly before a click on the item was that
    // click: the click must not open it again at once.
    static constexpr int clickAfterCloseMs = 300;

    // The icon must outlive the controller. Draws nothing until the first refresh().
    StatusItemController(AppModel &model, StatusIcon &icon, QObject *parent = nullptr);
    ~StatusItemController() override;

    void refresh() override;
    void open(Route route) override;
    void close() override;
    bool popoverShowing() const override;

    DrawnState drawnState() const;
    // The fields joined with "|": mood, blink, timer, costume, buddies blink, buddies' moods.

    // The colour the eyes are drawn in. Tray icons get no tint from the desktop, so the ink has
    // to suit the panel behind them: GNOME's top bar is always dark; on Plasma the panel
    // follows the colour scheme; most other desktops ship dark panels, so light ink is the
    // default. currentDesktop is XDG_CURRENT_DESKTOP; darkScheme is whether the desktop's colour
    // scheme is dark, when known.
    static QColor trayInk(const QString &currentDesktop, std::optional<bool> darkScheme);
    static QColor lightInk();
    static QColor darkInk();
    QColor ink() const { return m_ink; }
    void setInk(const QColor &ink);

    // Primary click on the item at a screen point (null when unknown).
    void clicked(QPoint at);
    // Secondary click: closes the popover and pops the menu up at the point (the pointer when
    // unknown).
    void showMenu(QPoint at);

    // The context menu as it would be built now.
    QList<MenuItem> contextMenuItems();
    QStringList contextMenuTitles();
    QMenu *buildContextMenu(QWidget *parent = nullptr);
    // The menu handed to the icon for hosts that draw it themselves. It is kept, and made to
    // match contextMenuItems() before each showing and at each refresh().
    QMenu *trayMenu() const { return m_trayMenu.get(); }

    // The item's place on screen when the tray tells it, else a point under the last click.
    std::optional<QRect> anchorRect() const;

    // Null until the first open or preparePopover().
    FloatingPanel *panel() const { return m_panel.get(); }
    // Builds the popover's window ahead of the first click, hidden and following nothing, so
    // that the first open costs what every later one does (fonts, styles and the window are
    // made here). Nothing when it exists. The first refresh() asks for it a moment later.
    void preparePopover();
    static constexpr int prepareDelayMs = 1500;
    // How long a lost keyboard waits for the press that took it before the popover closes.
    static constexpr int deactivationGraceMs = 150;

    void menuOpen();
    void menuCapture();
    void menuJar();
    void menuToday();
    void menuPlan();
    void menuBuddies();
    void menuJustGo();
    void menuSettings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The glyph for a drawn state, drawn anew only when not kept.
    QImage glyph(const DrawnState &state);
    FloatingPanel *makePanel();
    void installMonitors();
    void removeMonitors();
    void panelDeactivated();
    void fillMenu(QMenu *menu, const QList<MenuItem> &items);
    void syncTrayMenu();

    AppModel &m_model;
    StatusIcon &m_icon;
    std::unique_ptr<FloatingPanel> m_panel;
    // What the item shows now; nothing before the first redraw and after a change of ink.
    std::optional<DrawnState> m_shown;
    // The pixel ratio of the picture shown, and the tool tip's words for it without the timer.
    qreal m_shownDpr = 0;
    QString m_description;
    QColor m_ink;
    // Pictures drawn lately, by what they show (everything but the timer), the pixel ratio and
    // the ink: open and shut eyes, with the buddies' eyes open and shut.
    static constexpr qsizetype glyphsKept = 4;
    struct KeptGlyph
    {
        DrawnState state; // without the timer, which is not drawn
        qreal dpr = 1.0;
        QImage image;
    };
    QList<KeptGlyph> m_glyphs;
    bool m_monitoring = false;
    bool m_prepareScheduled = false;
    QPoint m_lastClick;
    bool m_hasClick = false;
    QElapsedTimer m_closedByDeactivation;
    // The last press on one of Zy's own panels other than the popover, while the popover is open.
    QElapsedTimer m_ownPanelPress;
    bool m_deactivationPending = false;
    std::unique_ptr<QMenu> m_trayMenu;
};
