/*
 * Builds a greeting page in one go: a header row, a title, three numbered promises, a button and a
 * footnote, stacked in one column. The button carries the caller's callback. After construction
 * only the eyes change, driven by the model's blinking signal.
 */
#include "settings/OnboardingIntroStep.h"

#include "companion/Mood.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/WhileShown.h"
#include "companion/views/Wordmark.h"
#include "engine/AppModel.h"
#include "settings/CTA.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A promise's number in the hand font on a lime disc.
class NumberDisc : public QWidget
{
public:
    NumberDisc(const QString &number, QWidget *parent)
        : QWidget(parent)
        , m_number(number)
    {
        // The ellipse fills the widget's rectangle, so the square size is what makes it a circle.
        setFixedSize(28, 28);
        // The number is painted and not held in a label, so a screen reader needs it as a name.
        setAccessibleName(number);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::lime());
        painter.drawEllipse(QRectF(rect()));
        // The pen was off so that the disc got no outline; the text needs it back on.
        painter.setPen(Palette::ink());
        painter.setFont(Fonts::hand(17));
        painter.drawText(rect(), Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
};

} // namespace

OnboardingIntroStep::OnboardingIntroStep(AppModel &model, std::function<void()> next, QWidget *parent)
    : OnboardingStep(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 10, 0, 0);
    header->setSpacing(22);
    header->addWidget(new Wordmark(132, Palette::ink(), this), 0, Qt::AlignBottom);
    m_eyes = new Eyes(this);
    m_eyes->setFixedSize(150, 104);
    m_eyes->setMood(Mood::idle);
    auto *eyesBox = new QVBoxLayout;
    eyesBox->setContentsMargins(0, 0, 0, 4);
    eyesBox->addWidget(m_eyes);
    header->addLayout(eyesBox);
    // addLayout takes no alignment, so it is set afterwards, once the header holds the box and can
    // find it.
    header->setAlignment(eyesBox, Qt::AlignBottom);
    header->addStretch(1);
    column->addLayout(header);

    column->addSpacing(34);
    column->addWidget(title(QStringLiteral("I keep an eye on what you said you were doing."), 28, this));

    column->addSpacing(22);
    auto *promises = new QVBoxLayout;
    promises->setSpacing(12);
    promises->addWidget(bullet(QStringLiteral("1"), QStringLiteral("Tell me the task.")));
    promises->addWidget(bullet(QStringLiteral("2"), QStringLiteral("I'll notice when you wander.")));
    promises->addWidget(bullet(QStringLiteral("3"), QStringLiteral("I'll also tell you when to stop.")));
    column->addLayout(promises);

    // Spare height goes here, which keeps the button and the footnote at the bottom.
    column->addStretch(1);
    m_cta = new CTA(QStringLiteral("LET'S DO THIS"), std::move(next), this);
    column->addWidget(m_cta);
    column->addSpacing(10);
    QLabel *footnote = text(QStringLiteral("Not a medical device. Just nosy."), 11, QFont::Normal, Palette::inkFaint(), this);
    footnote->setAlignment(Qt::AlignHCenter);
    column->addWidget(footnote);
    column->addSpacing(22);

    // The eyes blink with the tray's, while the page is on screen.
    auto *shown = new WhileShown(this, [this, &model] { m_eyes->setBlink(model.blinking()); });
    // The lambda above holds the model by reference, so the model has to outlive this page.
    shown->follow(&model, &AppModel::blinkingChanged);
}

QWidget *OnboardingIntroStep::bullet(const QString &number, const QString &text)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new NumberDisc(number, row), 0, Qt::AlignVCenter);
    // The parameter hides the inherited text(), hence the qualified call. The stretch of 1 gives
    // the words the width left beside the disc.
    layout->addWidget(OnboardingStep::text(text, 16, QFont::Medium, Palette::ink(), row), 1, Qt::AlignVCenter);
    return row;
}
