#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <functional>

class AppModel;
class QMenu;

// The gear button at the end of the popover's header row and the menu it pops up: the settings
// window, the pages the main screen has no link for, quick capture and quitting. Pages open in
// the popover; whatever opens outside it closes the popover first.
class GearMenu : public QAbstractButton
{
    Q_OBJECT

public:
    // One entry of the menu; an empty title is the divider.
    struct Item
    {
        QString title;
        std::function<void()> action;
    };

    explicit GearMenu(AppModel &model, QWidget *parent = nullptr);

    // The menu's entries as they are now (the feature settings decide four of them).
    QList<Item> items();
    QStringList titles();
    // The menu as it would pop up now; the caller owns it.
    QMenu *buildMenu(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void popUp();
    // Closes the popover when the tray item is still there.
    void closePopover();
    void openSettings();
    void quickCapture();

    AppModel &m_model;
};
