#pragma once

#include "engine/SessionRecords.h"

#include <QObject>

// What the model asks of the tray item and its popover. The shell implements it.
class StatusItemView : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~StatusItemView() override = default;

    // Redraws the item from the model; cheap when nothing it draws has changed, so the model
    // calls it every second and after changes.
    virtual void refresh() = 0;
    // Sets the model's route and shows the popover as the key window.
    virtual void open(Route route) = 0;
    // Closes the popover when it is showing and not already closing.
    virtual void close() = 0;
    // The popover is visible and not fading out.
    virtual bool popoverShowing() const = 0;
};
