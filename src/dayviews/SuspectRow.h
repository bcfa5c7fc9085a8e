#pragma once

#include "storage/HistoryFile.h"

#include <QIcon>
#include <QWidget>

// One of the day's usual suspects: the application's icon (or a symbol for the kind of site),
// the label as it was counted, how many times and how long. Draws itself; no actions.
class SuspectRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;

    SuspectRow(const QString &label, const DistractionStat &stat, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    // The application's icon when the distraction has an installed one; null for the symbol.
    QIcon icon() const { return m_icon; }
    QString symbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    DistractionStat m_stat;
    QIcon m_icon;
};
