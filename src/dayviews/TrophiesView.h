#pragma once

#include "storage/Achievement.h"
#include "storage/ProgressFile.h"

#include <QWidget>

#include <optional>

class AppModel;
class QLabel;
class QVBoxLayout;
class SymbolBadge;

// One trophy of the cabinet: its badge, title, what earned it (or what it asks for while
// locked) and, once earned, the day it was. A hairline under it.
class TrophyRow : public QWidget
{
    Q_OBJECT

public:
    TrophyRow(const Achievement &achievement, const std::optional<Unlock> &unlock, QWidget *parent = nullptr);

    bool earned() const { return m_earned; }
    SymbolBadge *badge() const { return m_badge; }
    QLabel *title() const { return m_title; }
    QLabel *detail() const { return m_detail; }
    // Null while locked.
    QLabel *date() const { return m_date; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_earned;
    SymbolBadge *m_badge;
    QLabel *m_title;
    QLabel *m_detail;
    QLabel *m_date = nullptr;
};

// The popover page of the trophy cabinet: how many are earned, the three streaks and every
// trophy of the catalogue in its order, earned or locked. It only reads.
class TrophiesView : public QWidget
{
    Q_OBJECT

public:
    // "3 of 17".
    static QString countText(qsizetype earned, qsizetype total);

    explicit TrophiesView(AppModel &model, QWidget *parent = nullptr);

    QLabel *count() const { return m_count; }
    // The values over "clean in a row", "best streak" and "days running".
    QStringList statValues() const;
    QList<TrophyRow *> rows() const;

private:
    void refresh();
    void rebuildRows();
    QLabel *addStat(QLayout *row, const QString &caption);

    AppModel &m_model;
    QLabel *m_count = nullptr;
    QLabel *m_streak = nullptr;
    QLabel *m_best = nullptr;
    QLabel *m_days = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    std::optional<ProgressFile> m_shownFile;
};
