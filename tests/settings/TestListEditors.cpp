#include "companion/views/AppIcon.h"
#include "settings/AppListEditor.h"
#include "settings/DomainListEditor.h"
#include "settings/KeywordListEditor.h"
#include "settings/SettingsFacilities.h"

#include "TestSupport.h"
#include "companion/HazardIcons.h"
#include "platform/fake/FakeOpenApplications.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class TestListEditors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void domainRows();
    void domainInput();
    void domainRemoveTakesEveryCopy();
    void keywordLine();
    void keywordLineOfAHandWrittenList_data();
    void keywordLineOfAHandWrittenList();
    void keywordInput();
    void appMenu_data();
    void appMenu();
    void appMenuAddsLast();
    void chosenDesktopFiles();
    void appRowsAndIcons();
    void iconsPutOffByASlowFileAreDrawnNext();
    void slowIconsNeverHoldTheListLong();
    void inputTitlesShow_data();
    void inputTitlesShow();
    void chooserFolders();
    void chooserNames_data();
    void chooserNames();

private:
    QString writeEntry(const QString &relative, const QByteArray &contents) const;

    std::unique_ptr<ScopedStorage> m_storage;
    FakeOpenApplications m_open;
};

void TestListEditors::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    qputenv("XDG_DATA_DIRS", (m_storage->root() + QStringLiteral("/system")).toUtf8());
    // Which icons are drawn, not when: a turn may wait as long as a file may take (a loaded
    // machine starts the helper slowly). The tests of slow files set their own.
    AppIcon::setDecoding(QString(), 0, 10000);
    AppIcon::forget();
    m_open.open.clear();
    m_open.reads = 0;
    SettingsFacilities::setOpenApplications(&m_open);
}

void TestListEditors::cleanup()
{
    SettingsFacilities::setOpenApplications(nullptr);
    AppIcon::forget();
    AppIcon::setDecoding(QString(), 0);
    m_storage.reset();
}

QString TestListEditors::writeEntry(const QString &relative, const QByteArray &contents) const
{
    const QString path = m_storage->root() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
    file.close();
    if (relative.endsWith(QLatin1String(".desktop")))
        readEntriesAgain();
    return path;
}

void TestListEditors::domainRows()
{
    DomainListEditor editor;
    editor.setDomains({ "youtube.com", "m.youtube.com", "example.org" });
    const auto rows = editor.findChildren<QWidget *>("domainRow");
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0)->findChild<QLabel *>("host")->text(), QStringLiteral("youtube.com"));
    QCOMPARE(rows.at(0)->findChild<QLabel *>("prettyName")->text(), QStringLiteral("YouTube"));
    // A sub-domain of a known site shows no friendly name.
    QVERIFY(!rows.at(1)->findChild<QLabel *>("prettyName"));
    QVERIFY(!rows.at(2)->findChild<QLabel *>("prettyName"));
    QCOMPARE(rows.at(2)->findChild<QToolButton *>("remove")->accessibleName(), QStringLiteral("Remove example.org"));
}

void TestListEditors::domainInput()
{
    DomainListEditor editor;
    editor.setDomains({ "github.com" });
    QSignalSpy edits(&editor, &DomainListEditor::domainsEdited);
    auto *field = editor.findChild<QLineEdit *>("draft");
    auto *add = editor.findChild<QPushButton *>("add");
    QVERIFY(!add->isEnabled());
    // Return in the empty field does nothing.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(edits.size(), 0);

    QTest::keyClicks(field, QStringLiteral("  "));
    QVERIFY(!add->isEnabled());
    field->setText(QStringLiteral("GITHUB.com/features"));
    QVERIFY(add->isEnabled());
    add->click();
    QCOMPARE(edits.size(), 0); // already listed
    QVERIFY(field->text().isEmpty());

    field->setText(QStringLiteral("http://www.Example.com:8080/x"));
    add->click();
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.first().first().toStringList(), (QStringList { "github.com", "example.com:8080" }));
    QVERIFY(field->text().isEmpty());
    QCOMPARE(editor.findChildren<QWidget *>("domainRow").size(), 2);
}

void TestListEditors::domainRemoveTakesEveryCopy()
{
    DomainListEditor editor;
    editor.setDomains({ "a.com", "b.com", "a.com" });
    QSignalSpy edits(&editor, &DomainListEditor::domainsEdited);
    editor.findChildren<QWidget *>("domainRow").at(2)->findChild<QToolButton *>("remove")->click();
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.first().first().toStringList(), QStringList { "b.com" });
    QCOMPARE(editor.findChildren<QWidget *>("domainRow").size(), 1);
}

