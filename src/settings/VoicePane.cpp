/*
 * Shows and edits how the app speaks, and lets the user audition the installed recordings. Two
 * sets of state run side by side: the stored settings reach the widgets through followSettings(),
 * while the character and tier being auditioned live in the pane alone and reach the widgets
 * through buildTryIt(). appear() brings the audition back to the stored settings whenever the pane
 * is shown. While it is on screen a timer watches for calls and for the end of playback, and
 * leaving the pane stops the voice. The wording is chosen by the VoiceTexts functions, which work
 * from their arguments and touch no widget.
 */
#include "settings/VoicePane.h"

#include "companion/MediaInUse.h"
#include "companion/VoiceLibrary.h"
#include "companion/VoicePlayer.h"
#include "companion/views/AccessibleHidden.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SpokenText.h"
#include "companion/views/Symbol.h"
#include "engine/AppModel.h"
#include "settings/ComboChoice.h"
#include "settings/FormStyle.h"
#include "settings/OnboardingPersonalityStep.h"
#include "settings/PaneHeader.h"
#include "settings/SegmentButton.h"
#include "settings/SettingSwitch.h"
#include "storage/SettingsStore.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Taken from the onboarding step's table, so a character has the same title there and here.
QString titleOf(Personality personality)
{
    return OnboardingPersonalityStep::look(personality).title;
}

// The audition's tiers, in segment order; a segment's id is its index here.
const QStringList &auditionTiers()
{
    // Ids come from this list and not from the segments on show: clean 0, brutal 1, filthy 2,
    // praise 3. Leaving a segment out therefore shifts no other id, but reordering the list
    // changes the strip and the ids together.
    static const QStringList tiers { QStringLiteral("clean"), QStringLiteral("brutal"), QStringLiteral("filthy"),
        QStringLiteral("praise") };
    return tiers;
}

// Readable as a warning on a light and a dark window alike.
QColor warningOrange()
{
    return QColor(0xE8, 0x7A, 0x00);
}

// One hook shared by all panes. It starts empty, which means the real question is asked;
// setConfirm() fills it.
VoicePane::Confirm &confirmHook()
{
    static VoicePane::Confirm confirm;
    return confirm;
}

// Asks whether to turn on the filthy mode and returns at once: `agreed` runs on "Yes, I asked
// for this". The question is window-modal rather than a loop of its own, so the click or the
// screen reader's action that chose the segment is answered before the user answers.
void askForFilthy(QWidget *parent, const std::function<void()> &agreed)
{
    // With a hook in place the answer comes at once, so `agreed` may have run before this function
    // returns. With the message box it runs later, from the event loop.
    if (confirmHook()) {
        if (confirmHook()(parent))
            agreed();
        return;
    }
    // Made on the heap because open() returns while the box is still showing; it deletes itself on
    // closing.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Turn on Filthy mode?"),
        QStringLiteral("Turn on Filthy mode?"), QMessageBox::Cancel, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("Explicit, vicious insults with full profanity, spoken out loud. Headphones "
                                           "recommended. Not for shared screens."));
    QPushButton *yes = box->addButton(QStringLiteral("Yes, I asked for this"), QMessageBox::DestructiveRole);
    // Pressing Enter straight away cancels, so Filthy is not turned on by a stray key.
    box->setDefaultButton(QMessageBox::Cancel);
    // `agreed` is copied into the lambda, since this function has long returned when the answer
    // comes. `parent` is the receiver, so nothing runs if the pane goes first. Closing the box or
    // pressing Escape counts as Cancel, and then nothing is called.
    QObject::connect(box, &QMessageBox::finished, parent, [box, yes, agreed] {
        if (box->clickedButton() == yes)
            agreed();
    });
    box->open();
}

