#pragma once

// Open menus on the accessibility bus. Qt's own interface of the application lists its ordinary
// windows as its children and leaves popup windows out, so a screen reader's client that walks
// the tree from the application never meets an open menu (the gear menu, the tray's own menu)
// or its items. Once this is installed the application lists its open popups after its
// windows; a menu's items are the menu's children as before. Installed before anything asks
// for the application's interface (Qt keeps the first one made), so main calls it first thing.
void exposePopupsToAccessibility();
