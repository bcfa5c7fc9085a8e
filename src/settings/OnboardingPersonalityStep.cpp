/*
 * Builds the page where the user picks a personality and how hard it nags, with a preview of the
 * pick. The settings store is the one source of what is shown: a chip click or a slider move
 * writes to it, and its change signals run follow(), which sets the chips, preview, word and
 * slider from the stored values. A change made elsewhere in the same store therefore shows up here
 * too. follow() touches every one of those widgets, so the constructor calls it only after
 * creating them all.
 */
#include "settings/OnboardingPersonalityStep.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "settings/CTA.h"
#include "storage/SettingsStore.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

PersonalityChip::PersonalityChip(Personality personality, const QString &title, QWidget *parent)
    : ChoiceButton(Pick::one, parent)
    , m_personality(personality)
{
    setText(title);
    // Tab reaches the chip, but a mouse click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("personalityChip"));
}

// follow() calls this on each chip whenever a setting changes, so a chip already in the right
// state returns early. setChecked() emits toggled but not clicked, so marking a chip from here
// can't write the setting again.
void PersonalityChip::setChosen(bool chosen)
{
    if (chosen == isChecked())
        return;
    setChecked(chosen);
    updateGeometry();
    update();
}

QFont PersonalityChip::titleFont() const
{
    return Fonts::ui(13, isChecked() ? QFont::Bold : QFont::Medium);
}

QSize PersonalityChip::sizeHint() const
{
    // As wide as the bold title, so choosing never moves the row.
    const QFontMetricsF metrics(Fonts::ui(13, QFont::Bold));
    // Rounded up so a fractional width never cuts the title: an advance of 80.2 gives 81, plus 14
    // of room on either side, 109 in all.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 28, 34);
}

void PersonalityChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool chosen = isChecked();
    const QRectF outer(rect());
    // A radius of half the height makes the ends full half circles, 17 at the hinted height of 34.
    painter.fillPath(continuousRoundedRect(outer, outer.height() / 2), chosen ? Palette::lime() : Palette::card());
    const qreal width = chosen ? 1.4 : 1.0;
    const qreal half = width / 2;
    // A pen straddles its path, so the outline is inset by half its width. Drawn on the widget's
    // edge, its outer half would be clipped.
    const QRectF inner = outer.adjusted(half, half, -half, -half);
    painter.setPen(QPen(chosen ? Palette::ink() : Palette::line(), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(inner, inner.height() / 2));
    painter.setPen(Palette::ink());
    painter.setFont(titleFont());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(Palette::ink(), 1, Qt::DotLine));
        // The focus ring sits 3 inside the outline's path, so its height is 6 less and its radius
        // follows: a chosen chip 34 high has an inner height of 32.6, a ring of 26.6 and a radius
        // of 13.3.
        painter.drawPath(continuousRoundedRect(inner.adjusted(3, 3, -3, -3), (inner.height() - 6) / 2));
    }
}

QString OnboardingPersonalityStep::nagEnds()
{
    return QStringLiteral("From 0, Polite, to ") + QString::number(sliderSteps) + QStringLiteral(", Unbearable.");
}

OnboardingPersonalityStep::Look OnboardingPersonalityStep::look(Personality personality)
{
    // No default case, so a compiler can warn when a new personality has no look here.
    switch (personality) {
    case Personality::supportive:
        return { QStringLiteral("Supportive"), Mood::focused,
            QStringLiteral("Hey — looks like we drifted a little. Back to the thing?") };
    case Personality::passiveAggressive:
        return { QStringLiteral("Passive Aggressive"), Mood::suspicious,
            QStringLiteral("Fascinating. I don't remember Reddit being part of the task.") };
    case Personality::gremlin:
        return { QStringLiteral("Gremlin"), Mood::annoyed, QStringLiteral("THEY'RE DOING IT AGAIN.") };
    case Personality::deadpan:
        return { QStringLiteral("Deadpan"), Mood::glare, QStringLiteral("TASK DEVIATION DETECTED. RETURN, HUMAN.") };
    case Personality::unhinged:
        return { QStringLiteral("Unhinged"), Mood::annoyed,
            QStringLiteral("You opened Reddit three times. I am running out of ways to explain this.") };
    case Personality::grandpa:
        return { QStringLiteral("Grandpa"), Mood::tired,
            QStringLiteral("In my day we didn't have tabs. We had one window, and it was nailed shut.") };
    case Personality::drillSergeant:
        return { QStringLiteral("Drill Sergeant"), Mood::glare,
            QStringLiteral("DROP THE TAB! HANDS ON THE KEYBOARD WHERE I CAN SEE 'EM!") };
    case Personality::duchess:
        return { QStringLiteral("The Duchess"), Mood::suspicious,
            QStringLiteral("You flap-eared, tab-hoarding mooncalf. Return to your labours at once.") };
    case Personality::paperclip:
        return { QStringLiteral("Paperclip"), Mood::suspicious,
            QStringLiteral("It looks like you're on Reddit. Would you like help with that?") };
    }
    // Reached only by a value that matches no case: title and line are then empty and the mood is
    // the enum's zero value.
    return {};
}