// A step number of "How it works": the digits on a lime disc.
class StepBadge : public QWidget
{
public:
    // The number is painted and not held in a label, so a screen reader would find no text here
    // without the accessible name.
    StepBadge(int number, QWidget *parent)
        : QWidget(parent)
        , m_number(number)
    {
        setFixedSize(18, 18);
        setAccessibleName(QString::number(number));
    }

protected:
    // The disc is filled with no pen, so it gets no outline; the pen is then set for the digits.
    // The widget is a fixed 18 by 18 square, which makes the ellipse a circle.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::lime());
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Palette::ink());
        painter.setFont(Fonts::ui(11, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

QLabel *secondary(const QString &text, QWidget *parent)
{
    QLabel *label = FormStyle::plainLabel(text, parent);
    label->setWordWrap(true);
    FormStyle::makeSecondary(label);
    return label;
}

// The character box: each choice drawn with its "·" ("Grandpa  ·  Walter") and read as its
// spoken form ("Grandpa, Walter"). On Linux a screen reader reads a list box by the choice's own
// text, which is therefore the spoken one; the drawn one is kept beside it.
class CharacterBox : public QComboBox
{
public:
    // One past Qt::UserRole, because addChoice() stores the choice's value under Qt::UserRole
    // itself, where findData() and itemData() look by default.
    static constexpr int drawnRole = Qt::UserRole + 1;

    explicit CharacterBox(QWidget *parent)
        : QComboBox(parent)
    {
        // The delegate draws the open list and paintEvent() draws the closed box. Both are needed,
        // or one of them would show the spoken text.
        setItemDelegate(new Drawn(this));
    }

    // addItem() appends, so the new choice is at count() - 1 when its drawn form is attached. A
    // choice added with plain addItem() would have no drawn form and would show blank in the
    // closed box.
    void addChoice(const QString &drawn, int value)
    {
        addItem(spokenText(drawn), value);
        setItemData(count() - 1, drawn, drawnRole);
    }

    // As wide as the drawn choices, which are wider than the spoken ones the box measures.
    QSize sizeHint() const override { return QComboBox::sizeHint() + QSize(drawnExtra(), 0); }
    // Widened by the same amount as the size hint, so a layout that squeezes the box to its
    // minimum still allows for the drawn text.
    QSize minimumSizeHint() const override { return QComboBox::minimumSizeHint() + QSize(drawnExtra(), 0); }

protected:
    // Draws the box as the style would, with just the text exchanged. At index -1, as when the
    // stored personality has no entry, the option's own text is left alone.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        if (currentIndex() >= 0)
            option.currentText = currentData(drawnRole).toString();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    // The largest amount by which a drawn choice exceeds its spoken form, and never below 0. Added
    // to a box wide enough for the widest spoken text, it fits them all: spoken widths 100 and 140
    // with drawn widths 112 and 148 give an extra of 12, so there is room for 152 where 148 is
    // needed.
    int drawnExtra() const
    {
        int extra = 0;
        for (int i = 0; i < count(); ++i)
            extra = std::max(extra,
                fontMetrics().horizontalAdvance(itemData(i, drawnRole).toString())
                    - fontMetrics().horizontalAdvance(itemText(i)));
        return extra;
    }

    class Drawn : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;

    protected:
        // Called for each item of the open list before it is measured or painted. The model's own
        // text stays the spoken one; this changes the copy in `option`.
        void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
        {
            QStyledItemDelegate::initStyleOption(option, index);
            const QString drawn = index.data(drawnRole).toString();
            if (!drawn.isEmpty())
                option->text = drawn;
        }
    };
};

} // namespace

