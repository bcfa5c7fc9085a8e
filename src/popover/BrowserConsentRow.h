#pragma once

#include "companion/views/SessionParts.h"
#include "sensing/BrowserConsent.h"

#include <optional>

class AppModel;
class LinkButton;

// The focus screen's request to read the front browser's tab address: the browser by name,
// "Allow" and "Don't allow". The answer is kept by Zy. Once allowed, the same row says why the
// tabs still cannot be read when something stands in the way (the browser must be restarted, or
// reading could not be switched on), until the browser is read or leaves the front.
class BrowserConsentRow : public RoundedBox
{
    Q_OBJECT

public:
    // What the row says.
    enum class Mode { ask, restart, switchedOff };

    BrowserConsentRow(AppModel &model, const QString &appId, QWidget *parent = nullptr);

    // The row's sentence for a mode and browser name.
    static QString text(Mode mode, const QString &browserName);
    // The mode for this browser from the model's question and trouble (asking when neither).
    static Mode mode(const QString &appId, const std::optional<QString> &needingConsent,
        const std::optional<ReadingTrouble> &trouble);

    QString appId() const { return m_appId; }
    Mode mode() const { return m_mode; }
    QString text() const;
    QString symbol() const;
    LinkButton *allowButton() const { return m_allow; }
    LinkButton *refuseButton() const { return m_refuse; }
    LinkButton *retryButton() const { return m_retry; }

private:
    void refresh();

    AppModel &m_model;
    QString m_appId;
    Mode m_mode = Mode::ask;
    SymbolIcon *m_icon = nullptr;
    QLabel *m_text = nullptr;
    LinkButton *m_allow = nullptr;
    LinkButton *m_refuse = nullptr;
    LinkButton *m_retry = nullptr;
};