OnboardingPersonalityStep::OnboardingPersonalityStep(
    SettingsStore &settings, std::function<void()> next, QWidget *parent)
    : OnboardingStep(parent)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title(QStringLiteral("How annoying should I be?"), 28, this));

    // Rows of three, in the order the pickers offer them.
    column->addSpacing(22);
    auto *grid = new QVBoxLayout;
    grid->setSpacing(8);
    // The flag is read once, so the set of chips is fixed for the life of this page. If the stored
    // personality isn't among them, no chip is marked, though the preview still shows it.
    const QList<Personality> choices = Personalities::choices(settings.paperclipFound());
    for (qsizetype start = 0; start < choices.size(); start += 3) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // The last row may be short: eight choices end their rows at 3, 6 and 8, which records row
        // sizes of 3, 3 and 2.
        const qsizetype end = std::min(start + 3, choices.size());
        for (qsizetype i = start; i < end; ++i) {
            const Personality personality = choices.at(i);
            auto *chip = new PersonalityChip(personality, look(personality).title, this);
            // What it says when you drift, heard as the keyboard reaches it, before it is chosen.
            chip->setAccessibleDescription(look(personality).line);
            // Clicking the personality already stored writes nothing. The handler leaves the
            // marking of chips to follow().
            connect(chip, &PersonalityChip::clicked, this, [this, personality] {
                if (m_settings.personality() != personality)
                    m_settings.setPersonality(personality);
            });
            row->addWidget(chip);
            m_chips.append(chip);
        }
        row->addStretch(1);
        m_rowSizes.append(int(end - start));
        grid->addLayout(row);
    }
    column->addLayout(grid);

    // The preview: the chosen one's eyes and what it says when you drift.
    column->addSpacing(22);
    auto *card = new OnboardingBox(16, this);
    card->setLook(Palette::card(), Palette::line(), 1);
    card->setMinimumHeight(120);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(20, 20, 20, 20);
    cardRow->setSpacing(16);
    m_eyes = new Eyes(card);
    m_eyes->setFixedSize(78, 54);
    cardRow->addWidget(m_eyes, 0, Qt::AlignTop);
    m_line = text(QString(), 17, QFont::DemiBold, Palette::ink(), card);
    m_line->setObjectName(QStringLiteral("previewLine"));
    cardRow->addWidget(m_line, 1, Qt::AlignTop);
    column->addWidget(card);

    // How hard it nags.
    column->addSpacing(28);
    auto *intensity = new QVBoxLayout;
    intensity->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new MicroLabel(QStringLiteral("Nag intensity"), Palette::inkSoft(), this));
    heading->addStretch(1);
    m_word = text(QString(), 12, QFont::DemiBold, Palette::ink(), this);
    m_word->setWordWrap(false);
    heading->addWidget(m_word);
    intensity->addLayout(heading);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, sliderSteps);
    // In stored terms an arrow key moves the intensity by 0.01 and a page step by 0.1.
    m_slider->setSingleStep(10);
    m_slider->setPageStep(100);
    m_slider->setAccessibleName(QStringLiteral("Nag intensity"));
    m_slider->setAccessibleDescription(OnboardingPersonalityStep::nagEnds());
    QPalette tint = m_slider->palette();
    tint.setColor(QPalette::Highlight, Palette::ink());
    m_slider->setPalette(tint);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // The cast matters: 250 becomes 0.25, where integer division would give 0 for everything
        // below the top step.
        const double intensity = double(value) / sliderSteps;
        if (intensity != m_settings.nagIntensity())
            m_settings.setNagIntensity(intensity);
    });
    intensity->addWidget(m_slider);
    auto *ends = new QHBoxLayout;
    for (const QString &end : { QStringLiteral("Polite"), QStringLiteral("Unbearable") }) {
        QLabel *label = text(end, 14, QFont::Normal, Palette::inkSoft(), this);
        label->setFont(Fonts::hand(14));
        label->setWordWrap(false);
        ends->addWidget(label);
        // The count is 1 only after the first label. The stretch makes it 2 and the second label
        // 3, so one stretch pushes the two words to opposite ends.
        if (ends->count() == 1)
            ends->addStretch(1);
    }
    intensity->addLayout(ends);
    column->addLayout(intensity);

    column->addStretch(1);
    // `next` is moved from here and must not be used further down.
    m_cta = new CTA(QStringLiteral("PERFECT"), std::move(next), this);
    column->addWidget(m_cta);
    column->addSpacing(22);

    connect(&settings, &SettingsStore::personalityChanged, this, &OnboardingPersonalityStep::follow);
    connect(&settings, &SettingsStore::nagIntensityChanged, this, &OnboardingPersonalityStep::follow);
    follow();
}

void OnboardingPersonalityStep::follow()
{
    const Personality chosen = m_settings.personality();
    for (PersonalityChip *chip : std::as_const(m_chips))
        chip->setChosen(chip->personality() == chosen);
    const Look shown = look(chosen);
    m_eyes->setMood(shown.mood);
    m_line->setText(shown.line);
    // Read with the one who says it, since the chips are controls the page's reading skips.
    const QString said = shown.title + QStringLiteral(" says: ") + shown.line;
    // A nag change also lands here with the same sentence, so the name is set only when it
    // differs, sparing screen readers a needless update.
    if (m_line->accessibleName() != said)
        m_line->setAccessibleName(said);
    m_word->setText(m_settings.nagLabel());
    // A stored value between two slider steps stays as it is.
    const int position = int(std::lround(std::clamp(m_settings.nagIntensity(), 0.0, 1.0) * sliderSteps));
    if (m_slider->value() != position) {
        // Without the blocker, moving the handle would run the valueChanged handler and store the
        // rounded 0.457 over 0.4567. Signals resume at the end of this block.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(position);
    }
    // Comes last, so a listener that reads the page's words at once gets the new ones. It goes out
    // even if nothing changed, and OnboardingView::describe() compares before passing it on.
    emit readingChanged();
}
