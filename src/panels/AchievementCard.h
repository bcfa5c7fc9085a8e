#pragma once

#include "companion/views/PanelChrome.h"

#include <QString>

#include <optional>

class AppModel;
class MicroLabel;
class QLabel;

// A trophy just earned: its badge, "UNLOCKED", its title and what earned it. No buttons: a
// click anywhere puts it away, and it goes by itself a few seconds later. The card is its own
// Tab stop, so the card key reaches it: Space or Return puts it away, and a screen reader's
// press does as a click does.
class AchievementCard : public PanelChrome
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 300;

    AchievementCard(
        AppModel &model, const QString &id, const std::optional<QString> &detail, QWidget *parent = nullptr);

    // The trophy's symbol, title and description; an id the cabinet does not know still gets a
    // card: a star, the id as its title, and the detail or nothing.
    static QString symbolFor(const QString &id);
    static QString titleFor(const QString &id);
    static QString descriptionFor(const QString &id, const std::optional<QString> &detail);

    QLabel *title() const { return m_title; }
    QLabel *description() const { return m_description; }
    QWidget *badge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Puts the card away, however the user asked.
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AppModel &m_model;
    QWidget *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
};
