#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Hands a file of ours to an application the user picks, through the desktop's "open with"
// chooser. Whether a chooser is there is learnt without waiting: available() is false until
// the desktop has answered, and availableChanged() tells when that changes.
class OpenWith : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~OpenWith() override = default;

    virtual bool available() const = 0;
    // Asks the desktop to show its chooser for the file; false when the request could not be
    // sent. What the user then picks is the desktop's business.
    virtual bool openFile(const QString &path) = 0;

    // The desktop portal's OpenURI chooser on the session bus.
    static std::unique_ptr<OpenWith> create();
    // One per process, made on first use, for the pages that need it.
    static OpenWith &shared();

signals:
    void availableChanged();
};
