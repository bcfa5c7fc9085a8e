#pragma once

#include "companion/Guest.h"
#include "panels/GuestFrame.h"

class AppModel;
class InkButton;

// A guest's visit: its drawing, headline and line, and one button that sends it away ("SAME"
// for the mug, "HA." for everyone else). A click anywhere on the card does the same. No timer
// of its own: it stays until the nudge is dismissed.
class GuestCard : public GuestFrame
{
    Q_OBJECT

public:
    GuestCard(AppModel &model, const GuestVisit &visit, QWidget *parent = nullptr);

    static QString buttonTitle(Guest guest);
    InkButton *button() const { return m_button; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AppModel &m_model;
    InkButton *m_button = nullptr;
};
