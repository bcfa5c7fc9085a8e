#pragma once

#include "storage/SettingsStore.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class QComboBox;
class QPushButton;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;

// The allowed times: daily slots in which one distraction, or any, does not count. One row per
// stored slot (what, from, to, remove) and an "Add a time" button. The choices of what come
// from the distracting sites and applications as they are now. Every change is stored at once;
// nothing orders the slots or checks that a start comes before its end.
class AllowedWindowsEditor : public QWidget
{
    Q_OBJECT

public:
    explicit AllowedWindowsEditor(SettingsStore &settings, QWidget *parent = nullptr);

    struct Target
    {
        QString key; // "*", "domain:<host>" or "app:<app id>"
        QString label;
        bool operator==(const Target &) const = default;
    };
    // "Anything distracting", then each distracting site by its friendly name, then each
    // distracting application by its name, in the lists' order.
    static QList<Target> targets(const QStringList &distractingDomains, const AppRuleList &distractingApps);
    // The label of the first choice with the key, or the key itself when no choice has it.
    static QString labelFor(const QList<Target> &targets, const QString &key);
    // A lunch-time slot (12:30 to 13:00) for the first site or application, or for anything
    // distracting when the lists are empty.
    static AllowedWindow newSlot(const QList<Target> &targets, const QUuid &id);
    // Minutes after midnight as the time shown, and back; whole days wrap.
    static QTime timeOf(int minutes);
    static int minutesOf(const QTime &time);

    struct Row
    {
        QUuid id;
        QWidget *widget = nullptr;
        QComboBox *target = nullptr;
        QTimeEdit *from = nullptr;
        QTimeEdit *to = nullptr;
        QToolButton *remove = nullptr;
    };
    const QList<Row> &rows() const { return m_rows; }
    QPushButton *addButton() const { return m_add; }

private:
    QList<Target> currentTargets() const;
    void sync();
    Row makeRow(const AllowedWindow &slot);
    void fill(Row &row, const AllowedWindow &slot);
    // Rewrites the slot with the id through `change`; nothing is stored when it did not change.
    void edit(const QUuid &id, const std::function<void(AllowedWindow &)> &change);
    void removeSlot(const QUuid &id);

    SettingsStore &m_settings;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_add = nullptr;
    QList<Row> m_rows;
    QList<Target> m_shownTargets;
};
