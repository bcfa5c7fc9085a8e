/*
 * Shows one browser's reading state as a row: an icon, a sentence that wraps, and whichever link
 * buttons fit that state. The constructor builds all the widgets once; refresh() then derives the
 * mode from the model's pending question and reported trouble, and sets sentence, icon and buttons
 * from it. A click alters nothing here: it goes to the model's permissions, and the row follows
 * when either model signal runs refresh() again.
 */
#include "popover/BrowserConsentRow.h"

#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "popover/SessionText.h"
#include "sensing/BrowserConsent.h"
#include "sensing/Permissions.h"

#include <QHBoxLayout>

QString BrowserConsentRow::text(Mode mode, const QString &browserName)
{
    switch (mode) {
    case Mode::ask:
        return SessionText::consentText(browserName);
    case Mode::restart:
        return QStringLiteral("Restart ") + browserName + QStringLiteral(" so ZU! can see its tabs.");
    case Mode::switchedOff:
        return QStringLiteral("ZU! couldn't switch on the accessibility bus, so it can't see ") + browserName
            + QStringLiteral("'s tabs.");
    }
    // The switch returns for each of the three modes, so this only serves a value outside the
    // enum.
    return QString();
}

BrowserConsentRow::Mode BrowserConsentRow::mode(
    const QString &appId, const std::optional<QString> &needingConsent, const std::optional<ReadingTrouble> &trouble)
{
    // A pending question for this browser wins over trouble with the same browser. An empty
    // needingConsent never equals an id, so it falls through to the other tests, and trouble is
    // checked for a value before it is read. Trouble about another browser counts as none.
    if (needingConsent == appId || !trouble || trouble->appId != appId)
        return Mode::ask;
    return trouble->kind == ReadingTrouble::Kind::restart ? Mode::restart : Mode::switchedOff;
}

BrowserConsentRow::BrowserConsentRow(AppModel &model, const QString &appId, QWidget *parent)
    : RoundedBox(Palette::paperDeep(), 8, parent)
    , m_model(model)
    , m_appId(appId)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    m_icon = new SymbolIcon(QStringLiteral("globe"), 11, Palette::inkSoft(), this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    m_text = SessionParts::label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_text->setWordWrap(true);
    // The stretch gives the sentence the spare width, so it wraps while the buttons keep their
    // size.
    row->addWidget(m_text, 1);
    row->addSpacing(4);

    m_allow = new LinkButton(QStringLiteral("Allow"), 11.5, this);
    m_refuse = new LinkButton(QStringLiteral("Don't allow"), 11.5, this);
    m_retry = new LinkButton(QStringLiteral("Try again"), 11.5, this);
    for (LinkButton *button : { m_allow, m_refuse, m_retry })
        row->addWidget(button, 0, Qt::AlignVCenter);

    // No waiting state: pressing again asks again, and the model drops or turns the row once
    // it has the answer. Trying again switches reading on anew.
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_model.permissions().requestBrowser(m_appId); });
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_model.permissions().requestBrowser(m_appId); });
    connect(m_refuse, &QAbstractButton::clicked, this, [this] { m_model.permissions().refuseBrowser(m_appId); });

    // The row lives only while the focus screen shows it; these change seldom.
    connect(&m_model, &AppModel::browserNeedingConsentChanged, this, [this] { refresh(); });
    connect(&m_model, &AppModel::browserTroubleChanged, this, [this] { refresh(); });
    // The signals only tell of later changes, so the first state is read here.
    refresh();
}

void BrowserConsentRow::refresh()
{
    // Set first: the sentence, the icon and the buttons below are all chosen from m_mode.
    m_mode = mode(m_appId, m_model.browserNeedingConsent(), m_model.browserTrouble());
    QList<QPair<QString, QString>> installed;
    for (const Permissions::BrowserInfo &browser : m_model.permissions().browsers())
        installed.append({ browser.id, browser.name });
    const QString name = SessionText::browserName(m_appId, m_model.context(), installed);
    SessionParts::setText(m_text, text(m_mode, name));
    m_icon->setName(m_mode == Mode::ask ? QStringLiteral("globe")
            : m_mode == Mode::restart   ? QStringLiteral("arrow.clockwise")
                                        : QStringLiteral("exclamationmark.circle"));
    // Asking shows two buttons and switchedOff shows one; restart shows none, leaving just the
    // sentence.
    SessionParts::setShown(m_allow, m_mode == Mode::ask);
    SessionParts::setShown(m_refuse, m_mode == Mode::ask);
    SessionParts::setShown(m_retry, m_mode == Mode::switchedOff);
}

QString BrowserConsentRow::text() const
{
    return m_text->text();
}

QString BrowserConsentRow::symbol() const
{
    return m_icon->name();
}
