#pragma once

#include <QString>
#include <QWidget>

class AppModel;
class CaptureModel;
class Eyes;
class KeyCap;
class QLabel;
class QLineEdit;
class QStackedLayout;

// Quick capture's card: one line to type a thought into (or a task that starts a session), and
// after Return a one-line confirmation. 520 × 76 in either state. Return hands the text to the
// capture model, Escape closes the panel.
class QuickCaptureView : public QWidget
{
    Q_OBJECT

public:
    QuickCaptureView(AppModel &model, CaptureModel &capture, QWidget *parent = nullptr);

    // The field's placeholder and what screen readers call it, by whether the capture starts a
    // session.
    static QString prompt(bool startsSession);
    static QString accessibleName(bool startsSession);
    // The confirmation: "ON IT. GO." after a started session, else the personality's line.
    static QString confirmation(const AppModel &model, bool startedSession);

    QLineEdit *field() const { return m_field; }
    QString confirmationText() const;
    bool showsConfirmation() const;

    QSize sizeHint() const override { return QSize(520, 76); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void takeFocus();

    AppModel &m_model;
    CaptureModel &m_capture;
    QStackedLayout *m_stack = nullptr;
    Eyes *m_inputEyes = nullptr;
    QLineEdit *m_field = nullptr;
    Eyes *m_doneEyes = nullptr;
    QLabel *m_done = nullptr;
};
