#pragma once

#include <QList>

class AppDelegate;
class QAction;
class QMenu;

// The application's three menus: the application menu, Edit and Window. A tray program has no
// menu bar, so they are not shown anywhere; they carry the usual keys on the primary modifier,
// Ctrl (Ctrl+, Ctrl+Q, Ctrl+W, …), that Zy's own windows take over by adding actions() to
// themselves: the popover, the settings window and the onboarding window.
namespace MainMenu {

// Builds the menus once and hands them to the delegate, which owns them.
void install(AppDelegate &delegate);

// The three menus, in order, while the delegate that holds them lives.
QList<QMenu *> menus();

// Every item of the three menus, separators left out.
QList<QAction *> actions();

} // namespace MainMenu
