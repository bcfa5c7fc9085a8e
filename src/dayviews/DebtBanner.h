#pragma once

#include "storage/ProgressFile.h"

#include <QMargins>
#include <QWidget>

#include <optional>

class AppModel;
class LinkButton;
class QLabel;

// The reminder of a stake owed, for the start and break screens: the oldest unpaid forfeit, how
// many more wait behind it, and "Paid" to settle the one shown. With stakes off or nothing owed
// it hides itself, margins and all, so the screens place it without conditions.
class DebtBanner : public QWidget
{
    Q_OBJECT

public:
    struct Shown
    {
        Debt debt;
        QString owe; // "You owe: <forfeit>"
        QString more; // "and 2 more", empty for a single debt

        bool operator==(const Shown &) const = default;
    };
    // What the banner says for the stakes setting and the unpaid debts (oldest first).
    static std::optional<Shown> shown(bool stakes, const QList<Debt> &unpaid);

    // `around` is the space the banner keeps from its neighbours while it shows.
    explicit DebtBanner(AppModel &model, const QMargins &around = {}, QWidget *parent = nullptr);

    QLabel *oweLabel() const { return m_owe; }
    QLabel *moreLabel() const { return m_more; }
    LinkButton *paidButton() const { return m_paid; }

private:
    void refresh();

    AppModel &m_model;
    QLabel *m_owe = nullptr;
    QLabel *m_more = nullptr;
    LinkButton *m_paid = nullptr;
    std::optional<Debt> m_debt;
    bool m_selfHidden = false;
};
