#pragma once

#include "popover/SessionParts.h"

class AppModel;
class LinkButton;

// The focus screen's request to read the front browser's tab address: the browser by name and
// "Allow". The answer is kept by Zy; the row goes away once the model has it.
class BrowserConsentRow : public RoundedBox
{
    Q_OBJECT

public:
    BrowserConsentRow(AppModel &model, const QString &appId, QWidget *parent = nullptr);

    QString appId() const { return m_appId; }
    QString text() const;
    LinkButton *allowButton() const { return m_allow; }

private:
    AppModel &m_model;
    QString m_appId;
    QLabel *m_text = nullptr;
    LinkButton *m_allow = nullptr;
};