void TestListEditors::keywordLine()
{
    KeywordListEditor editor;
    editor.setWords({ "Focus", "Deep work" });
    QCOMPARE(editor.findChild<QLabel *>("words")->text(), QStringLiteral("Focus, Deep work"));
    auto *clear = editor.findChild<QPushButton *>("clear");
    QVERIFY(!clear->isHidden());
    QSignalSpy edits(&editor, &KeywordListEditor::wordsEdited);
    clear->click();
    QCOMPARE(edits.size(), 1);
    QVERIFY(edits.first().first().toStringList().isEmpty());
    QCOMPARE(editor.findChild<QLabel *>("words")->text(), QStringLiteral("None"));
    QVERIFY(clear->isHidden());
}

void TestListEditors::keywordLineOfAHandWrittenList_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("shown");
    QStringList many;
    for (int i = 0; i < 200000; ++i)
        many << QStringLiteral("word%1").arg(i);
    QString fitting;
    int fit = 0;
    while (fitting.size() + QStringLiteral(", word%1").arg(fit).size() <= KeywordListEditor::maxShownCharacters) {
        fitting += (fit == 0 ? QString() : QStringLiteral(", ")) + QStringLiteral("word%1").arg(fit);
        ++fit;
    }
    QTest::newRow("200,000 words") << many
                                   << fitting + QStringLiteral(" and ") + QString::number(200000 - fit)
            + QStringLiteral(" more");
    const QString huge(1 << 20, QLatin1Char('x'));
    QTest::newRow("a word of a megabyte, then another")
        << QStringList { huge, QStringLiteral("Focus") }
        << QString(KeywordListEditor::maxShownCharacters - 1, QLatin1Char('x')) + QChar(0x2026)
            + QStringLiteral(" and 1 more");
    QTest::newRow("a word of a megabyte alone")
        << QStringList { huge } << QString(KeywordListEditor::maxShownCharacters - 1, QLatin1Char('x')) + QChar(0x2026);
}

// A settings file written by hand may hold any number of words: the line shows what fits and
// counts the rest, so the pane lays out a short line whatever the list.
void TestListEditors::keywordLineOfAHandWrittenList()
{
    QFETCH(QStringList, words);
    QFETCH(QString, shown);
    KeywordListEditor editor;
    editor.setWords(words);
    QCOMPARE(editor.words().size(), words.size());
    QCOMPARE(editor.findChild<QLabel *>("words")->text(), shown);
}

void TestListEditors::keywordInput()
{
    KeywordListEditor editor;
    editor.setWords({ "Focus", "Deep work" });
    QSignalSpy edits(&editor, &KeywordListEditor::wordsEdited);
    auto *field = editor.findChild<QLineEdit *>("draft");
    QCOMPARE(field->placeholderText(), QStringLiteral("e.g. Heads down"));
    field->setText(QStringLiteral("DEEP WORK"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(edits.size(), 0);
    QVERIFY(field->text().isEmpty());
    field->setText(QStringLiteral("  Heads down "));
    editor.findChild<QPushButton *>("add")->click();
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.first().first().toStringList(), (QStringList { "Focus", "Deep work", "Heads down" }));
    QCOMPARE(editor.findChild<QLabel *>("words")->text(), QStringLiteral("Focus, Deep work, Heads down"));
}

void TestListEditors::appMenu_data()
{
    QTest::addColumn<QList<OpenApplication>>("open");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("sorted, then a divider and the chooser")
        << QList<OpenApplication> { { "zeta", "Zeta" }, { "alpha", "alpha" }, { "zy", "ZU!" }, { "listed", "Listed" } }
        << QStringList { "Zeta", "alpha", "", "Choose from Applications…" };
    QTest::newRow("everything listed: the chooser alone")
        << QList<OpenApplication> { { "listed", "Listed" } } << QStringList { "Choose from Applications…" };
    QTest::newRow("an ampersand is shown")
        << QList<OpenApplication> { { "ab", "A & B" } } << QStringList { "A && B", "", "Choose from Applications…" };
}

void TestListEditors::appMenu()
{
    QFETCH(QList<OpenApplication>, open);
    QFETCH(QStringList, items);
    m_open.open = open;
    AppListEditor editor;
    editor.setRules({ { "listed", "Listed" } });
    emit editor.addMenu()->aboutToShow();
    QStringList shown;
    for (QAction *action : editor.addMenu()->actions())
        shown << (action->isSeparator() ? QString() : action->text());
    QCOMPARE(shown, items);
    QCOMPARE(m_open.reads, 1);
}

void TestListEditors::appMenuAddsLast()
{
    m_open.open = { { "xterm", "XTerm" } };
    AppListEditor editor;
    editor.setRules({ { "b", "B" } });
    QSignalSpy edits(&editor, &AppListEditor::rulesEdited);
    emit editor.addMenu()->aboutToShow();
    editor.addMenu()->actions().first()->trigger();
    QCOMPARE(edits.size(), 1);
    QCOMPARE(editor.rules(), (AppRuleList { { "b", "B" }, { "xterm", "XTerm" } }));
    const auto rows = editor.findChildren<QWidget *>("appRow");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last()->findChild<QLabel *>("name")->text(), QStringLiteral("XTerm"));
}

