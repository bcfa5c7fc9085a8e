#include "settings/PersonalityPane.h"

#include "companion/views/AccessibleRole.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "engine/AppModel.h"
#include "sensing/BreakEngine.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/OnboardingPersonalityStep.h"
#include "settings/SettingSwitch.h"
#include "settings/VoicePane.h"
#include "storage/SettingsStore.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

PersonalityPane::PersonalityPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("personalityPane"));
    SettingsStore &store = model.settings();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(18);
    QWidget *box = nullptr;

    // Who it is, and what it sounds like.
    QVBoxLayout *rows = FormStyle::groupedSection(column, QString(), this, &box);
    // The picker's title beside its radio buttons, as a form row.
    auto *picker = new QHBoxLayout;
    picker->setSpacing(16);
    auto *pickerTitle = new QLabel(QStringLiteral("Personality"), box);
    pickerTitle->setTextFormat(Qt::PlainText);
    picker->addWidget(pickerTitle, 0, Qt::AlignTop);
    m_radioBox = new QWidget(box);
    m_radioBox->setAccessibleName(QStringLiteral("Personality"));
    setAccessibleRole(m_radioBox, QAccessible::Grouping);
    m_radioRows = new QVBoxLayout(m_radioBox);
    m_radioRows->setContentsMargins(0, 0, 0, 0);
    m_radioRows->setSpacing(4);
    m_radios = new QButtonGroup(this);
    picker->addWidget(m_radioBox, 1);
    rows->addLayout(picker);
    // On the check, not the click: a screen reader's toggle checks without clicking. Following
    // the store checks the stored one, which writes nothing.
    connect(m_radios, &QButtonGroup::idToggled, this, [&store](int id, bool checked) {
        if (!checked)
            return;
        const auto personality = Personality(id);
        if (store.personality() != personality)
            store.setPersonality(personality);
    });

    auto *preview = new QHBoxLayout;
    preview->setContentsMargins(0, 6, 0, 6);
    preview->setSpacing(14);
    m_eyes = new Eyes(box);
    m_eyes->setFixedSize(56, 38);
    // A still portrait: the pose is shown at once, never animated.
    m_eyes->setReduceMotion(true);
    preview->addWidget(m_eyes, 0, Qt::AlignTop);
    m_line = new QLabel(box);
    m_line->setObjectName(QStringLiteral("previewLine"));
    m_line->setTextFormat(Qt::PlainText);
    m_line->setWordWrap(true);
    m_line->setFont(Fonts::ui(14, QFont::Medium));
    preview->addWidget(m_line, 1, Qt::AlignTop);
    rows->addLayout(preview);

    // How hard it nags.
    rows = FormStyle::groupedSection(column, QStringLiteral("Nag intensity"), this, &box);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(10);
    m_nagLabel = new QLabel(box);
    m_nagLabel->setTextFormat(Qt::PlainText);
    m_nagLabel->setObjectName(QStringLiteral("nagLabel"));
    // Wide enough for the longest band, so the slider does not move as the label changes.
    m_nagLabel->setMinimumWidth(m_nagLabel->fontMetrics().horizontalAdvance(QStringLiteral("Unbearable")) + 6);
    sliderRow->addWidget(m_nagLabel);
    const auto endLabel = [box](const QString &text) {
        QLabel *label = FormStyle::caption(text, box);
        label->setWordWrap(false);
        return label;
    };
    sliderRow->addWidget(endLabel(QStringLiteral("Polite")));
    m_slider = new QSlider(Qt::Horizontal, box);
    m_slider->setRange(0, sliderSteps);
    m_slider->setSingleStep(10);
    m_slider->setPageStep(100);
    m_slider->setAccessibleName(QStringLiteral("Nag intensity"));
    m_slider->setAccessibleDescription(OnboardingPersonalityStep::nagEnds());
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(endLabel(QStringLiteral("Unbearable")));
    rows->addLayout(sliderRow);
    connect(m_slider, &QSlider::valueChanged, this, [&store](int value) {
        const double intensity = double(value) / sliderSteps;
        if (intensity != store.nagIntensity())
            store.setNagIntensity(intensity);
    });

    // Sounds, language and the last resort.
    rows = FormStyle::groupedSection(column, QString(), this, &box);
    m_sounds = SettingSwitch::bind(store, &SettingsStore::soundsEnabled, &SettingsStore::setSoundsEnabled,
        &SettingsStore::soundsEnabledChanged, QStringLiteral("Intervention sounds"), QString(), box);
    m_sounds->description()->hide();
    rows->addWidget(m_sounds);
    m_profanity = SettingSwitch::bind(store, &SettingsStore::profanity, &SettingsStore::setProfanity,
        &SettingsStore::profanityChanged, QStringLiteral("Allow profanity"), QString(), box);
    m_profanity->description()->hide();
    rows->addWidget(m_profanity);
    m_firm = SettingSwitch::bind(store, &SettingsStore::chaosMode, &SettingsStore::setChaosMode,
        &SettingsStore::chaosModeChanged, QStringLiteral("Firm mode"),
        QStringLiteral("Adds a big, loud last-resort overlay. For your own good."), box);
    rows->addWidget(m_firm);

    // The voice mode is chosen in the voice pane; here it is only told.
    rows = FormStyle::groupedSection(column, QStringLiteral("Voice"), this, &box);
    auto *spokenRow = new QHBoxLayout;
    auto *spokenTitle = new QLabel(QStringLiteral("Spoken lines"), box);
    spokenTitle->setTextFormat(Qt::PlainText);
    spokenRow->addWidget(spokenTitle);
    spokenRow->addStretch(1);
    m_spoken = new QLabel(box);
    m_spoken->setTextFormat(Qt::PlainText);
    m_spoken->setObjectName(QStringLiteral("spokenLines"));
    spokenRow->addWidget(m_spoken);
    rows->addLayout(spokenRow);
    rows->addWidget(FormStyle::caption(
        QStringLiteral("Choose Off, Clean, Brutal or Filthy and audition every line in the Voice pane."), box));

    // The real cards, with the settings as they stand.
    rows = FormStyle::groupedSection(column, QStringLiteral("Try it"), this, &box);
    auto *tryRow = new QHBoxLayout;
    tryRow->setSpacing(8);
    const auto tryButton = [&](const QString &title, std::function<void()> action) {
        auto *button = new QPushButton(title, box);
        // "Firm mode" is also the switch's name above.
        button->setAccessibleName(QStringLiteral("Try ") + title);
        connect(button, &QPushButton::clicked, this, std::move(action));
        tryRow->addWidget(button);
        m_tryButtons.append(button);
    };
    tryButton(QStringLiteral("Caught"), [this] { m_model.testDrive(InterventionKind::caught); });
    tryButton(QStringLiteral("Explain yourself"), [this] { m_model.testDrive(InterventionKind::strong); });
    // Shown whether or not the switch above is on: this is how to see it before switching it on.
    tryButton(QStringLiteral("Firm mode"), [this] { m_model.testDrive(InterventionKind::chaos); });
    tryButton(QStringLiteral("Break reminder"),
        [this] { m_model.presentBreakPrompt(BreakPrompt::reminder(0, m_model.settings().breakThresholdMinutes())); });
    tryRow->addStretch(1);
    rows->addLayout(tryRow);

    column->addStretch(1);

    buildRadios();
    connect(&store, &SettingsStore::paperclipFoundChanged, this, [this] {
        buildRadios();
        follow();
    });
    connect(&store, &SettingsStore::personalityChanged, this, &PersonalityPane::follow);
    connect(&store, &SettingsStore::nagIntensityChanged, this, &PersonalityPane::follow);
    connect(&store, &SettingsStore::voiceModeChanged, this, &PersonalityPane::follow);
    follow();
}

