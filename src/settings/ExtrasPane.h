#pragma once

#include "companion/AmbientSound.h"
#include "companion/Costume.h"
#include "companion/Occasion.h"
#include "storage/EyeAccessory.h"
#include "storage/ProgressFile.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QWidget>

#include <functional>

class AppModel;
class SettingSwitch;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

// The texts of the extras pane built from numbers and records.
namespace ExtrasTexts {

// "Every 1 catch in a day…", "Every 3 catches in a day…".
QString stakeLabel(int limit);
// A debt's second line: "2025-03-04 · 6 catches".
QString debtLine(const Debt &debt);
// "4, best 9".
QString streak(qint64 streak, qint64 best);
// "5 of 17".
QString trophies(qsizetype earned, qsizetype total);
// The next occasion's row: its title, ", " and the day and month as the locale writes them.
QString nextOccasion(Occasion occasion, const QDate &date, const QLocale &locale = QLocale());
QString soundLabel(AmbientSound sound);
QString soundDescription(AmbientSound sound);
QString accessoryName(EyeAccessory accessory);

} // namespace ExtrasTexts

// The extras pane: surprises, personality, eyes, streaks and trophies, the receipt, stakes and
// ambient sound. Every control writes its setting at once; the model follows the ambient
// settings by itself.
class ExtrasPane : public QWidget
{
    Q_OBJECT

public:
    // Asks whether to reset progress; true for "Reset progress".
    using Confirm = std::function<bool(QWidget *parent)>;

    explicit ExtrasPane(AppModel &model, QWidget *parent = nullptr);

    // Tests answer the reset question themselves; an empty function restores the dialog.
    static void setConfirm(Confirm confirm);

    // Empties trophies, streaks, totals, counted days and debts and removes "progress.json";
    // every setting stays.
    void resetProgress();

    SettingSwitch *feature(const QString &title) const;
    QWidget *surpriseDetails() const { return m_surpriseDetails; }
    QLabel *occasionLabel() const { return m_occasionLabel; }
    QLabel *occasionValue() const { return m_occasionValue; }
    QLabel *paperclipValue() const { return m_paperclipValue; }
    QLabel *hint() const { return m_hint; }
    QToolButton *previewMenu() const { return m_preview; }
    QLabel *example() const { return m_example; }
    QComboBox *wearing() const { return m_wearing; }
    QLabel *accessoryNote() const { return m_accessoryNote; }
    QWidget *progressDetails() const { return m_progressDetails; }
    QLabel *streakValue() const { return m_streak; }
    QLabel *trophiesValue() const { return m_trophies; }
    QPushButton *cabinetButton() const { return m_cabinet; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *receiptButton() const { return m_printReceipt; }
    QSpinBox *stakeLimit() const { return m_stakeLimit; }
    QLabel *stakeLimitLabel() const { return m_stakeLimitLabel; }
    QLineEdit *forfeit() const { return m_forfeit; }
    QWidget *debts() const { return m_debts; }
    QComboBox *sound() const { return m_sound; }
    QLabel *soundDescription() const { return m_soundDescription; }
    QSlider *volume() const { return m_volume; }
    QPushButton *previewSound() const { return m_previewSound; }

private:
    void refresh();
    void refreshExample();
    void refreshOccasion();
    void refreshDebts();

    AppModel &m_model;
    QWidget *m_surpriseDetails = nullptr;
    QFormLayout *m_surpriseForm = nullptr;
    QLabel *m_occasionLabel = nullptr;
    QLabel *m_occasionValue = nullptr;
    QLabel *m_paperclipValue = nullptr;
    QLabel *m_hint = nullptr;
    QToolButton *m_preview = nullptr;
    QLabel *m_example = nullptr;
    QComboBox *m_wearing = nullptr;
    QList<QWidget *> m_tiles;
    QList<QLabel *> m_tileNotes;
    QLabel *m_accessoryNote = nullptr;
    QWidget *m_progressDetails = nullptr;
    QLabel *m_streak = nullptr;
    QLabel *m_trophies = nullptr;
    QPushButton *m_cabinet = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_printReceipt = nullptr;
    QSpinBox *m_stakeLimit = nullptr;
    QLabel *m_stakeLimitLabel = nullptr;
    QLineEdit *m_forfeit = nullptr;
    QWidget *m_debts = nullptr;
    QComboBox *m_sound = nullptr;
    QLabel *m_soundDescription = nullptr;
    QSlider *m_volume = nullptr;
    QWidget *m_ducks = nullptr;
    QPushButton *m_previewSound = nullptr;
    qint64 m_exampleSeed = -1;
    QColor m_exampleColour;
};
