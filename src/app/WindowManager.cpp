#include "app/WindowManager.h"

#include "app/BackgroundDrag.h"
#include "app/MainMenu.h"
#include "companion/views/Environment.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "engine/AppModel.h"
#include "panels/FloatingPanel.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsView.h"
#include "storage/SettingsStore.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace {

// How often, and how far apart, a window that did not get the keyboard asks for it again.
constexpr int activationTries = 5;
constexpr int activationRetryMs = 100;

// The onboarding window: a fixed size, no minimise button, the paper ground, and it moves when
// its background is dragged.
class OnboardingWindow : public QWidget
{
public:
    OnboardingWindow()
        : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    {
        setPalette(PanelChrome::lightPalette(Palette::paper()));
        setAutoFillBackground(true);
    }

    // Told whenever the window shows or goes (closed, finished or dropped).
    std::function<void(bool shown)> shownChanged;

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (shownChanged && !event->spontaneous())
            shownChanged(true);
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        if (shownChanged && !event->spontaneous())
            shownChanged(false);
    }

    // Presses reach here only where no control took them: the background. The window moves
    // itself rather than asking the window manager for a move on the press: a quick click's
    // release could reach the server before the manager's grab, which then kept the window on
    // the pointer until the next click.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        m_drag.press(event->globalPosition().toPoint(), frameGeometry().topLeft());
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (const std::optional<QPoint> to
            = m_drag.move(event->globalPosition().toPoint(), event->buttons() & Qt::LeftButton)) {
            move(*to);
            event->accept();
            return;
        }
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_drag.release();
        QWidget::mouseReleaseEvent(event);
    }

private:
    BackgroundDrag m_drag { QGuiApplication::styleHints()->startDragDistance() };
};

// A window hosting one root that fills it.
void host(QWidget &window, QWidget *root)
{
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(root);
}

// On the screen under the pointer (the tray the user just clicked), else the primary one.
void centre(QWidget &window)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void askForKeyboard(QWidget *window, int triesLeft)
{
    QTimer::singleShot(activationRetryMs, window, [window, triesLeft] {
        if (!window->isVisible() || window->isActiveWindow())
            return;
        // Focus-stealing prevention may refuse the application's own request (its last user
        // time can be old: a tray click over D-Bus carries none); a pager's request is honoured.
        PanelWindows *desktop = FloatingPanel::windows();
        if (!desktop)
            return;
        if (window->windowHandle() && window->windowHandle()->isExposed())
            desktop->activate(quint64(window->winId()));
        if (triesLeft > 1)
            askForKeyboard(window, triesLeft - 1);
    });
}

} // namespace

WindowManager &WindowManager::shared()
{
    // Owned by the application object, never by the static teardown: an end through exit() (Qt's
    // own when the display goes away) runs the static destructors while the application object
    // still stands and Qt's own statics are already gone, and a window destroyed then crashes.
    static QPointer<WindowManager> manager;
    if (!manager) {
        QCoreApplication *application = QCoreApplication::instance();
        manager = new WindowManager(application);
        // The windows go while the event loop's end still has everything they use.
        if (application)
            connect(application, &QCoreApplication::aboutToQuit, manager, &WindowManager::releaseWindows);
    }
    return *manager;
}

WindowManager::~WindowManager()
{
    // Widgets cannot outlive the application object: left over as it goes (no event loop ran, so
    // nothing dropped them at its end), they are dropped without being destroyed.
    if (QCoreApplication::closingDown() || !QCoreApplication::instance()) {
        (void)m_settings.release();
        (void)m_onboarding.release();
    }
}

SettingsView *WindowManager::settingsView() const
{
    return m_settingsView;
}

OnboardingView *WindowManager::onboardingView() const
{
    return m_onboardingView;
}

void WindowManager::setModel(AppModel *model)
{
    if (model == m_model)
        return;
    releaseWindows();
    disconnect(m_modelGone);
    m_model = model;
    // The windows' views read the model: they must not outlive it.
    if (model)
        m_modelGone = connect(model, &QObject::destroyed, this, &WindowManager::releaseWindows);
}

void WindowManager::releaseWindows()
{
    m_settings.reset();
    m_onboarding.reset();
}

void WindowManager::showSettings()
{
    AppModel *model = m_model;
    if (!model)
        return;
    if (!m_settings) {
        auto window = std::make_unique<QWidget>();
        auto *view = new SettingsView(*model, window.get());
        zyEnvironment(view, *model);
        host(*window, view);
        window->addActions(MainMenu::actions());
        window->resize(settingsSize);
        centre(*window);
        m_settingsView = view;
        m_settings = std::move(window);
    }
    bringForward(m_settings.get());
}

void WindowManager::showOnboarding()
{
    AppModel *model = m_model;
    if (!model)
        return;
    if (!m_onboarding) {
        auto window = std::make_unique<OnboardingWindow>();
        // No title of its own: the window manager shows the application's name.
        window->setWindowTitle(QStringLiteral("ZU!"));
        QPointer<AppModel> watched(model);
        window->shownChanged = [watched](bool shown) {
            if (watched)
                watched->setOnboardingOpen(shown);
        };
        QPointer<WindowManager> self(this);
        auto *view = new OnboardingView(
            *model,
            [self] {
                if (self)
                    self->finishOnboarding();
            },
            0, window.get());
        zyEnvironment(view, *model);
        host(*window, view);
        window->setFixedSize(onboardingSize);
        window->addActions(MainMenu::actions());
        centre(*window);
        m_onboardingView = view;
        m_onboarding = std::move(window);
    }
    bringForward(m_onboarding.get());
}

void WindowManager::finishOnboarding()
{
    if (m_model)
        m_model->settings().setHasOnboarded(true);
    if (m_onboarding) {
        // The workday rules keep waiting until the popover is up: a card must not slip into the
        // moment between the two.
        static_cast<OnboardingWindow *>(m_onboarding.get())->shownChanged = nullptr;
        m_onboarding->close();
        // Called from the window's own button: it goes once that click is over.
        m_onboarding.release()->deleteLater();
    }
    QPointer<WindowManager> self(this);
    QTimer::singleShot(popoverDelayMs, this, [self] {
        if (!self)
            return;
        AppModel *model = self->m_model;
        if (!model)
            return;
        if (StatusItemView *item = model->statusItem())
            item->open(Route::main);
        model->setOnboardingOpen(false);
    });
}

void WindowManager::bringForward(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // The window takes the keyboard: a card that had it leaves it here as it closes.
    FloatingPanel::movingUser();
    window->activateWindow();
    askForKeyboard(window, activationTries);
}
