/*
 * Shows a list of domains as rows with remove buttons above an input field, and reports edits
 * through a signal. add() and remove() both work out a new list, pass it to setDomains(), which
 * redraws, and then emit domainsEdited(). The rows are rebuilt as a whole from m_domains on a
 * change; the input row is made once and found again by its object name.
 */
#include "settings/DomainListEditor.h"

#include "companion/views/Fonts.h"
#include "sensing/Domains.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/ListEdits.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

DomainListEditor::DomainListEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *rows = new QWidget(this);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    layout->addWidget(rows);
    layout->addWidget(FormGroup::inputRow(
        QStringLiteral("Add domain"), QStringLiteral("example.com"), [this](const QString &typed) { add(typed); },
        this));
}

void DomainListEditor::setListName(const QString &name)
{
    // Lower case, because the name lands in mid-sentence: "Relevant domains" gives "Add domain to
    // relevant domains".
    const QString list = name.toLower();
    if (auto *field = findChild<QLineEdit *>(QStringLiteral("draft")))
        field->setAccessibleName(QStringLiteral("Add domain to ") + list);
    // A reader names a field by the label that stands for it before its own name: the label
    // beside it names the list too.
    if (auto *title = findChild<QLabel *>(QStringLiteral("title")))
        title->setAccessibleName(QStringLiteral("Add domain to ") + list);
    if (auto *button = findChild<QPushButton *>(QStringLiteral("add")))
        button->setAccessibleName(QStringLiteral("Add to ") + list);
}

void DomainListEditor::setDomains(const QStringList &domains)
{
    // After an edit the owner hands the stored list back, which is normally the list already
    // shown. Returning here spares a second rebuild, which would replace the rows and lose the
    // keyboard focus in them.
    if (domains == m_domains && m_rows->count() == domains.size())
        return;
    m_domains = domains;
    redraw();
}

void DomainListEditor::add(const QString &typed)
{
    // An empty result means there is nothing to add: the rows stay as they are and no signal goes
    // out.
    if (const std::optional<QStringList> longer = ListEdits::addDomain(m_domains, typed)) {
        setDomains(*longer);
        emit domainsEdited(m_domains);
    }
}

void DomainListEditor::remove(const QString &domain)
{
    QStringList kept = m_domains;
    kept.removeAll(domain);
    setDomains(kept);
    emit domainsEdited(m_domains);
}

void DomainListEditor::redraw()
{
    // The old rows go later: the remove button that asked for this redraw is still in its click.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            // Without a parent the old row is no longer found among the editor's children while it
            // waits to be deleted.
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    QList<QWidget *> removes;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF());
    for (const QString &domain : std::as_const(m_domains)) {
        auto *row = new QWidget(m_rows->parentWidget());
        row->setObjectName(QStringLiteral("domainRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *host = new QLabel(domain, row);
        host->setObjectName(QStringLiteral("host"));
        host->setTextFormat(Qt::PlainText);
        host->setFont(mono);
        layout->addWidget(host);
        // Only an exact key: a sub-domain of a known site gets no friendly name here.
        const auto pretty = Domains::prettyNames().constFind(domain);
        // The friendly name is left out when it equals the host, which would otherwise stand in
        // the row twice.
        if (pretty != Domains::prettyNames().constEnd() && *pretty != domain) {
            auto *name = new QLabel(*pretty, row);
            name->setObjectName(QStringLiteral("prettyName"));
            name->setTextFormat(Qt::PlainText);
            FormStyle::makeSecondary(name);
            layout->addWidget(name);
        }
        layout->addStretch(1);
        QToolButton *remove = FormGroup::removeButton(domain, row);
        // The lambda holds its own copy of the domain, since the loop's reference points into
        // m_domains, which remove() replaces. The call needs `this->` because the local button
        // hides the method's name.
        connect(remove, &QToolButton::clicked, this, [this, domain] { this->remove(domain); });
        layout->addWidget(remove);
        m_rows->addWidget(row);
        removes << remove;
    }
    // Tab goes down the list, then to the field under it.
    if (auto *field = findChild<QLineEdit *>(QStringLiteral("draft")))
        FormGroup::chainBefore(removes, field);
}
