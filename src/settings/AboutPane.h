#pragma once

#include <QWidget>

class Eyes;
class QLabel;
class ReadingStop;

// The last pane: the wordmark beside the eyes, the tagline, the running version and a one-line
// disclaimer. No controls; it changes nothing. Its words are one stop of Tab, read as shown.
class AboutPane : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPane(QWidget *parent = nullptr);

    // The version as shown: the build's own, or "dev" when the build gave none.
    static QString version(const QString &built);

    QLabel *versionLine() const { return m_version; }
    Eyes *eyes() const { return m_eyes; }
    // The stop of Tab that holds the tagline, the version and the disclaimer.
    ReadingStop *words() const { return m_words; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showVersion();

    Eyes *m_eyes = nullptr;
    ReadingStop *m_words = nullptr;
    QLabel *m_tagline = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_disclaimer = nullptr;
};
