#pragma once

#include <QObject>

#include <memory>

// Whether the desktop asks programs to reduce motion (its animations switched off).
class MotionPreference : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~MotionPreference() override = default;

    virtual bool reduceMotion() const = 0;

    // Reads the XDG settings portal, then the GNOME and KDE settings; follows changes where the
    // portal announces them.
    static std::unique_ptr<MotionPreference> create();

signals:
    void reduceMotionChanged(bool reduce);
};
