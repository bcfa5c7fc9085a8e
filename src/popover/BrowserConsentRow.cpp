#include "popover/BrowserConsentRow.h"

#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "popover/SessionText.h"
#include "sensing/Permissions.h"

#include <QHBoxLayout>

BrowserConsentRow::BrowserConsentRow(AppModel &model, const QString &appId, QWidget *parent)
    : RoundedBox(Palette::paperDeep(), 8, parent)
    , m_model(model)
    , m_appId(appId)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(new SymbolIcon(QStringLiteral("globe"), 11, Palette::inkSoft(), this), 0, Qt::AlignVCenter);

    QList<QPair<QString, QString>> installed;
    for (const Permissions::BrowserInfo &browser : model.permissions().browsers())
        installed.append({ browser.id, browser.name });
    m_text = SessionParts::label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_text->setWordWrap(true);
    m_text->setText(SessionText::consentText(SessionText::browserName(appId, model.context(), installed)));
    row->addWidget(m_text, 1);
    row->addSpacing(4);

    m_allow = new LinkButton(QStringLiteral("Allow"), 11.5, this);
    row->addWidget(m_allow, 0, Qt::AlignVCenter);
    // No waiting state: pressing again asks again, and the model drops the row once answered.
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_model.permissions().requestBrowser(m_appId); });
}

QString BrowserConsentRow::text() const
{
    return m_text->text();
}
