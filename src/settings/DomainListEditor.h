#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// The editor of one list of sites: a row per site (the host, its friendly name when the site
// table knows exactly that host, a remove button) and a field to add one. Whatever is typed or
// pasted is reduced to a lower-case host first. The editor owns no list: it shows what
// setDomains() gives it and announces every edit with domainsEdited(); the owner stores it and
// hands the stored list back.
class DomainListEditor : public QWidget
{
    Q_OBJECT

public:
    explicit DomainListEditor(QWidget *parent = nullptr);
    // The list's title ("Relevant domains"): screen readers hear which list the field adds to.
    void setListName(const QString &name);

    void setDomains(const QStringList &domains);
    QStringList domains() const { return m_domains; }

signals:
    void domainsEdited(const QStringList &domains);

private:
    void add(const QString &typed);
    void remove(const QString &domain);
    void redraw();

    QStringList m_domains;
    QVBoxLayout *m_rows = nullptr;
};