namespace VoiceTexts {

// The switch has no default, so a compiler can warn when a mode is added without a name. The empty
// string at the end is for a value outside the enum.
QString modeName(VoiceMode mode)
{
    switch (mode) {
    case VoiceMode::off:
        return QStringLiteral("Off");
    case VoiceMode::clean:
        return QStringLiteral("Clean");
    case VoiceMode::brutal:
        return QStringLiteral("Brutal");
    case VoiceMode::filthy:
        return QStringLiteral("Filthy 18+");
    }
    return QString();
}

// The Filthy caption names the same three characters as hasFilthyPack(), so a change to one has to
// be made in the other.
QString modeCaption(VoiceMode mode)
{
    switch (mode) {
    case VoiceMode::off:
        return QStringLiteral("No voice. Just the usual sounds.");
    case VoiceMode::clean:
        return QStringLiteral("Work-safe. Cheeky, never rude.");
    case VoiceMode::brutal:
        return QStringLiteral("Properly rude insults. No swearing to speak of.");
    case VoiceMode::filthy:
        return QStringLiteral("Explicit, vicious, full profanity. Grandpa, Drill Sergeant and The Duchess only.");
    }
    return QString();
}

// The paperclip gets a phrase in place of a name, because tierSummary() and characterOption() put
// the result straight into what the user reads.
QString voiceName(Personality personality)
{
    switch (personality) {
    case Personality::supportive:
        return QStringLiteral("Robin");
    case Personality::passiveAggressive:
        return QStringLiteral("Vivian");
    case Personality::gremlin:
        return QStringLiteral("Skitter");
    case Personality::deadpan:
        return QStringLiteral("Unit 7");
    case Personality::unhinged:
        return QStringLiteral("Dot");
    case Personality::grandpa:
        return QStringLiteral("Walter");
    case Personality::drillSergeant:
        return QStringLiteral("Sergeant Hollis");
    case Personality::duchess:
        return QStringLiteral("Lady Margaret");
    case Personality::paperclip:
        return QStringLiteral("No voice");
    }
    return QString();
}

// This is the drawn form of a choice. CharacterBox::addChoice() derives the spoken one from it, so
// the separator should stay one that spokenText() handles.
QString characterOption(Personality personality)
{
    return titleOf(personality) + QStringLiteral("  \u00B7  ") + voiceName(personality);
}

// For example, a tier of “brutal” with 12 lines for Grandpa gives “Brutal · 12 lines · Walter”. No
// tier at all means there is nothing to play, and the count is never looked up.
QString tierSummary(const std::optional<QString> &tier, Personality pack, const VoiceLibrary &library)
{
    if (!tier)
        return QStringLiteral("Nothing to say");
    QString name = *tier;
    // Indexing an empty string is out of bounds, so the first letter is raised only when there is
    // one.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    // "lines" whatever the count: it reads as a label, not a sentence.
    return name + QStringLiteral(" · ") + QString::number(library.lines(pack, *tier).size())
        + QStringLiteral(" lines · ") + voiceName(pack);
}

// A fixed list of characters for whom filthy lines exist, whether or not they are installed. The
// notes below use it to tell “not installed here” from “no such lines”.
bool hasFilthyPack(Personality personality)
{
    return personality == Personality::grandpa || personality == Personality::drillSergeant
        || personality == Personality::duchess;
}

// followSettings() calls this on each refresh, even when the note stays hidden, so it has to cope
// with any tier, including none. For Grandpa with “brutal” in effect it ends “so you'll hear
// Brutal ones.”
QString filthyNote(Personality personality, const std::optional<QString> &tier)
{
    // These three have filthy lines; here they are missing only because no voice pack put them
    // on this computer, so sending the user to them would be wrong.
    if (hasFilthyPack(personality)) {
        if (!tier)
            return QStringLiteral("No recordings of ") + titleOf(personality)
                + QStringLiteral(" are installed on this computer.");
        QString name = *tier;
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        return titleOf(personality)
            + QStringLiteral("'s filthy recordings aren't installed on this computer, so "
                             "you'll hear ")
            + name + QStringLiteral(" ones.");
    }
    return titleOf(personality)
        + QStringLiteral(" has no filthy lines, so you'll hear Brutal ones. Switch to Grandpa, Drill Sergeant or The "
                         "Duchess in the Personality pane for the full experience.");
}

// No value means the lines may be listed and played, and it is returned only when there is at
// least one. buildTryIt() relies on that when it picks a random line. The mode is tested first, so
// filthy lines stay out of the preview until the mode is Filthy, even when they are installed.
std::optional<QString> tryItNote(Personality pack, const QString &tier, VoiceMode mode, const VoiceLibrary &library)
{
    if (tier == QStringLiteral("filthy") && mode != VoiceMode::filthy)
        return QStringLiteral(
            "Switch the mode above to Filthy to preview these. They are exactly as bad as advertised.");
    // Must come before the general case below, whose text would tell the user that a character
    // with filthy lines has none.
    if (library.lines(pack, tier).isEmpty() && tier == QStringLiteral("filthy") && hasFilthyPack(pack))
        return titleOf(pack) + QStringLiteral("'s ") + tier
            + QStringLiteral(" recordings aren't installed on this computer.");
    if (library.lines(pack, tier).isEmpty())
        return titleOf(pack) + QStringLiteral(" has no ") + tier
            + QStringLiteral(" lines. Filthy lines exist for Grandpa, Drill Sergeant and The Duchess.");
    return std::nullopt;
}

} // namespace VoiceTexts

// Replaces the hook for all panes, present and future. Passing an empty function brings the
// message box back.
void VoicePane::setConfirm(Confirm confirm)
{
    confirmHook() = std::move(confirm);
}

