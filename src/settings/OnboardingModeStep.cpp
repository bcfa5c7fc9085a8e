/*
 * Offers three usage presets as cards and, for the two other than simple, work days and hours to
 * edit. Two kinds of state run side by side: the chosen preset waits in m_choice until the button
 * applies it, while a day or an hour goes to the settings as it is edited. Both come together in
 * follow(), which brings the widgets in line after a card is chosen and when the settings report
 * changed days or hours. It blocks a time field's signals while filling it, so that showing a
 * value does not store one.
 */
#include "settings/OnboardingModeStep.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "settings/CTA.h"
#include "settings/MinuteOfDayPicker.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Qt counts Monday as 1 and Sunday as 7; the settings count Sunday as 1.
int qtDay(int day)
{
    // Sunday, 1, becomes 7 and the others move down by one: Monday goes from 2 to 1, Saturday from
    // 7 to 6.
    return day == 1 ? 7 : day - 1;
}

QTime timeOf(int minutes)
{
    // Minutes outside the day stop at its ends, where the picker's own timeOf wraps round: 1500
    // gives 23:59 here and 01:00 there.
    return QTime(0, 0).addSecs(qBound(0, minutes, 1439) * 60);
}

int minutesOf(QTime time)
{
    return time.hour() * 60 + time.minute();
}

// A pen is centred on its path, so the path runs half a width inside the edge and its radius
// shrinks by as much. A 1.4 stroke on a radius of 14 follows a path 0.7 further in with a radius
// of 13.3, and its outer side meets the edge.
void strokeInside(QPainter &painter, const QRectF &outer, qreal radius, const QColor &colour, qreal width)
{
    const qreal half = width / 2;
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(outer.adjusted(half, half, -half, -half), radius - half));
}

} // namespace

PresetCard::PresetCard(UsagePreset preset, QWidget *parent)
    : ChoiceButton(Pick::one, parent)
    , m_preset(preset)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("presetCard"));
    const OnboardingModeStep::CardText words = OnboardingModeStep::cardText(preset);
    setAccessibleName(words.name);
    // What the preset means, heard with its name as the keyboard reaches the card.
    QStringList meaning;
    for (const QString &part : { words.tag, words.headline, words.description }) {
        // Two of the presets have no tag; without this check they would add a lone full stop.
        if (part.isEmpty())
            continue;
        // A part without a full stop gets one, so that the joined parts are heard as separate
        // sentences: "the default" turns into "the default."
        meaning << (part.endsWith(QLatin1Char('.')) ? part : part + QLatin1Char('.'));
    }
    setAccessibleDescription(meaning.join(QLatin1Char(' ')));
    // paintEvent does not draw this text; the labels below show the words.
    setText(words.name);

    // The ring takes the first 20 points after the inset.
    auto *layout = new QVBoxLayout(this);
    // The left margin comes to 48: inset, ring and gap. paintEvent draws the ring from the same 14
    // and 20, so the two have to change together.
    layout->setContentsMargins(14 + 20 + 14, 14, 14, 14);
    layout->setSpacing(3);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    m_name = OnboardingStep::text(words.name, 16, QFont::Bold, Palette::ink(), this);
    m_name->setWordWrap(false);
    nameRow->addWidget(m_name);
    if (!words.tag.isEmpty()) {
        QLabel *tag = OnboardingStep::text(words.tag, 13, QFont::Normal, Palette::inkSoft(), this);
        tag->setFont(Fonts::hand(13));
        tag->setWordWrap(false);
        nameRow->addWidget(tag);
    }
    nameRow->addStretch(1);
    layout->addLayout(nameRow);
    layout->addWidget(OnboardingStep::text(words.headline, 13, QFont::DemiBold, Palette::ink(), this));
    layout->addWidget(OnboardingStep::text(words.description, 12.5, QFont::Normal, Palette::inkSoft(), this));
    // The whole card takes the click, its words included.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PresetCard::setChosen(bool chosen)
{
    // follow() calls this for each card on each pass, so a card already in the right state stops
    // here and is not repainted.
    if (chosen == isChecked())
        return;
    setChecked(chosen);
    update();
}

void PresetCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool chosen = isChecked();
    const QRectF outer(rect());
    painter.fillPath(continuousRoundedRect(outer, 14), chosen ? Palette::lime() : Palette::card());
    strokeInside(painter, outer, 14, chosen ? Palette::ink() : Palette::line(), chosen ? 1.4 : 1.0);
    // The ring, level with the name.
    const QRectF ring(14, 14 + 2, 20, 20);
    painter.setPen(QPen(Palette::ink(), 1.6));
    painter.setBrush(Qt::NoBrush);
    // Pulling the circle in by half the 1.6 pen keeps the stroke within the ring's square.
    painter.drawEllipse(ring.adjusted(0.8, 0.8, -0.8, -0.8));
    if (chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::ink());
        // The dot is 10 across, so it starts 5 left of and above the ring's centre: from (24, 26)
        // that is (19, 21).
        painter.drawEllipse(QRectF(ring.center() - QPointF(5, 5), QSizeF(10, 10)));
    }
    if (hasFocus()) {
        painter.setPen(QPen(Palette::ink(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Four points inside the card, the radius drops from 14 to 10 so that the dotted line runs
        // parallel to the edge.
        painter.drawPath(continuousRoundedRect(outer.adjusted(4, 4, -4, -4), 10));
    }
}

DayChip::DayChip(int day, QWidget *parent)
    : ChoiceButton(Pick::many, parent)
    , m_day(day)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(26, 26);
    setObjectName(QStringLiteral("dayChip"));
    const QLocale locale;
    const QString name = locale.dayName(qtDay(day), QLocale::LongFormat);
    QString letter = locale.dayName(qtDay(day), QLocale::NarrowFormat);
    // The C locale names days by number; its long names still give a letter.
    bool number = false;
    // The call is made for its flag alone: "1" sets it, "M" clears it.
    letter.toInt(&number);
    setText(number || letter.isEmpty() ? name.left(1) : letter);
    // The full name tells apart days that share a letter, as Tuesday and Thursday do in English.
    setAccessibleName(name);
}

void DayChip::setOn(bool on)
{
    if (on == isChecked())
        return;
    setChecked(on);
    update();
}

void DayChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF outer(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? Palette::lime() : Palette::card());
    painter.drawEllipse(outer);
    QColor edge = Palette::ink();
    edge.setAlphaF(0.7);
    // Keyboard focus shows as a doubled outline, on a chosen chip and on a plain one alike.
    painter.setPen(QPen(on ? edge : Palette::line(), hasFocus() ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(outer.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Palette::ink());
    painter.setFont(Fonts::ui(12, on ? QFont::Bold : QFont::Medium));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

const QList<int> &OnboardingModeStep::dayOrder()
{
    // These are the settings' numbers, from 2 for Monday to 1 for Sunday. The list is static, so
    // the reference handed out stays valid.
    static const QList<int> order { 2, 3, 4, 5, 6, 7, 1 };
    return order;
}

// The cards and reading() take their words from here, so what is seen and what is read out agree.
// A value outside the three cases gives four empty strings.
OnboardingModeStep::CardText OnboardingModeStep::cardText(UsagePreset preset)
{
    switch (preset) {
    case UsagePreset::simple:
        return { QStringLiteral("Simple"), QStringLiteral("the default"),
            QStringLiteral("I'll tell you what I'm doing."),
            QStringLiteral("Type a task, pick a time, go. Nothing runs unless you start it.") };
    case UsagePreset::workday:
        return { QStringLiteral("Workday"), QString(), QStringLiteral("Just watch my workday."),
            QStringLiteral("Set your hours once. I ask what you're on, guess the task from your screen, and check in "
                           "when you wander.") };
    case UsagePreset::coach:
        return { QStringLiteral("Full coach"), QString(), QStringLiteral("Coach me properly."),
            QStringLiteral(
                "Workday, plus a daily plan, first steps, breadcrumbs, better breaks and weekly patterns.") };
    }
    return {};
}

// The widgets are made first, then the settings' signals are connected, and the closing follow()
// fills everything in. It uses the cards, the chips, the hours box, both fields and the button, so
// all of them must exist by then.
OnboardingModeStep::OnboardingModeStep(SettingsStore &settings, std::function<void()> next, QWidget *parent)
    : OnboardingStep(parent)
    , m_settings(settings)
    // Each showing starts from the settings as they are: a fresh install matches simple.
    , m_choice(settings.preset().value_or(UsagePreset::simple))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title(QStringLiteral("How do you want to use me?"), 28, this));
    column->addSpacing(8);
    column->addWidget(
        text(QStringLiteral("Pick one. Every piece is its own switch in Settings, so you can mix and match later."), 14,
            QFont::Normal, Palette::inkSoft(), this));

    column->addSpacing(20);
    auto *cards = new QVBoxLayout;
    cards->setSpacing(10);
    for (UsagePreset preset : { UsagePreset::simple, UsagePreset::workday, UsagePreset::coach }) {
        auto *card = new PresetCard(preset, this);
        // The preset is captured by value, as the loop variable is gone by the time of a click.
        connect(card, &PresetCard::clicked, this, [this, preset] { choose(preset); });
        cards->addWidget(card);
        m_cards.append(card);
    }
    column->addLayout(cards);

    // Heading, chips and fields share one parent, so follow() can show or hide them with a single
    // call.
    m_hours = new QWidget(this);
    m_hours->setObjectName(QStringLiteral("workHours"));
    auto *hours = new QVBoxLayout(m_hours);
    hours->setContentsMargins(0, 16, 0, 0);
    hours->setSpacing(10);
    hours->addWidget(new MicroLabel(QStringLiteral("Your work hours"), Palette::inkSoft(), m_hours));
    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    for (int day : dayOrder()) {
        auto *chip = new DayChip(day, m_hours);
        connect(chip, &DayChip::clicked, this, [this, day] { toggle(day); });
        row->addWidget(chip);
        m_days.append(chip);
    }
    row->addSpacing(10);
    row->addStretch(1);
    const auto timeField = [this](const QString &name) {
        // Its value on the accessibility bus is the minutes after midnight.
        auto *field = new MinuteOfDayPicker(m_hours);
        // Hours and minutes only, in the locale's order where its short format has no seconds.
        const QString format = QLocale().timeFormat(QLocale::ShortFormat);
        // This replaces the format the picker chose in its constructor: "h:mm AP" is kept, while
        // "HH:mm:ss" gives way to "HH:mm".
        field->setDisplayFormat(format.contains(QLatin1Char('s')) ? QStringLiteral("HH:mm") : format);
        field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumWidth(74);
        field->setAccessibleName(name);
        return field;
    };
    m_start = timeField(QStringLiteral("Start of the work day"));
    m_end = timeField(QStringLiteral("End of the work day"));
    row->addWidget(m_start);
    row->addWidget(text(QStringLiteral("–"), 13, QFont::Normal, Palette::inkSoft(), m_hours));
    row->addWidget(m_end);
    hours->addLayout(row);
    column->addWidget(m_hours);
    // End before start is the user's to decide: both are stored as given.
    connect(m_start, &QTimeEdit::timeChanged, this, [this](QTime time) {
        // Only a value that differs is stored. When the settings answer with workStartChanged,
        // follow() finds the field already showing it and leaves it alone.
        if (minutesOf(time) != m_settings.workStart())
            m_settings.setWorkStart(minutesOf(time));
    });
    connect(m_end, &QTimeEdit::timeChanged, this, [this](QTime time) {
        if (minutesOf(time) != m_settings.workEnd())
            m_settings.setWorkEnd(minutesOf(time));
    });

    // The button never touches the work hours, however little room the window leaves.
    column->addSpacing(16);
    column->addStretch(1);
    // The label starts empty because it depends on the choice; follow() sets it.
    m_cta = new CTA(
        QString(),
        [this, next = std::move(next)] {
            // The choice is read at the press, not when the button is made, and applied before
            // moving on, so whatever next() opens finds it in the settings.
            m_settings.apply(m_choice);
            // Calling an empty std::function throws, so a page made without a callback only
            // applies the preset.
            if (next)
                next();
        },
        this);
    column->addWidget(m_cta);
    column->addSpacing(22);

    // Days and hours are followed, the preset is not: m_choice is taken from the settings once, at
    // construction, and after that changes only through choose().
    connect(&settings, &SettingsStore::workDaysChanged, this, &OnboardingModeStep::follow);
    connect(&settings, &SettingsStore::workStartChanged, this, &OnboardingModeStep::follow);
    connect(&settings, &SettingsStore::workEndChanged, this, &OnboardingModeStep::follow);
    follow();
}

// Ends with, for example, " Chosen: Workday." As this depends on m_choice, follow() emits
// readingChanged to have the text fetched again.
QString OnboardingModeStep::reading() const
{
    // The button agrees to the chosen card, which the page's words do not name.
    return OnboardingStep::reading() + QStringLiteral(" Chosen: ") + cardText(m_choice).name + QLatin1Char('.');
}

// follow() runs even when the same card is picked twice, which puts its checked state right
// whatever the click did to it.
void OnboardingModeStep::choose(UsagePreset preset)
{
    m_choice = preset;
    follow();
}

void OnboardingModeStep::toggle(int day)
{
    WeekdayList days = m_settings.workDays();
    if (days.contains(day)) {
        // Taking off the last day is allowed and passes on an empty list.
        days.removeAll(day);
    } else {
        days.append(day);
        // Sorting makes the stored order independent of the order of clicks: adding Sunday to 2, 3
        // gives 1, 2, 3.
        std::sort(days.begin(), days.end());
    }
    // The chip is not touched here; it changes when workDaysChanged brings follow() round.
    m_settings.setWorkDays(days);
}

// Can be run at any time after construction and as often as needed, since it derives each widget's
// state from m_choice and the settings and keeps nothing of its own.
void OnboardingModeStep::follow()
{
    for (PresetCard *card : std::as_const(m_cards))
        card->setChosen(card->preset() == m_choice);
    m_hours->setVisible(m_choice != UsagePreset::simple);
    m_cta->setText(m_choice == UsagePreset::simple ? QStringLiteral("KEEP IT SIMPLE") : QStringLiteral("SOUNDS GOOD"));
    const WeekdayList days = m_settings.workDays();
    for (DayChip *chip : std::as_const(m_days))
        chip->setOn(days.contains(chip->day()));
    // A field that already shows the stored minutes is skipped, so an edit made in the field does
    // not set it again under the user's hands.
    for (auto [field, minutes] : { std::pair { m_start, m_settings.workStart() }, { m_end, m_settings.workEnd() } }) {
        if (minutesOf(field->time()) != minutes) {
            // Without the blocker the handlers in the constructor would answer. A stored 1500,
            // shown as 23:59, would then be overwritten with 1439.
            const QSignalBlocker quiet(field);
            field->setTime(timeOf(minutes));
        }
    }
    emit readingChanged();
}
