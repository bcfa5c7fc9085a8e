#include "panels/PanelCoordinator.h"

#include "companion/views/Environment.h"
#include "engine/AppModel.h"
#include "panels/BreakPromptRoot.h"
#include "panels/CardAccessibility.h"
#include "panels/CardFocus.h"
#include "panels/CaptureModel.h"
#include "panels/EggBubble.h"
#include "panels/HintBubble.h"
#include "panels/InterventionRoot.h"
#include "panels/NudgeRoot.h"
#include "panels/PokeBubble.h"
#include "panels/QuickCaptureView.h"
#include "platform/FrontWindow.h"
#include "storage/SettingsStore.h"

#include <QCursor>
#include <QEvent>

#include <algorithm>
#include <QPointer>
#include <QTimer>

namespace {

using Which = PanelCoordinator::Which;
using Placement = FloatingPanel::Placement;

// The window names tell the panels apart in window lists and tools such as xprop; the desktop
// reads each with the program's name after it ("Intervention — ZU!"), as it reads every window of
// Zy's.
QString windowName(Which which)
{
    switch (which) {
    case Which::intervention:
        return QStringLiteral("Intervention");
    case Which::breakPrompt:
        return QStringLiteral("Break");
    case Which::nudge:
        return QStringLiteral("Nudge");
    case Which::hint:
        return QStringLiteral("Hint");
    case Which::poke:
        return QStringLiteral("Poke");
    case Which::egg:
        return QStringLiteral("Egg");
    case Which::capture:
        return QStringLiteral("Quick capture");
    }
    return QString();
}

// The card panels, the one the keyboard goes to first leading.
constexpr std::array cards { Which::intervention, Which::breakPrompt, Which::nudge };

} // namespace

PanelCoordinator::PanelCoordinator(AppModel &model, QObject *parent)
    : Panels(parent)
    , pointer([] { return QCursor::pos(); })
    , m_model(model)
    , m_capture(std::make_unique<CaptureModel>())
{
    CardAccessibility::install();
    QPointer<PanelCoordinator> self(this);
    QPointer<CaptureModel> capture(m_capture.get());
    m_capture->onSubmit = [self, capture](const QString &text) {
        // Either gone: the capture is dropped.
        if (!self || !capture)
            return;
        capture->setStartedSession(self->m_model.handleCapture(text));
    };
    m_capture->onFinish = [self] {
        if (self)
            self->dismiss(Which::capture);
    };
}

PanelCoordinator::~PanelCoordinator()
{
    // The panels' roots read the model and the capture state: they go first.
    for (auto &panel : m_panels)
        panel.reset();
}

Placement PanelCoordinator::bubblePlacement(
    HintPlacement choice, const std::optional<QRect> &frontFrame, const QPoint &pointer)
{
    switch (choice) {
    case HintPlacement::topRight:
        break;
    case HintPlacement::activeWindow:
        if (frontFrame)
            return Placement::overWindowOf(*frontFrame);
        break;
    case HintPlacement::cursor:
        return Placement::nearCursorAt(pointer);
    }
    return Placement::topRight();
}

FloatingPanel &PanelCoordinator::ensure(Which which)
{
    auto &slot = m_panels[size_t(which)];
    if (slot)
        return *slot;

    QWidget *root = nullptr;
    Placement placement = Placement::topRight();
    bool keyable = true;
    FloatingPanel::Kind kind = FloatingPanel::Kind::card;
    switch (which) {
    case Which::intervention:
        root = new InterventionRoot(m_model);
        break;
    case Which::breakPrompt:
        root = new BreakPromptRoot(m_model);
        break;
    case Which::nudge:
        root = new NudgeRoot(m_model);
        break;
    case Which::hint:
        root = new HintBubble(m_model);
        keyable = false;
        kind = FloatingPanel::Kind::bubble;
        break;
    case Which::poke:
        root = new PokeBubble(m_model);
        keyable = false;
        kind = FloatingPanel::Kind::bubble;
        break;
    case Which::egg:
        root = new EggBubble(m_model);
        keyable = false;
        kind = FloatingPanel::Kind::bubble;
        break;
    case Which::capture:
        root = new QuickCaptureView(m_model, *m_capture);
        placement = Placement::upperThird();
        kind = FloatingPanel::Kind::capture;
        break;
    }
    zyEnvironment(root, m_model);
    slot = std::make_unique<FloatingPanel>(root, placement, keyable, kind);
    slot->setWindowTitle(windowName(which));
    if (kind == FloatingPanel::Kind::card)
        slot->installEventFilter(this);
    if (which == Which::capture) {
        // A click anywhere else closes quick capture.
        QPointer<PanelCoordinator> self(this);
        connect(slot.get(), &FloatingPanel::resignedKey, this, [self] {
            if (self)
                self->dismiss(Which::capture);
        });
    }
    return *slot;
}