// Builds the widgets first and fills them last: appear() at the end touches the segments, the
// notes, the slider and the audition rows, so they must all exist by then. The model is used by
// reference; silence() tests m_alive before it reaches for the model, since it also runs from the
// destructor.
VoicePane::VoicePane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_alive(&model)
{
    setObjectName(QStringLiteral("voicePane"));
    SettingsStore &store = model.settings();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(18);
    // groupedSection() points this at the section it has just made. `rows` and `box` are
    // reassigned together, so widgets built after such a call belong to the new section.
    QWidget *box = nullptr;

    // No recordings come with the program on this platform: they are installed beside it, so the
    // intro says where they are rather than that they ship inside.
    column->addWidget(new PaneHeader(QStringLiteral("Voice"),
        QStringLiteral("When ZU! catches you drifting, your personality can say something out loud instead of "
                       "beeping. Every line is a recording on this computer, so nothing is generated or "
                       "sent anywhere while you work."),
        this));
    QVBoxLayout *rows = nullptr;

    // Mode.
    rows = FormStyle::groupedSection(column, QStringLiteral("Mode"), this, &box);
    auto *strip = new QWidget(box);
    strip->setAccessibleName(QStringLiteral("Voice"));
    auto *segments = new QHBoxLayout(strip);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    for (const VoiceMode mode : allCases<VoiceMode>()) {
        auto *segment = new SegmentButton(VoiceTexts::modeName(mode), strip);
        segment->setObjectName(QStringLiteral("mode-") + toString(mode));
        segment->setCheckable(true);
        segment->setMinimumWidth(84);
        // The id is the mode's own number, which lets chooseMode(), followSettings() and
        // modeSegment() convert between the two without a table.
        m_modes->addButton(segment, int(mode));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    rows->addWidget(strip);
    // idClicked comes from clicks and not from setChecked(), so followSettings() can move the
    // selection without being taken for the user.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { chooseMode(VoiceMode(id)); });
    m_modeCaption = secondary(QString(), box);
    rows->addWidget(m_modeCaption);

    // Everything about the personality's voice sits in one widget, so followSettings() can hide it
    // in one call when the mode is Off.
    m_withRow = new QWidget(box);
    auto *withColumn = new QVBoxLayout(m_withRow);
    withColumn->setContentsMargins(0, 0, 0, 0);
    withColumn->setSpacing(2);
    auto *withLine = new QHBoxLayout;
    m_withLabel = FormStyle::plainLabel(QString(), m_withRow);
    withLine->addWidget(m_withLabel);
    withLine->addStretch(1);
    m_withValue = FormStyle::plainLabel(QString(), m_withRow);
    m_withValue->setObjectName(QStringLiteral("tierSummary"));
    withLine->addWidget(m_withValue);
    withColumn->addLayout(withLine);
    m_paperclipNote = FormStyle::caption(
        QStringLiteral("Paperclip doesn't talk. He writes. You'll hear the usual sounds."), m_withRow);
    withColumn->addWidget(m_paperclipNote);
    m_filthyNote = FormStyle::caption(QString(), m_withRow);
    FormStyle::setTextColour(m_filthyNote, warningOrange());
    withColumn->addWidget(m_filthyNote);
    rows->addWidget(m_withRow);

    auto *volumeLine = new QHBoxLayout;
    volumeLine->setSpacing(10);
    volumeLine->addWidget(FormStyle::plainLabel(QStringLiteral("Volume"), box));
    m_volume = new QSlider(Qt::Horizontal, box);
    m_volume->setRange(volumeLow, volumeHigh);
    // The slider counts in tenths of a percent, so an arrow key moves it by 1 percent and Page Up
    // or Page Down by 10.
    m_volume->setSingleStep(10);
    m_volume->setPageStep(100);
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    m_volume->setAccessibleDescription(QStringLiteral("In tenths of a percent, from ") + QString::number(volumeLow)
        + QStringLiteral(" to ") + QString::number(volumeHigh) + QStringLiteral(", full volume."));
    volumeLine->addWidget(m_volume, 1);
    rows->addLayout(volumeLine);
    // Runs for the user's moves and for those made through a screen reader. followSettings()
    // blocks the slider's signals while it moves it, so a change coming from the store does not
    // arrive here.
    connect(m_volume, &QSlider::valueChanged, this, [this, &store](int step) {
        // Switched off (no voice), it refuses what a screen reader sets through it: it shows the
        // stored volume again.
        if (!m_volume->isEnabled()) {
            followSettings();
            return;
        }
        // The reverse of the sum in followSettings(), which multiplies by volumeHigh and rounds. A
        // step stored here therefore comes back as the same step, and the handle does not jump
        // under the user's hand.
        const double volume = double(step) / volumeHigh;
        if (volume != store.voiceVolume())
            store.setVoiceVolume(volume);
    });

    m_quiet = SettingSwitch::bind(store, &SettingsStore::quietDuringCalls, &SettingsStore::setQuietDuringCalls,
        &SettingsStore::quietDuringCallsChanged, QStringLiteral("Stay quiet while mic or camera is in use"),
        QStringLiteral("So I never yell at you mid-call. You'll get the normal sound instead."), box);
    rows->addWidget(m_quiet);

    auto *nowLine = new QHBoxLayout;
    nowLine->setSpacing(10);
    nowLine->addWidget(FormStyle::plainLabel(QStringLiteral("Right now"), box));
    nowLine->addStretch(1);
    m_rightNowIcon = new QLabel(box);
    // The line beside it says what the picture shows.
    hideFromAccessibility(m_rightNowIcon);
    nowLine->addWidget(m_rightNowIcon);
    m_rightNowText = FormStyle::plainLabel(QString(), box);
    m_rightNowText->setObjectName(QStringLiteral("rightNow"));
    nowLine->addWidget(m_rightNowText);
    rows->addLayout(nowLine);

    // How it works.
    rows = FormStyle::groupedSection(column, QStringLiteral("How it works"), this, &box);
    const QStringList steps {
        QStringLiteral("It only speaks when you get caught: the “REDDIT?” card, “Explain yourself”, and Firm mode. "
                       "Never while you're focused."),
        QStringLiteral("The voice belongs to your personality. Each one has its own actor, set in the Personality "
                       "pane."),
        QStringLiteral("It picks a random line and avoids repeating the last few."),
        QStringLiteral("Whatever it says is also written on the card, so it still works with the sound off."),
        QStringLiteral("It never talks over itself, and can stay silent during calls."),
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new StepBadge(int(i + 1), box), 0, Qt::AlignTop);
        QLabel *text = FormStyle::plainLabel(steps.at(i), box);
        text->setWordWrap(true);
        line->addWidget(text, 1, Qt::AlignTop);
        rows->addLayout(line);
    }

    // Try it.
    rows = FormStyle::groupedSection(column, QStringLiteral("Try it"), this, &box);
    auto *characterLine = new QHBoxLayout;
    characterLine->setSpacing(10);
    QLabel *characterLabel = FormStyle::plainLabel(QStringLiteral("Character"), box);
    characterLine->addWidget(characterLabel);
    auto *character = new CharacterBox(box);
    m_character = character;
    // Screen readers name a list box by its label, on Linux.
    characterLabel->setBuddy(m_character);
    m_character->setAccessibleName(QStringLiteral("Character"));
    // Just the voiced personalities get an entry. Looking up any other one gives index -1, which
    // appear() uses to select nothing.
    for (const Personality personality : Personalities::voiced())
        character->addChoice(VoiceTexts::characterOption(personality), int(personality));
    characterLine->addWidget(m_character);
    characterLine->addStretch(1);
    rows->addLayout(characterLine);
    ComboChoice::followList(m_character);
    // `activated` is sent for the user's choice and not for setCurrentIndex(), so appear() can set
    // the box without building the rows an extra time. The tier stays as it was; if the new
    // character has no such lines, a note appears instead.
    connect(m_character, &QComboBox::activated, this, [this](int index) {
        m_testPack = Personality(m_character->itemData(index).toInt());
        buildTryIt();
    });

    auto *tierLine = new QHBoxLayout;
    tierLine->setSpacing(10);
    tierLine->addWidget(FormStyle::plainLabel(QStringLiteral("Tier"), box));
    m_tierStrip = new QWidget(box);
    m_tierStrip->setAccessibleName(QStringLiteral("Tier"));
    auto *tierSegments = new QHBoxLayout(m_tierStrip);
    tierSegments->setContentsMargins(0, 0, 0, 0);
    tierSegments->setSpacing(0);
    m_tiers = new QButtonGroup(this);
    m_tiers->setExclusive(true);
    // The installed lines do not change while the program runs, so "Praise" is decided once.
    const bool praise = std::any_of(model.voices().lines().cbegin(), model.voices().lines().cend(),
        [](const VoiceLine &line) { return line.tier == QStringLiteral("praise"); });
    for (qsizetype i = 0; i < auditionTiers().size(); ++i) {
        const QString &tier = auditionTiers().at(i);
        if (tier == QStringLiteral("praise") && !praise)
            continue;
        QString name = tier;
        name[0] = name[0].toUpper();
        auto *segment = new SegmentButton(name, m_tierStrip);
        segment->setObjectName(QStringLiteral("tier-") + tier);
        // "Brutal" and "Clean" are modes too, in the strip above.
        segment->setAccessibleName(name + QStringLiteral(" tier"));
        segment->setCheckable(true);
        segment->setMinimumWidth(72);
        // Uses the position in auditionTiers(), so the handler below can index the list directly
        // with the id it receives.
        m_tiers->addButton(segment, int(i));
        tierSegments->addWidget(segment);
    }
    tierLine->addWidget(m_tierStrip);
    tierLine->addStretch(1);
    rows->addLayout(tierLine);
    connect(m_tiers, &QButtonGroup::idClicked, this, [this](int id) {
        m_testTier = auditionTiers().at(id);
        buildTryIt();
    });

    // Kept because buildTryIt() adds its content to this layout each time it replaces it. It must
    // be set before appear() runs.
    m_tryRows = rows;

    column->addStretch(1);

    // Created stopped: showEvent() starts it and hideEvent() stops it.
    m_poll = new QTimer(this);
    m_poll->setInterval(pollMs);
    connect(m_poll, &QTimer::timeout, this, &VoicePane::poll);

    // A mode change also rebuilds the audition, because the mode decides whether filthy lines may
    // be previewed. The two signals below leave it alone: the audition has its own character and
    // does not depend on the volume.
    connect(&store, &SettingsStore::voiceModeChanged, this, [this] {
        followSettings();
        buildTryIt();
    });
    connect(&store, &SettingsStore::personalityChanged, this, &VoicePane::followSettings);
    connect(&store, &SettingsStore::voiceVolumeChanged, this, &VoicePane::followSettings);

    // What a freshly opened pane shows, before it first comes on screen.
    appear();
    // Draws the line from m_onCallNow as it stands. No device is asked until the pane is shown.
    showRightNow();
}

