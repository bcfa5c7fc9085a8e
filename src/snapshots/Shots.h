#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class StagedModel;

// One picture of the screenshot run: the file name without ".png" and how to build the view.
// Each shot gets a fresh staged model, set up by the shot itself before it builds the view; the
// model outlives the view's rendering.
struct Shot
{
    QString name;
    std::function<std::unique_ptr<QWidget>(StagedModel &staged)> make;
};

// The shots of each area, each list in its own file.
namespace PopoverShots {
QList<Shot> shots(); // the popover's root, pages and menus
}
namespace StartShots {
QList<Shot> shots(); // the start screen and its pickers
}
namespace SessionShots {
QList<Shot> shots(); // the focus, suspicious, break and completion screens and the wrap-up form
}
namespace WindowShots {
QList<Shot> shots(); // the settings and onboarding windows as they open
}
namespace JarShots {
QList<Shot> shots(); // the jar and plan pages
}
namespace ReceiptShots {
QList<Shot> shots(); // today's report and the crimes receipt
}
namespace PatternShots {
QList<Shot> shots(); // the patterns page, the trophy cabinet, the stakes banner and the session rewards
}
namespace FocusPaneShots {
QList<Shot> shots(); // the general and focus panes and their list editors
}
namespace HabitPaneShots {
QList<Shot> shots(); // the starting and coaching panes, the preset picker and the allowed times
}
namespace WorkdayPaneShots {
QList<Shot> shots(); // the workday and extras panes
}
namespace OnboardingShots {
QList<Shot> shots(); // the onboarding steps
}
namespace SurpriseShots {
QList<Shot> shots(); // the guest cards, the egg bubble and the paperclip card
}
namespace ShortcutPaneShots {
QList<Shot> shots(); // the shortcuts pane, its rows and the recorder
}
namespace PrivacyPaneShots {
QList<Shot> shots(); // the privacy pane
}
namespace AdvancedPaneShots {
QList<Shot> shots(); // the advanced pane
}
namespace PersonalityPaneShots {
QList<Shot> shots(); // the personality and voice panes
}
namespace BuddyShots {
QList<Shot> shots(); // the buddies page, rows, code entry, strip, poke bubble and settings pane
}
