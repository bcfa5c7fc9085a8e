#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

// A stand-in for the desktop portal's OpenURI interface, for tests: it owns
// org.freedesktop.portal.Desktop on a bus (a private one the test started), tells its version
// when asked, and keeps what each OpenFile call handed it: the bytes behind the descriptor and
// the options. Without OpenURI it answers the version question with an error, as a portal of a
// desktop without the chooser does.
class FakeOpenUriPortal : public QObject
{
    Q_OBJECT

public:
    explicit FakeOpenUriPortal(QObject *parent = nullptr);
    ~FakeOpenUriPortal() override;

    // Connects to the bus at `busAddress` and takes the service name; false when it cannot.
    bool start(const QString &busAddress, bool hasOpenUri = true);

    QList<QByteArray> received() const;
    QList<QVariantMap> options() const;

private:
    class Object;
    std::unique_ptr<Object> m_object;
    QString m_connection;
};