VoicePane::~VoicePane()
{
    // Deleted while on screen: no hide event reaches this class any more.
    if (isVisible())
        silence();
}

bool VoicePane::callInProgress() const
{
    // The camera is only asked when the microphone is free: asking may cost a process start.
    return MediaInUse::microphone() || MediaInUse::camera();
}

// Starts the audition over from the stored settings, dropping whatever character and tier were
// tried before. With Grandpa stored and “brutal” in effect, the box shows Grandpa and the Brutal
// segment is checked; when no tier is in effect, Clean is chosen. The fields are set first, since
// buildTryIt() reads all three.
void VoicePane::appear()
{
    const SettingsStore &store = m_model.settings();
    m_testPack = store.personality();
    m_testTier = m_model.voices().effectiveTier(m_testPack, store.voiceMode()).value_or(QStringLiteral("clean"));
    m_playingID.reset();

    const int index = m_character->findData(int(m_testPack));
    // The paperclip has no voice and so no entry: nothing is selected.
    m_character->setCurrentIndex(index);
    followSettings();
    buildTryIt();
}

// Repeats appear() although the constructor has called it, so each showing begins from the stored
// settings. The devices are read once here, or the line would show an old answer until the first
// tick of the timer.
void VoicePane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    appear();
    // The devices are asked only while the pane is on screen.
    m_onCallNow = callInProgress();
    showRightNow();
    m_poll->start();
}

