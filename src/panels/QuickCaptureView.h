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
class EffectTransition;
class QVariantAnimation;
class ScaleFade;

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
    // The confirmation is in front (it may still be springing in).
    bool showsConfirmation() const;

    // The confirmation springs in and out (response 0.3 s, damping 0.7), scaling from 90 % and
    // fading; the field's row has no transition of its own. The spring's value after `seconds`
    // on its way from 0 to 1.
    static qreal spring(qreal seconds);
    static constexpr int springMs = 550;
    ScaleFade *confirmationLook() const { return m_doneLook; }
    QVariantAnimation *confirmationSpring() const;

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
    QWidget *m_inputRow = nullptr;
    QWidget *m_doneRow = nullptr;
    ScaleFade *m_doneLook = nullptr;
    EffectTransition *m_spring = nullptr;
    // Whether the rows show the confirmation (it may still be springing in).
    bool m_confirmed = false;
    Eyes *m_inputEyes = nullptr;
    QLineEdit *m_field = nullptr;
    Eyes *m_doneEyes = nullptr;
    QLabel *m_done = nullptr;
};
