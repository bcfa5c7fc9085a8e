#pragma once

class QString;
class QWidget;

// Says a short text to screen readers as it happens, for a change that moves no keyboard (a
// shortcut recorded or refused): a notification under that text, inside the window, shows,
// which a reader speaks as it speaks a card. A reader does not speak a name change that Qt
// sends for the focused control (Qt hands the object where the new name belongs), so a control
// whose name tells such a change says it this way too.
namespace Announcement {

void say(QWidget *near, const QString &text);
// Takes back what was said once it no longer holds (a problem solved), if the window's
// announcement still says it: a reader going through the window would still find it there.
void withdraw(QWidget *near, const QString &text);

} // namespace Announcement