// Stopping the timer first means no device is asked about a pane that nobody sees.
void VoicePane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_poll->stop();
    silence();
}

// Leaves the icons as they are, unlike stop(): the pane is on its way out, and appear() rebuilds
// the rows when it is next shown.
void VoicePane::silence()
{
    // Whoever started it: nothing goes on talking once the pane is left.
    if (m_alive)
        m_model.voicePlayer().stop();
    m_playingID.reset();
}

// The clicked segment is already checked when this runs. With Clean stored, a click on Filthy is
// first turned back to Clean, then the question opens; on yes the store changes, and its signal
// brings followSettings() round to check Filthy. Choosing the mode already stored writes nothing.
void VoicePane::chooseMode(VoiceMode mode)
{
    SettingsStore &store = m_model.settings();
    // Until the question is answered yes, the segments show the stored mode, not Filthy.
    followSettings();
    if (mode == VoiceMode::filthy && store.voiceMode() != VoiceMode::filthy)
        askForFilthy(this, [&store] { store.setVoiceMode(VoiceMode::filthy); });
    else if (mode != store.voiceMode())
        store.setVoiceMode(mode);
}

// Carries the stored settings to the widgets and never the other way, so it can be called at any
// time and as often as needed. The audition's character and tier are not touched.
void VoicePane::followSettings()
{
    const SettingsStore &store = m_model.settings();
    const VoiceMode mode = store.voiceMode();
    const Personality personality = store.personality();
    const bool speaking = mode != VoiceMode::off;

    // The group is exclusive, so checking this segment unchecks the one before it.
    if (QAbstractButton *segment = m_modes->button(int(mode)); segment && !segment->isChecked()) {
        const QSignalBlocker quiet(m_modes);
        segment->setChecked(true);
    }
    m_modeCaption->setText(VoiceTexts::modeCaption(mode));

    // The stored personality, also on a day when another one is in force.
    const std::optional<QString> tier = m_model.voices().effectiveTier(personality, mode);
    m_withRow->setVisible(speaking);
    m_withLabel->setText(QStringLiteral("With ") + titleOf(personality));
    m_withValue->setText(VoiceTexts::tierSummary(tier, personality, m_model.voices()));
    speakAs(m_withValue, m_withValue->text());
    const bool paperclip = personality == Personality::paperclip;
    m_paperclipNote->setVisible(paperclip);
    // Having no tier also counts as “not filthy” here, so the note shows as well when there is
    // nothing to play. The paperclip is left out because it has a note of its own.
    const bool noFilthy = !paperclip && mode == VoiceMode::filthy && tier != QStringLiteral("filthy");
    m_filthyNote->setVisible(noFilthy);
    m_filthyNote->setText(VoiceTexts::filthyNote(personality, tier));

    // A stored volume outside the slider's range stays stored; the slider shows the nearest end.
    const int position = std::clamp(int(std::lround(store.voiceVolume() * volumeHigh)), volumeLow, volumeHigh);
    if (m_volume->value() != position) {
        // Without this the slider would report the move, and the rounded or clamped position would
        // be written over the stored volume. A stored 1.5, for instance, would turn into 1.
        const QSignalBlocker quiet(m_volume);
        m_volume->setValue(position);
    }
    m_volume->setEnabled(speaking);
    m_quiet->setEnabled(speaking);
}

