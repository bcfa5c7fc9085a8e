#include "settings/OnboardingView.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "companion/views/Wordmark.h"

#include <QHBoxLayout>
#include <QPainter>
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

    QSize sizeHint() const override
    {
        const int steps = std::max(m_flow.steps(), 1);
        return QSize(wide + (steps - 1) * (dot + gap), dot);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < m_flow.steps(); ++i) {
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

} // namespace

OnboardingView::OnboardingView(AppModel &model, std::function<void()> finish, int steps, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_finish(std::move(finish))
    , m_steps(std::max(steps, 1))
{
    setFixedSize(fixedWidth, fixedHeight);
    // Always the light look on paper, whatever the desktop's colour scheme.
    setPalette(PanelChrome::lightPalette(Palette::paper()));
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(44, 40, 44, 28);
    layout->setSpacing(0);

    auto *area = new QWidget(this);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(14);
    areaLayout->addWidget(new Wordmark(34, Palette::ink(), area), 0, Qt::AlignLeft);
    m_caption = new MicroLabel(QString(), Palette::inkSoft(), area);
    areaLayout->addWidget(m_caption, 0, Qt::AlignLeft);
    areaLayout->addStretch(1);
    m_next = new InkButton(QStringLiteral("CONTINUE"), Palette::ink(), Qt::white, 46, area);
    m_next->setObjectName(QStringLiteral("onboardingNext"));
    areaLayout->addWidget(m_next);
    layout->addWidget(area, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 18, 0, 0);
    m_dots = new ProgressDots(*this, this);
    footer->addWidget(m_dots, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_back = new LinkButton(QStringLiteral("Back"), 12.5, this);
    footer->addWidget(m_back, 0, Qt::AlignVCenter);
    layout->addLayout(footer);

    connect(m_next, &InkButton::clicked, this, [this] {
        if (m_step >= m_steps - 1) {
            if (m_finish)
                m_finish();
        } else {
            next();
        }
    });
    connect(m_back, &LinkButton::clicked, this, &OnboardingView::back);
    // Return presses the step's call to action, wherever the keyboard is in the flow.
    for (const QKeySequence &key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_next, &InkButton::click);
    }
    showStep();
}

void OnboardingView::next()
{
    const int step = std::min(m_step + 1, m_steps - 1);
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

void OnboardingView::showStep()
{
    const QString where = QStringLiteral("Step ") + QString::number(m_step + 1) + QStringLiteral(" of ")
        + QString::number(m_steps);
    m_caption->setCaption(where);
    m_dots->setAccessibleName(where);
    m_back->setVisible(m_step > 0);
    m_dots->update();
}