void TestListEditors::chosenDesktopFiles()
{
    const QString mail = writeEntry(QStringLiteral("data/applications/org.x.Mail.desktop"),
        "[Desktop Entry]\nType=Application\nName=Mail\nName[de]=Post\nExec=rm -rf /tmp/never-run\n");
    const QString nested = writeEntry(QStringLiteral("system/applications/kde/notes.desktop"),
        "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
    const QString copy = writeEntry(QStringLiteral("system/applications/org.x.Mail.desktop"),
        "[Desktop Entry]\nType=Application\nName=Other Mail\nExec=mail\n");
    const QString link = writeEntry(QStringLiteral("system/applications/link.desktop"),
        "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
    const QString hidden = writeEntry(QStringLiteral("system/applications/gone.desktop"),
        "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    const QString listed = writeEntry(
        QStringLiteral("system/applications/listed.desktop"), "[Desktop Entry]\nType=Application\nName=Again\n");

    AppListEditor editor;
    editor.setRules({ { "listed", "Listed" } });
    QSignalSpy edits(&editor, &AppListEditor::rulesEdited);
    editor.addDesktopFiles({ mail, link, nested, hidden, copy, listed, m_storage->root() + "/missing.desktop" });
    // A file from elsewhere is read off the main thread: the list changes once it is in.
    QTRY_COMPARE(
        editor.rules(), (AppRuleList { { "listed", "Listed" }, { "org.x.Mail", "Mail" }, { "kde-notes", "Notes" } }));
    // One announcement per added application.
    QCOMPARE(edits.size(), 2);
    // Each file that gave no application is named under the list (one listed already is no loss).
    QTRY_VERIFY(!editor.notAdded()->isHidden());
    QCOMPARE(editor.notAdded()->text(),
        QStringList({ AppListEditor::notAddedText(QStringLiteral("link.desktop")),
                        AppListEditor::notAddedText(QStringLiteral("gone.desktop")),
                        AppListEditor::notAddedText(QStringLiteral("missing.desktop")) })
            .join(QLatin1Char('\n')));
    QCOMPARE(AppListEditor::notAddedText(QStringLiteral("link.desktop")),
        QStringLiteral("Couldn't add “link.desktop”: its desktop file could not be read as an application."));
    // The next choice that adds its application takes the words away.
    editor.addDesktopFiles({ nested });
    QVERIFY(editor.notAdded()->isHidden());
}

void TestListEditors::appRowsAndIcons()
{
    const QString iconFile = m_storage->root() + QStringLiteral("/icon.png");
    QPixmap red(32, 32);
    red.fill(Qt::red);
    QVERIFY(red.save(iconFile));
    writeEntry(QStringLiteral("data/applications/painted.desktop"),
        "[Desktop Entry]\nType=Application\nName=Painted\nIcon=" + iconFile.toUtf8() + "\n");
    AppListEditor editor;
    editor.setRules({ { "painted", "Painted" }, { "not.installed", "Old & gone" } });
    // Rows are shown by name: "Old & gone" first.
    const auto rows = editor.findChildren<QWidget *>("appRow");
    QCOMPARE(rows.size(), 2);
    QVERIFY(!rows.at(1)->findChild<QLabel *>("appIcon")->property("placeholder").toBool());
    QVERIFY(rows.at(0)->findChild<QLabel *>("appIcon")->property("placeholder").toBool());
    // The stored name, as it is.
    QCOMPARE(rows.at(0)->findChild<QLabel *>("name")->text(), QStringLiteral("Old & gone"));
    QCOMPARE(rows.at(0)->findChild<QToolButton *>("remove")->accessibleName(), QStringLiteral("Remove Old & gone"));
    QVERIFY(!AppIcon::forApp(QStringLiteral("painted")).isNull());
    QVERIFY(AppIcon::forApp(QStringLiteral("not.installed")).isNull());
}

// A list whose first icon keeps the helper past its budget: that icon stays the placeholder,
// and the others, put off in that turn, are drawn in the next ones without a new list.
void TestListEditors::iconsPutOffByASlowFileAreDrawnNext()
{
    const QString slow = m_storage->root() + QStringLiteral("/slow.svg");
    {
        QFile file(slow);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(HazardIcons::slowDrawing());
    }
    const QString iconFile = m_storage->root() + QStringLiteral("/icon.png");
    QPixmap red(32, 32);
    red.fill(Qt::red);
    QVERIFY(red.save(iconFile));
    AppRuleList rules { { "slow", "A slow one" } };
    writeEntry(QStringLiteral("data/applications/slow.desktop"),
        "[Desktop Entry]\nType=Application\nName=Slow\nIcon=" + slow.toUtf8() + "\n");
    for (int n = 0; n < 10; ++n) {
        const QString id = QStringLiteral("app%1").arg(n);
        writeEntry(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop"),
            "[Desktop Entry]\nType=Application\nName=App\nIcon=" + QFile::encodeName(iconFile) + "\n");
        rules.append({ id, QStringLiteral("B app %1").arg(n) });
    }
    // The helper draws the slow file until its budget is out: short, and still four turns long.
    AppIcon::setDecoding(QString(), 400, 100);
    const auto reset = qScopeGuard([] { AppIcon::setDecoding(QString(), 0); });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("icon file is skipped until it changes")));

    AppListEditor editor;
    editor.setRules(rules);
    // The slow file is with the icons' thread; the picture that follows goes to a helper started
    // once the slow one is killed, and its budget must hold that start on a loaded machine.
    AppIcon::setBudget(30000);
    const auto rows = editor.findChildren<QWidget *>("appRow");
    QCOMPARE(rows.size(), 11);
    // Shown by name: the slow one first, and its budget went with it.
    for (QWidget *row : rows)
        QVERIFY(row->findChild<QLabel *>("appIcon")->property("placeholder").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (qsizetype n = 1; n < rows.size(); ++n) {
                if (rows.at(n)->findChild<QLabel *>("appIcon")->property("placeholder").toBool())
                    return false;
            }
            return true;
        }(),
        60000);
    QVERIFY(rows.at(0)->findChild<QLabel *>("appIcon")->property("placeholder").toBool());
    // The slow file once, and the picture the other applications share once.
    QCOMPARE(AppIcon::decodings(), 2);
}