// Text, colour and icon all follow m_onCallNow, so set that field before calling this.
void VoicePane::showRightNow()
{
    const QString symbol = m_onCallNow ? QStringLiteral("mic.slash.fill") : QStringLiteral("speaker.wave.2.fill");
    m_rightNowText->setText(m_onCallNow ? QStringLiteral("Mic or camera in use, I'd stay quiet")
                                        : QStringLiteral("No call detected, I'd speak"));
    // Goes back to the pane's own palette first, so that the colour from the previous call does
    // not carry over into this one.
    m_rightNowText->setPalette(palette());
    if (m_onCallNow) {
        FormStyle::setTextColour(m_rightNowText, warningOrange());
    } else {
        FormStyle::makeSecondary(m_rightNowText);
    }
    // The icon takes its colour from the label, so this has to come after the label's colour is
    // set.
    m_rightNowIcon->setPixmap(
        Symbol::pixmap(symbol, 12, m_rightNowText->palette().color(QPalette::WindowText), devicePixelRatioF()));
    // The object name records which symbol is showing, as the pixmap itself cannot be asked.
    m_rightNowIcon->setObjectName(symbol);
}

// Builds the audition's content from m_testPack, m_testTier and the stored mode: either a note
// saying why there is nothing to play, or the buttons and one row per line. Set those fields
// first, then call this.
void VoicePane::buildTryIt()
{
    const VoiceMode mode = m_model.settings().voiceMode();
    // button() gives null for a tier without a segment, and the strip then stays as it was.
    if (QAbstractButton *segment = m_tiers->button(int(auditionTiers().indexOf(m_testTier)))) {
        const QSignalBlocker quiet(m_tiers);
        segment->setChecked(true);
    }

    // Replaced whole: a later delete, since a click inside may have asked for this.
    if (m_tryContent) {
        // Hidden at once, because the deletion waits for the event loop and the old rows would
        // meanwhile show along with the new ones.
        m_tryContent->hide();
        m_tryContent->deleteLater();
    }
    m_tryContent = new QWidget(this);
    auto *content = new QVBoxLayout(m_tryContent);
    content->setContentsMargins(0, 4, 0, 0);
    content->setSpacing(6);
    // These pointed into the content that is about to be deleted. They stay null when a note is
    // shown, so whoever uses them must check.
    m_tryNote = nullptr;
    m_playRandom = nullptr;
    m_stop = nullptr;
    m_realCard = nullptr;
    m_lineButtons.clear();
    m_lineIDs.clear();

    const VoiceLibrary &library = m_model.voices();
    if (const std::optional<QString> note = VoiceTexts::tryItNote(m_testPack, m_testTier, mode, library)) {
        m_tryNote = secondary(*note, m_tryContent);
        m_tryNote->setObjectName(QStringLiteral("tryItNote"));
        content->addWidget(m_tryNote);
    } else {
        const QList<VoiceLine> lines = library.lines(m_testPack, m_testTier);
        auto *buttons = new QHBoxLayout;
        m_playRandom = new QPushButton(QStringLiteral("Play random"), m_tryContent);
        // The lambda keeps its own copy of the list. The list is not empty here, because
        // tryItNote() would have given a note; with 5 lines, bounded() picks an index from 0 to 4.
        connect(m_playRandom, &QPushButton::clicked, this,
            [this, lines] { play(lines.at(QRandomGenerator::system()->bounded(int(lines.size())))); });
        buttons->addWidget(m_playRandom);
        m_stop = new QPushButton(QStringLiteral("Stop"), m_tryContent);
        connect(m_stop, &QPushButton::clicked, this, &VoicePane::stop);
        buttons->addWidget(m_stop);
        buttons->addStretch(1);
        m_realCard = new QPushButton(QStringLiteral("Show me a real card"), m_tryContent);
        m_realCard->setToolTip(
            QStringLiteral("Pops the actual “caught” card using your current mode and personality."));
        // Hands over just the kind of card. The character and tier picked for the audition play no
        // part in it.
        connect(m_realCard, &QPushButton::clicked, this, [this] { m_model.testDrive(InterventionKind::caught); });
        buttons->addWidget(m_realCard);
        content->addLayout(buttons);

        for (const VoiceLine &line : lines) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            auto *button = new QToolButton(m_tryContent);
            button->setAutoRaise(true);
            button->setAccessibleName(QStringLiteral("Play"));
            button->setFixedWidth(20);
            button->setIconSize(Symbol::size(15).toSize());
            // The line is captured by value, since the loop variable is gone by the time of a
            // click.
            connect(button, &QToolButton::clicked, this, [this, line] { play(line); });
            row->addWidget(button, 0, Qt::AlignTop);
            QLabel *caption = FormStyle::plainLabel(line.caption(), m_tryContent);
            caption->setWordWrap(true);
            row->addWidget(caption, 1, Qt::AlignTop);
            content->addLayout(row);
            m_lineButtons.append(button);
            // Filled in step with m_lineButtons: showPlaying() matches button i with id i.
            m_lineIDs.append(line.id);
        }
    }
    m_tryRows->addWidget(m_tryContent);
    // On a pane already on screen: shown now, not an event-loop turn later.
    m_tryContent->show();
    // The new line buttons have no icon until this gives them one. It also marks the line being
    // played, if it is among the new rows.
    showPlaying();
}