void PanelCoordinator::present(Which which, bool makeKey)
{
    FloatingPanel &panel = ensure(which);
    panel.setReduceMotion(m_model.reduceMotion());
    // A card or a bubble is read out as it comes: by its window showing, or, when it takes the
    // place of another in a panel up already, by saying so again.
    const bool spoken = panel.kind() == FloatingPanel::Kind::card || panel.kind() == FloatingPanel::Kind::bubble;
    const bool up = panel.isVisible();
    if (spoken)
        CardAccessibility::renamed(&panel);
    panel.present(makeKey);
    if (spoken && up)
        CardAccessibility::announce(&panel);
}

bool PanelCoordinator::cardUp() const
{
    return std::any_of(cards.begin(), cards.end(), [this](Which which) {
        const FloatingPanel *card = panel(which);
        return card && card->isVisible() && !card->isDismissing();
    });
}

bool PanelCoordinator::reachCard()
{
    // From a card that has the keyboard already it goes on to the next one up.
    QList<FloatingPanel *> up;
    qsizetype holding = -1;
    for (Which which : cards) {
        FloatingPanel *card = panel(which);
        if (!card || !card->isVisible() || card->isDismissing())
            continue;
        if (card->hasKeyboard())
            holding = up.size();
        up << card;
    }
    if (up.isEmpty() || (holding >= 0 && up.size() == 1))
        return false;
    FloatingPanel *next = up.at((holding + 1) % up.size());
    next->takeKeyboard(true);
    // The first control of the card has the keyboard, as after a click into it.
    QWidget *focus = next->focusWidget();
    if (!focus || !next->isAncestorOf(focus)) {
        if (QWidget *stop = CardFocus::firstStop(next->root()))
            stop->setFocus(Qt::TabFocusReason);
    }
    return true;
}

bool PanelCoordinator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        emit cardsChanged();
    return Panels::eventFilter(watched, event);
}

void PanelCoordinator::dismiss(Which which)
{
    ensure(which).dismiss();
}

void PanelCoordinator::showIntervention()
{
    if (FloatingPanel *hint = panel(Which::hint))
        hint->dismiss();
    // The loud last resort takes the middle of the screen; every other card the corner.
    ensure(Which::intervention)
        .setPlacement(m_model.shownIntervention() == InterventionKind::chaos ? Placement::center()
                                                                               : Placement::topRight());
    present(Which::intervention, false);
}

void PanelCoordinator::hideIntervention()
{
    dismiss(Which::intervention);
}

void PanelCoordinator::showBreakPrompt()
{
    present(Which::breakPrompt, false);
}

void PanelCoordinator::hideBreakPrompt()
{
    dismiss(Which::breakPrompt);
}

void PanelCoordinator::showNudge()
{
    if (FloatingPanel *hint = panel(Which::hint))
        hint->dismiss();
    present(Which::nudge, false);
}

void PanelCoordinator::hideNudge()
{
    dismiss(Which::nudge);
}

void PanelCoordinator::flash(Which which, int delayMs)
{
    QTimer *&closer = m_closers[size_t(which)];
    if (closer)
        closer->stop();
    if (which != Which::hint) {
        // A poke or an egg speaks over the hint; the hint's own close stays pending and later
        // finds it hidden.
        if (FloatingPanel *hint = panel(Which::hint))
            hint->dismiss();
    }
    const HintPlacement choice = m_model.settings().hintPlacement();
    std::optional<QRect> frame;
    if (choice == HintPlacement::activeWindow && m_model.frontWindow())
        frame = m_model.frontWindow()->appFrame();
    const QPoint at = choice == HintPlacement::cursor && pointer ? pointer() : QPoint();
    ensure(which).setPlacement(bubblePlacement(choice, frame, at));
    present(which, false);

    if (!closer) {
        closer = new QTimer(this);
        closer->setSingleShot(true);
        connect(closer, &QTimer::timeout, this, [this, which] { dismiss(which); });
    }
    closer->start(delayMs);
}

void PanelCoordinator::flashHint()
{
    flash(Which::hint, m_times.hintMs);
}

void PanelCoordinator::flashPoke()
{
    flash(Which::poke, m_times.pokeMs);
}

void PanelCoordinator::flashEgg()
{
    flash(Which::egg, m_times.eggMs);
}

void PanelCoordinator::movingUser()
{
    FloatingPanel::movingUser();
}

void PanelCoordinator::showCapture(bool startsSession)
{
    m_capture->reset();
    m_capture->setStartsSession(startsSession);
    present(Which::capture, true);
    // Quick capture sits below the cards: a card already up stays drawn over it.
    for (Which card : { Which::intervention, Which::breakPrompt, Which::nudge }) {
        if (FloatingPanel *shown = panel(card); shown && shown->isVisible())
            shown->raise();
    }
}
