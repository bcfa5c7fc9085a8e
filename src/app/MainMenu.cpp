/*
 * Builds the menus once at install() and keeps guarded pointers to them, from which menus() and
 * actions() work out their lists at each call. Before install(), and after the menus are
 * destroyed, both lists are empty. Items act on the delegate, on the focused widget or on the
 * active window, looked up when the item is triggered, so one set of actions serves several
 * windows.
 */
#include "app/MainMenu.h"

#include "app/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace {

// Owns nothing: a QPointer turns null when its menu is deleted, so a stale entry can be told
// apart.
QList<QPointer<QMenu>> &installed()
{
    static QList<QPointer<QMenu>> menus;
    return menus;
}

// Undo, copy and the rest go to whichever widget has the keyboard, if it knows them.
void sendToFocus(const char *slot)
{
    // The slot is found by name at run time, so widgets such as QLineEdit and QTextEdit answer
    // without a common base class. With no focused widget nothing happens.
    if (QWidget *focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

// The menu owns the action; the context only bounds the connection, which ends when that object is
// destroyed. An empty shortcut leaves the action without a key.
QAction *add(
    QMenu *menu, const QString &title, const QKeySequence &shortcut, QObject *context, const std::function<void()> &run)
{
    QAction *action = menu->addAction(title);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, context, [run] { run(); });
    return action;
}

// Only a window with a minimise button goes to the taskbar: not the popover (a tool window)
// nor the onboarding window.
bool minimizable(const QWidget &window)
{
    const Qt::WindowFlags flags = window.windowFlags();
    // With this hint the window lists its buttons itself, so the minimise flag decides. Otherwise
    // the type does, compared whole: Qt::Dialog and Qt::Tool contain the Qt::Window bit and would
    // pass a bit test.
    if (flags.testFlag(Qt::CustomizeWindowHint))
        return flags.testFlag(Qt::WindowMinimizeButtonHint);
    return window.windowType() == Qt::Window;
}

void showAbout()
{
    const QString version = QCoreApplication::applicationVersion();
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About ZU!"),
        version.isEmpty() ? QStringLiteral("ZU!") : QStringLiteral("ZU! ") + version, QMessageBox::Ok);
    // The box has no parent and show() returns at once, so it has to delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace

namespace MainMenu {

void install(AppDelegate &delegate)
{
    // The actions capture this bare pointer; as it is also their connection context, none of them
    // runs once the delegate is gone.
    AppDelegate *target = &delegate;

    auto *application = new QMenu(QStringLiteral("ZU!"));
    add(application, QStringLiteral("About ZU!"), {}, target, showAbout);
    // No "Check for Updates…": updates come from the package manager.
    application->addSeparator();
    add(application, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), target,
        [target] { target->openSettings(); });
    application->addSeparator();
    add(application, QStringLiteral("Hide ZU!"), QKeySequence(Qt::CTRL | Qt::Key_H), target,
        [target] { target->hideWindows(); });
    add(application, QStringLiteral("Quit ZU!"), QKeySequence(Qt::CTRL | Qt::Key_Q), target,
        [] { QCoreApplication::quit(); });

    auto *edit = new QMenu(QStringLiteral("Edit"));
    add(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), target, [] { sendToFocus("undo"); });
    add(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), target,
        [] { sendToFocus("redo"); });
    edit->addSeparator();
    add(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), target, [] { sendToFocus("cut"); });
    add(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), target, [] { sendToFocus("copy"); });
    add(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), target, [] { sendToFocus("paste"); });
    add(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), target,
        [] { sendToFocus("selectAll"); });

    auto *window = new QMenu(QStringLiteral("Window"));
    add(window, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), target, [] {
        // Null while none of the program's own windows is active; then the key does nothing.
        if (QWidget *active = QApplication::activeWindow())
            active->close();
    });
    add(window, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), target, [] {
        if (QWidget *active = QApplication::activeWindow(); active && minimizable(*active))
            active->showMinimized();
    });

    const QList<QMenu *> menus { application, edit, window };
    delegate.adoptMenus(menus);
    // Emptied first, so a second install lists its own three menus and not six.
    installed().clear();
    for (QMenu *menu : menus)
        installed() << menu;
}

QList<QMenu *> menus()
{
    QList<QMenu *> live;
    for (const QPointer<QMenu> &menu : installed()) {
        // Destroyed menus are skipped; the rest keep their order.
        if (menu)
            live << menu.data();
    }
    return live;
}

QList<QAction *> actions()
{
    QList<QAction *> all;
    for (QMenu *menu : menus()) {
        for (QAction *action : menu->actions()) {
            // As built here, 15 entries less 3 separators leave 12 actions. They still belong to
            // their menus: a widget that adds them does not own them.
            if (!action->isSeparator())
                all << action;
        }
    }
    return all;
}

} // namespace MainMenu