// Several slow drawings in one list: no turn of the event loop waits for the helper longer than
// its short share, however long each drawing keeps the helper; the helper goes on with each in
// turn in the background, and the other icons come in later turns while the event loop runs.
void TestListEditors::slowIconsNeverHoldTheListLong()
{
    const QString iconFile = m_storage->root() + QStringLiteral("/icon.png");
    QPixmap red(32, 32);
    red.fill(Qt::red);
    QVERIFY(red.save(iconFile));
    AppRuleList rules;
    for (int n = 0; n < 3; ++n) {
        const QString slow = m_storage->root() + QStringLiteral("/slow%1.svg").arg(n);
        QFile file(slow);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(HazardIcons::slowDrawing());
        file.close();
        const QString id = QStringLiteral("slow%1").arg(n);
        writeEntry(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop"),
            "[Desktop Entry]\nType=Application\nName=Slow\nIcon=" + slow.toUtf8() + "\n");
        rules.append({ id, QStringLiteral("A slow one %1").arg(n) });
    }
    for (int n = 0; n < 3; ++n) {
        const QString id = QStringLiteral("app%1").arg(n);
        writeEntry(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop"),
            "[Desktop Entry]\nType=Application\nName=App\nIcon=" + QFile::encodeName(iconFile) + "\n");
        rules.append({ id, QStringLiteral("B app %1").arg(n) });
    }
    const int budgetMs = 1200;
    const int turnWaitMs = 100;
    AppIcon::setDecoding(QString(), budgetMs, turnWaitMs);
    const auto reset = qScopeGuard([] { AppIcon::setDecoding(QString(), 0); });
    for (int n = 0; n < 3; ++n)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("icon file is skipped until it changes")));

    // A timer on the main thread, for the message of a failure.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start();

    // The slow files first, so that each has the short budget whatever order the rows ask in.
    AppListEditor editor;
    editor.setRules(rules.mid(0, 3));
    const auto settled = [&editor] {
        const auto rows = editor.findChildren<QWidget *>("appRow");
        for (const QWidget *row : rows) {
            if (row->findChild<QLabel *>("appIcon")->property("putOff").toBool())
                return false;
        }
        return true;
    };
    // Every slow file had its whole budget in the background, one after the other.
    QTRY_VERIFY_WITH_TIMEOUT(AppIcon::decodings() >= 3 && settled(), 60000);
    // The picture that follows gets a budget that holds the start of a helper on a loaded machine
    // (the helper was stopped after each slow file), and comes in after them.
    AppIcon::setBudget(30000, turnWaitMs);
    editor.setRules(rules);
    const auto rows = editor.findChildren<QWidget *>("appRow");
    QCOMPARE(rows.size(), 6);
    const auto label = [&](qsizetype n) { return rows.at(n)->findChild<QLabel *>("appIcon"); };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 60000);
    ticker.stop();
    for (qsizetype n = 0; n < 3; ++n)
        QVERIFY(label(n)->property("placeholder").toBool());
    for (qsizetype n = 3; n < rows.size(); ++n)
        QVERIFY(!label(n)->property("placeholder").toBool());
    // Each slow file once, and the picture the others share once.
    QCOMPARE(AppIcon::decodings(), 4);
    QVERIFY2(AppIcon::longestWaitMs() < budgetMs / 2,
        qPrintable(QStringLiteral("a turn waited ") + QString::number(AppIcon::longestWaitMs())
            + QStringLiteral(" ms for the helper (longest gap of a 10 ms timer: ") + QString::number(longestGap)
            + QStringLiteral(" ms)")));
}

