#pragma once

#include <QWidget>

class Eyes;
class QLabel;

// The last pane: the wordmark beside the eyes, the tagline, the running version and a one-line
// disclaimer. No controls; it changes nothing.
class AboutPane : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPane(QWidget *parent = nullptr);

    // The version as shown: the build's own, or "dev" when the build gave none.
    static QString version(const QString &built);

    QLabel *versionLine() const { return m_version; }
    Eyes *eyes() const { return m_eyes; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Eyes *m_eyes = nullptr;
    QLabel *m_version = nullptr;
};
