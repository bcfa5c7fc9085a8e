#pragma once

class AppModel;
class BuddyRoom;
class CalendarWatcher;
class HistoryStore;
class JarStore;
class LearnedRules;
class Permissions;
class PlanStore;
class ProgressStore;
class QWidget;
class SettingsStore;

// The long-lived objects every view may read, all the model's own instances. A root widget
// (the popover, a panel, a window) carries one; any widget below it finds it with of().
// The buddies' trust store joins the list when the buddy room has one.
struct Environment
{
    AppModel *model = nullptr;
    SettingsStore *settings = nullptr;
    HistoryStore *history = nullptr;
    JarStore *jar = nullptr;
    Permissions *permissions = nullptr;
    LearnedRules *learned = nullptr;
    PlanStore *plan = nullptr;
    ProgressStore *progress = nullptr;
    CalendarWatcher *calendar = nullptr;
    BuddyRoom *buddies = nullptr;

    // The model's objects, taken as they are; nothing is copied or made.
    static Environment from(AppModel &model);

    // The environment of the nearest widget, from the given one up through its parents, that
    // carries one; null when none does.
    static const Environment *of(const QWidget *widget);

    // Sent to a root when an environment is attached, so it can build what needs the model.
    static int attachedEventType();
};

// Attaches the model's environment to the root (replacing one attached before) and returns the
// root. Changes nothing in the model.
QWidget *zyEnvironment(QWidget *root, AppModel &model);