void TestListEditors::inputTitlesShow_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("title");
    QTest::newRow("sites") << "domains"
                           << "Add domain";
    QTest::newRow("words") << "keywords"
                           << "Add a word";
}

// The field's title stands visibly before it, not only as its name for a screen reader.
void TestListEditors::inputTitlesShow()
{
    QFETCH(QString, editor);
    QFETCH(QString, title);
    std::unique_ptr<QWidget> shown;
    if (editor == QStringLiteral("domains"))
        shown = std::make_unique<DomainListEditor>();
    else
        shown = std::make_unique<KeywordListEditor>();
    shown->show();
    auto *label = shown->findChild<QLabel *>("title");
    QVERIFY(label);
    QCOMPARE(label->text(), title);
    QVERIFY(label->isVisible());
    QVERIFY(label->width() > 0);
    auto *field = shown->findChild<QLineEdit *>("draft");
    QCOMPARE(label->buddy(), field);
    QVERIFY(label->geometry().right() <= field->geometry().left());
}

// The chooser opens in the first of these that answers: the system's folders before the user's.
void TestListEditors::chooserFolders()
{
    const QString root = m_storage->root() + QLatin1Char('/');
    qputenv("XDG_DATA_DIRS", (root + QStringLiteral("local:") + root + QStringLiteral("system")).toUtf8());
    QCOMPARE(AppListEditor::chooserFolders(),
        QStringList({ root + QStringLiteral("local/applications"), root + QStringLiteral("system/applications"),
            root + QStringLiteral("data/applications") }));
}

void TestListEditors::chooserNames_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("name");
    QTest::newRow("an application") << QByteArray("[Desktop Entry]\nType=Application\nName=Text Editor\nExec=gedit\n")
                                    << "Text Editor";
    QTest::newRow("in the user's language")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nExec=nautilus\n") << "Dateien";
    QTest::newRow("a link is not an application")
        << QByteArray("[Desktop Entry]\nType=Link\nName=Home page\nURL=https://example.org\n") << QString();
    QTest::newRow("not a desktop entry") << QByteArray("hello") << QString();
}

// The chooser lists entries by the names they give, and falls back to the file name otherwise.
void TestListEditors::chooserNames()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, name);
    const QByteArray language = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    const QString path = writeEntry(QStringLiteral("system/applications/org.example.App.desktop"), contents);
    const QString shown = AppListEditor::chooserName(path);
    qputenv("LC_ALL", language);
    QCOMPARE(shown, name);
    // A folder or a missing file names nothing.
    QCOMPARE(AppListEditor::chooserName(m_storage->root()), QString());
    QCOMPARE(AppListEditor::chooserName(path + QStringLiteral(".gone")), QString());
}

QTEST_MAIN(TestListEditors)
#include "TestListEditors.moc"
