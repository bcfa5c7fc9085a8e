#include "settings/OnboardingView.h"

#include "companion/views/ChoiceButton.h"
#include "companion/views/ContinuousCorners.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "engine/AppModel.h"
#include "settings/CTA.h"
#include "settings/OnboardingIntroStep.h"
#include "settings/OnboardingModeStep.h"
#include "settings/OnboardingPermissionStep.h"
#include "settings/OnboardingPersonalityStep.h"
#include "settings/OnboardingShortcutStep.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One capsule per step: the current one long and dark, the others small and light.
class ProgressDots : public QWidget
{
public:
    ProgressDots(const OnboardingView &flow, QWidget *parent)
        : QWidget(parent)
        , m_flow(flow)
    {
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override { return QSize(wide + (OnboardingView::steps() - 1) * (dot + gap), dot); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < OnboardingView::steps(); ++i) {
            const bool current = i == m_flow.step();
            const qreal width = current ? wide : dot;
            painter.setBrush(current ? Palette::ink() : Palette::line());
            painter.drawPath(continuousRoundedRect(QRectF(x, 0, width, dot), dot / 2.0));
            x += width + gap;
        }
    }

private:
    static constexpr int wide = 22;
    static constexpr int dot = 7;
    static constexpr int gap = 6;
    const OnboardingView &m_flow;
};

constexpr int slideMs = 300;

} // namespace

OnboardingView::OnboardingView(AppModel &model, std::function<void()> finish, int step, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_finish(std::move(finish))
    , m_step(std::clamp(step, 0, steps() - 1))
{
    setFixedSize(fixedWidth, fixedHeight);
    // Always the light look on paper, whatever the desktop's colour scheme.
    setPalette(PanelChrome::lightPalette(Palette::paper()));
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(44, 40, 44, 28);
    layout->setSpacing(0);

    m_area = new QWidget(this);
    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    layout->addWidget(m_area, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    m_dots = new ProgressDots(*this, this);
    m_dots->setObjectName(QStringLiteral("onboardingDots"));
    footer->addWidget(m_dots, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_back = new LinkButton(QStringLiteral("Back"), 12.5, this);
    m_back->setObjectName(QStringLiteral("onboardingBack"));
    // The link's height holds the footer's whether or not it shows.
    QSizePolicy keep = m_back->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keep);
    footer->addWidget(m_back, 0, Qt::AlignVCenter);
    layout->addLayout(footer);

    connect(m_back, &LinkButton::clicked, this, &OnboardingView::back);
    // Return presses the step's call to action wherever the keyboard is in the flow, on a
    // choice too (Space makes it, Return goes on with it), but a button with the keyboard is
    // pressed itself, as Space would: "Back" goes back.
    for (const QKeySequence &key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            auto *focused = qobject_cast<QAbstractButton *>(window()->focusWidget());
            if (focused && !qobject_cast<ChoiceButton *>(focused) && isAncestorOf(focused) && focused->isVisible()
                && focused->isEnabled()) {
                focused->click();
                return;
            }
            CTA *button = callToAction();
            if (button && button->isVisibleTo(this) && button->isEnabled())
                button->click();
        });
    }
    showStep();
}

CTA *OnboardingView::callToAction() const
{
    return m_current ? m_current->callToAction() : nullptr;
}

QString OnboardingView::reading() const
{
    const QString where = m_dots->accessibleName() + QLatin1Char('.');
    const QString words = m_current ? m_current->reading() : QString();
    return words.isEmpty() ? where : where + QLatin1Char(' ') + words;
}

void OnboardingView::describe()
{
    CTA *button = callToAction();
    if (!button)
        return;
    // Only a change goes out: a screen reader speaks a new description of the control it is on.
    const QString said = reading();
    if (button->accessibleDescription() != said)
        button->setAccessibleDescription(said);
}

void OnboardingView::next()
{
    const int step = std::min(m_step + 1, steps() - 1);
    if (step == m_step)
        return;
    m_step = step;
    showStep();
    emit stepChanged(m_step);
}

void OnboardingView::back()
{
    if (m_step == 0)
        return;
    --m_step;
    showStep();
    emit stepChanged(m_step);
}

OnboardingStep *OnboardingView::makeStep(int step)
{
    const auto forward = [this] { next(); };
    switch (step) {
    case intro:
        return new OnboardingIntroStep(m_model, forward, m_area);
    case permission:
        return new OnboardingPermissionStep(m_model.permissions(), forward, m_area);
    case personality:
        return new OnboardingPersonalityStep(m_model.settings(), forward, m_area);
    case mode:
        return new OnboardingModeStep(m_model.settings(), forward, m_area);
    default:
        // The last step's button ends the flow, as often as it is pressed.
        return new OnboardingShortcutStep(
            m_model.settings(),
            [this] {
                if (m_finish)
                    m_finish();
            },
            m_area);
    }
}

void OnboardingView::showStep()
{
    // Out of the layout at once, so the new step has the whole area; it goes below.
    QPointer<OnboardingStep> old = m_current;
    if (old)
        m_area->layout()->removeWidget(old);
    m_current = makeStep(m_step);
    m_area->layout()->addWidget(m_current);
    m_current->show();

    // The new step fades in; forward and back alike.
    if (isVisible()) {
        auto *fade = new QGraphicsOpacityEffect(m_current);
        fade->setOpacity(0);
        m_current->setGraphicsEffect(fade);
        auto *animation = new QPropertyAnimation(fade, "opacity", m_current);
        animation->setDuration(slideMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<OnboardingStep> step = m_current;
        connect(animation, &QPropertyAnimation::finished, this, [step] {
            if (step)
                step->setGraphicsEffect(nullptr);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    const QString where
        = QStringLiteral("Step ") + QString::number(m_step + 1) + QStringLiteral(" of ") + QString::number(steps());
    m_dots->setAccessibleName(where);
    m_back->setVisible(m_step > 0);
    m_dots->update();

    // The keyboard starts on the step's button, which a screen reader speaks with the step's
    // words: nothing else on the page takes the keyboard to say them. Shift+Tab goes up
    // through the page's controls, Tab on to "Back".
    describe();
    connect(m_current, &OnboardingStep::readingChanged, this, &OnboardingView::describe);
    if (CTA *button = callToAction())
        button->setFocus(Qt::OtherFocusReason);
    else
        m_current->setFocus(Qt::OtherFocusReason);

    // The old step goes once the new one has the keyboard: hidden with it, it would hand the
    // keyboard to "Back" on its way out, which a screen reader would announce first. It may be
    // the one whose button brought us here: it is deleted once that click is over.
    if (old) {
        old->hide();
        old->deleteLater();
    }
}
