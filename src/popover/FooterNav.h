#pragma once

#include "companion/Personality.h"
#include "companion/views/LinkButton.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class AppModel;
class QHBoxLayout;
class QLabel;
class QMenu;
struct BuddyRole;

// A footer link with an optional count beside its title: a small lime capsule, shown only for a
// count above 0.
class FooterLink : public LinkButton
{
    Q_OBJECT

public:
    explicit FooterLink(const QString &text, QWidget *parent = nullptr);

    std::optional<int> count() const { return m_count; }
    void setCount(std::optional<int> count);
    // The badge's text, empty when no badge is drawn.
    QString badgeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter &painter) override;

private:
    QSizeF badgeSize() const;

    std::optional<int> m_count;
};

// The personality switch at the right end of the footer: the current personality's short title
// and a small chevron; a click pops up the list of personalities to choose from.
class PersonalityButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PersonalityButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The start screen's footer: a hairline, then links to the jar ("Later", with the number of
// open jar items), "Today", "Plan" (with the daily plan on) and "Buddies" (with buddies on, and
// the number of members while in a room), and the personality menu at the right end. Links only
// set the route; the menu only sets the personality setting.
class FooterNav : public QWidget
{
    Q_OBJECT

public:
    explicit FooterNav(AppModel &model, QWidget *parent = nullptr);

    // The long name of each personality, for its menu item and screen readers ("The Duchess").
    static QString personalityTitle(Personality personality);
    // The count beside "Buddies": the other members while hosting or in a room, none otherwise.
    static std::optional<int> buddiesCount(const BuddyRole &role, qsizetype members);

    // The links shown now, left to right, and the personality switch.
    QList<FooterLink *> links() const;
    PersonalityButton *personalityButton() const { return m_personality; }
    // The personality menu as it would pop up now; the caller owns it.
    QMenu *buildPersonalityMenu(QWidget *parent = nullptr);

    void refresh();

    // The gap between the row's items: 14 while everything fits, less (down to 6) in a narrow
    // footer, so the titles are never cut.
    static int rowSpacing(int available, int itemsWidth, int gaps);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void popUpPersonalityMenu();
    void fitRow();

    AppModel &m_model;
    QHBoxLayout *m_row = nullptr;
    FooterLink *m_later = nullptr;
    FooterLink *m_today = nullptr;
    FooterLink *m_plan = nullptr;
    FooterLink *m_buddies = nullptr;
    QLabel *m_planDot = nullptr;
    QLabel *m_buddiesDot = nullptr;
    PersonalityButton *m_personality = nullptr;
};