void PersonalityPane::buildRadios()
{
    for (QAbstractButton *button : m_radios->buttons()) {
        m_radios->removeButton(button);
        delete button;
    }
    for (const Personality personality : Personalities::choices(m_model.settings().paperclipFound())) {
        auto *button = new QRadioButton(OnboardingPersonalityStep::look(personality).title, m_radioBox);
        button->setObjectName(QStringLiteral("personality-") + toString(personality));
        m_radios->addButton(button, int(personality));
        m_radioRows->addWidget(button);
        // Added to a pane already on screen: shown now, not an event-loop turn later.
        button->show();
    }
    // Made after the controls under them: Tab still comes to them first.
    const QList<QAbstractButton *> buttons = m_radios->buttons();
    FormGroup::chainBefore(QList<QWidget *>(buttons.cbegin(), buttons.cend()), m_slider);
}

void PersonalityPane::follow()
{
    const SettingsStore &store = m_model.settings();
    const Personality chosen = store.personality();

    // A stored choice that is not offered (the paperclip before it is found) checks nothing.
    m_radios->setExclusive(false);
    for (QAbstractButton *button : m_radios->buttons()) {
        const QSignalBlocker quiet(button);
        button->setChecked(m_radios->id(button) == int(chosen));
    }
    m_radios->setExclusive(true);
    // The group is one stop of Tab, on the chosen one (the first while none is), as the arrow
    // keys leave it once it had the keyboard: Tab into the group says what is chosen.
    QAbstractButton *stop = m_radios->checkedButton();
    if (!stop && !m_radios->buttons().isEmpty())
        stop = m_radios->buttons().constFirst();
    for (QAbstractButton *button : m_radios->buttons())
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);

    // The stored choice, not today's: a special day may put another one in force.
    const OnboardingPersonalityStep::Look look = OnboardingPersonalityStep::look(chosen);
    m_eyes->setMood(look.mood);
    m_line->setText(look.line);

    m_nagLabel->setText(store.nagLabel());
    // A stored value between two slider steps stays as it is.
    const int position = int(std::lround(std::clamp(store.nagIntensity(), 0.0, 1.0) * sliderSteps));
    if (m_slider->value() != position) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(position);
    }

    m_spoken->setText(VoiceTexts::modeName(store.voiceMode()));
}

QList<QRadioButton *> PersonalityPane::radios() const
{
    QList<QRadioButton *> shown;
    for (QAbstractButton *button : m_radios->buttons())
        shown.append(static_cast<QRadioButton *>(button));
    return shown;
}

QRadioButton *PersonalityPane::radio(Personality personality) const
{
    return static_cast<QRadioButton *>(m_radios->button(int(personality)));
}

QPushButton *PersonalityPane::tryButton(const QString &title) const
{
    for (QPushButton *button : m_tryButtons) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}
