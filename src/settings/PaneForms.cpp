/*
 * Turns a settings pane into the widget that edits it. One switch builds a new form on each call,
 * gives it the parent passed in, and hands it what its constructor takes: the whole model, the
 * model's settings store alone, or just the parent. Nothing is kept here, so asking twice for one
 * pane makes two separate widgets.
 */
#include "settings/PaneForms.h"

#include "buddies/views/BuddiesPane.h"
#include "engine/AppModel.h"
#include "settings/AboutPane.h"
#include "settings/AdvancedPane.h"
#include "settings/CoachingPane.h"
#include "settings/ExtrasPane.h"
#include "settings/FocusPane.h"
#include "settings/GeneralPane.h"
#include "settings/PersonalityPane.h"
#include "settings/PrivacyPane.h"
#include "settings/ShortcutsPane.h"
#include "settings/StartingPane.h"
#include "settings/VoicePane.h"
#include "settings/WorkdayPane.h"

#include <QWidget>

namespace PaneForms {

QWidget *make(SettingsPane pane, AppModel &model, QWidget *parent)
{
    switch (pane) {
    case SettingsPane::workday:
        return new WorkdayPane(model, parent);
    case SettingsPane::extras:
        return new ExtrasPane(model, parent);
    case SettingsPane::general:
        return new GeneralPane(model, parent);
    case SettingsPane::focus:
        return new FocusPane(model, parent);
    case SettingsPane::starting:
        return new StartingPane(model.settings(), parent);
    case SettingsPane::coaching:
        return new CoachingPane(model.settings(), parent);
    case SettingsPane::privacy:
        return new PrivacyPane(model, parent);
    case SettingsPane::personality:
        return new PersonalityPane(model, parent);
    case SettingsPane::voice:
        return new VoicePane(model, parent);
    case SettingsPane::advanced:
        return new AdvancedPane(model, parent);
    case SettingsPane::shortcuts:
        return new ShortcutsPane(model, parent);
    case SettingsPane::buddies:
        return new BuddiesPane(model, parent);
    case SettingsPane::about:
        return new AboutPane(parent);
    // A pane without a case ends here and the caller must cope with null. The default also stops
    // compilers from warning about an enumerator left out.
    default:
        return nullptr;
    }
}

} // namespace PaneForms
