#pragma once

#include "engine/Panels.h"
#include "panels/FloatingPanel.h"
#include "storage/SettingsTypes.h"

#include <QPoint>

#include <array>
#include <functional>
#include <memory>

class AppModel;
class CaptureModel;
class QTimer;

// The companion's seven floating panels: the intervention, break and nudge cards, the "hmm.",
// poke and egg bubbles, and quick capture. Each is built the first time it is asked for and then
// only shown and hidden. It decides where each sits, which may take the keyboard, which bubble
// closes which and how long a bubble stays; what to show is the model's business.
class PanelCoordinator : public Panels
{
    Q_OBJECT

public:
    enum class Which { intervention, breakPrompt, nudge, hint, poke, egg, capture };
    static constexpr int panelCount = 7;

    // How long each bubble stays, counted from its latest flash. Tests shorten them.
    struct BubbleTimes
    {
        int hintMs = 2800;
        int pokeMs = 3500;
        int eggMs = 3600;
    };

    explicit PanelCoordinator(AppModel &model, QObject *parent = nullptr);
    ~PanelCoordinator() override;

    CaptureModel &capture() const { return *m_capture; }
    void setBubbleTimes(const BubbleTimes &times) { m_times = times; }
    // Where the pointer is, for bubbles placed beside it; tests put it anywhere.
    std::function<QPoint()> pointer;

    // The panel if it was built, for the shell's own checks and for tests; nothing shows or hides
    // a panel except the operations below.
    FloatingPanel *panel(Which which) const { return m_panels[size_t(which)].get(); }

    void showIntervention() override;
    void hideIntervention() override;
    void showBreakPrompt() override;
    void hideBreakPrompt() override;
    void showNudge() override;
    void hideNudge() override;
    void flashHint() override;
    void flashPoke() override;
    void flashEgg() override;
    void movingUser() override;
    void showCapture(bool startsSession) override;

    // Whether a card (intervention, break or nudge) is up and not on its way out.
    bool cardUp() const;
    // Gives the keyboard to the card up, its first control focused, as a click into it would;
    // from a card that has it already, to the next card up. False when there is no card to go
    // to. Zy's card key calls it, so a card is reached and answered without a pointer.
    bool reachCard();

    // Where a bubble goes for the hint-placement setting, the front window's frame and the
    // pointer: over the window when there is one and the setting asks for it, beside the
    // pointer, else the top right.
    static FloatingPanel::Placement bubblePlacement(
        HintPlacement choice, const std::optional<QRect> &frontFrame, const QPoint &pointer);

signals:
    // A card panel was shown or hidden.
    void cardsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FloatingPanel &ensure(Which which);
    void present(Which which, bool makeKey);
    void dismiss(Which which);
    void flash(Which which, int delayMs);

    AppModel &m_model;
    std::unique_ptr<CaptureModel> m_capture;
    BubbleTimes m_times;
    std::array<std::unique_ptr<FloatingPanel>, panelCount> m_panels;
    // The pending close of each bubble, by panel.
    std::array<QTimer *, panelCount> m_closers {};
};
