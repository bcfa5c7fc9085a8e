#include "settings/AppListEditor.h"
#include "settings/RuleOrder.h"

#include "TestSupport.h"
#include "MetaTypes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// The order the application lists are shown in.
class TestRuleOrder : public QObject
{
    Q_OBJECT

private slots:
    void byName_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("shown");
        // Upper-case ASCII before lower-case, whatever order they were stored in.
        QTest::newRow("mixed case") << QStringList { "arc", "Zoom", "iTerm", "Slack" }
                                    << QStringList { "Slack", "Zoom", "arc", "iTerm" };
        QTest::newRow("mixed case, other order")
            << QStringList { "iTerm", "arc", "Slack", "Zoom" } << QStringList { "Slack", "Zoom", "arc", "iTerm" };
        QTest::newRow("sorted already") << QStringList { "Mail", "Notes" } << QStringList { "Mail", "Notes" };
        QTest::newRow("a prefix first") << QStringList { "Notes Pro", "Notes" } << QStringList { "Notes", "Notes Pro" };
        // Not localised: a letter with an accent comes after every ASCII letter.
        QTest::newRow("accented after ASCII")
            << QStringList { "Éclair", "zsh", "Emacs" } << QStringList { "Emacs", "zsh", "Éclair" };
        // Scalar values, not UTF-16 units: a character beyond the first plane (U+1F600) comes
        // after U+FF21, though its first UTF-16 unit (0xD83D) is smaller.
        QTest::newRow("beyond the first plane")
            << QStringList { QString::fromUtf8("\xF0\x9F\x98\x80 Smile"), QString::fromUtf8("\xEF\xBC\xA1pp") }
            << QStringList { QString::fromUtf8("\xEF\xBC\xA1pp"), QString::fromUtf8("\xF0\x9F\x98\x80 Smile") };
        QTest::newRow("empty") << QStringList {} << QStringList {};
    }

    void byName()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, shown);
        AppRuleList rules;
        for (const QString &name : stored)
            rules.append({ QStringLiteral("id.") + name, name });
        QStringList names;
        for (const AppRule &rule : RuleOrder::sorted(rules))
            names << rule.name;
        QCOMPARE(names, shown);
    }

    // Equal names keep their stored order, also when one is written with a combining accent:
    // after composition both are the same name.
    void equalNamesKeepTheirStoredOrder_data()
    {
        QTest::addColumn<AppRuleList>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("two of a name") << AppRuleList { { "b", "Same" }, { "z", "Alpha" }, { "a", "Same" } }
                                       << QStringList { "z", "b", "a" };
        QTest::newRow("other way round") << AppRuleList { { "a", "Same" }, { "b", "Same" }, { "z", "Alpha" } }
                                         << QStringList { "z", "a", "b" };
        QTest::newRow("composed and decomposed") << AppRuleList { { "decomposed", QString::fromUtf8("A\xCC\x88pfel") },
            { "composed", QString::fromUtf8("\xC3\x84pfel") }, { "b", "Banana" } }
                                                 << QStringList { "b", "decomposed", "composed" };
    }

    void equalNamesKeepTheirStoredOrder()
    {
        QFETCH(AppRuleList, stored);
        QFETCH(QStringList, ids);
        QStringList shown;
        for (const AppRule &rule : RuleOrder::sorted(stored))
            shown << rule.bundleID;
        QCOMPARE(shown, ids);
    }

    // The editor's rows follow the names; the list it hands back keeps the stored order.
    void editorRowsAreSortedButTheListIsNot()
    {
        ScopedStorage storage;
        AppListEditor editor;
        const AppRuleList stored { { "zoom", "Zoom" }, { "arc", "arc" }, { "slack", "Slack" }, { "iterm", "iTerm" } };
        editor.setRules(stored);
        QStringList rows;
        for (QWidget *row : editor.findChildren<QWidget *>(QStringLiteral("appRow")))
            rows << row->findChild<QLabel *>(QStringLiteral("name"))->text();
        QCOMPARE(rows, (QStringList { "Slack", "Zoom", "arc", "iTerm" }));
        QCOMPARE(editor.rules(), stored);

        // Removing the first row shown removes that rule, not the first one stored.
        QSignalSpy edits(&editor, &AppListEditor::rulesEdited);
        editor.findChildren<QWidget *>(QStringLiteral("appRow"))
            .first()
            ->findChild<QAbstractButton *>("remove")
            ->click();
        QCOMPARE(edits.size(), 1);
        QCOMPARE(editor.rules(), (AppRuleList { { "zoom", "Zoom" }, { "arc", "arc" }, { "iterm", "iTerm" } }));
    }
};

QTEST_MAIN(TestRuleOrder)
#include "TestRuleOrder.moc"