// Redraws each line's icon from m_playingID. An unset id equals none of the lines, so they all go
// back to the play symbol. Call this after each change of m_playingID while the pane is in view.
void VoicePane::showPlaying()
{
    const QColor ink = palette().color(QPalette::WindowText);
    for (qsizetype i = 0; i < m_lineButtons.size(); ++i) {
        const bool playing = m_playingID == m_lineIDs.at(i);
        const QString symbol = playing ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("play.circle.fill");
        QToolButton *button = m_lineButtons.at(i);
        button->setIcon(QIcon(Symbol::pixmap(symbol, 15, ink, devicePixelRatioF())));
        button->setObjectName(symbol);
    }
}

// Stops whatever is being said before starting the new line, so a second click restarts a line or
// switches to another one. The id is set after that and then shown.
void VoicePane::play(const VoiceLine &line)
{
    m_model.voicePlayer().stop();
    // Ignores the mode, the call test and the recently-said memory: the user asked for this line.
    // A line that cannot play still shows as playing until the next poll clears it.
    m_model.speak(line);
    m_playingID = line.id;
    showPlaying();
}

// Clears the mark at once, where waiting for poll() would leave the speaker icon up until its next
// tick.
void VoicePane::stop()
{
    m_model.voicePlayer().stop();
    m_playingID.reset();
    showPlaying();
}

// Does two separate jobs on each tick. It redraws the call line when the answer has changed, and
// it notices that a line has ended by itself, which the pane learns no other way. The icon can
// therefore stay on for up to one interval after the sound stops.
void VoicePane::poll()
{
    const bool onCall = callInProgress();
    if (onCall != m_onCallNow) {
        m_onCallNow = onCall;
        showRightNow();
    }
    if (m_playingID && !m_model.voicePlayer().isPlaying()) {
        m_playingID.reset();
        showPlaying();
    }
}

QPushButton *VoicePane::modeSegment(VoiceMode mode) const
{
    // The cast relies on the group holding nothing but the SegmentButtons added in the
    // constructor.
    return static_cast<QPushButton *>(m_modes->button(int(mode)));
}

// Null for “praise” when no praise line is installed, and for a name that is not in
// auditionTiers(), where the index is -1 and no segment has that id.
QPushButton *VoicePane::tierSegment(const QString &tier) const
{
    return static_cast<QPushButton *>(m_tiers->button(int(auditionTiers().indexOf(tier))));
}
