/*
 * Checks the text identifiers of the settings panes in both directions. A data-driven test feeds
 * fromString exact names and near misses, and expects a pane or an empty optional. The other test
 * walks allCases, turns the panes into text and back, and compares the collected names with a
 * fixed list. Together they pin spelling, strictness and order, so renaming a pane means editing
 * both lists here.
 */
#include "settings/SettingsPane.h"

#include <QTest>

#include <optional>

// Lets the optional serve as a column type, since test data is handed over by metatype.
Q_DECLARE_METATYPE(std::optional<SettingsPane>)

// The names that open the settings window on a pane, from a link or a command.
class TestPaneIdentifiers : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<SettingsPane>>("pane");
        // Every pane by its own name, in the sidebar's order.
        QTest::newRow("general") << "general" << std::optional(SettingsPane::general);
        QTest::newRow("shortcuts") << "shortcuts" << std::optional(SettingsPane::shortcuts);
        QTest::newRow("focus") << "focus" << std::optional(SettingsPane::focus);
        QTest::newRow("starting") << "starting" << std::optional(SettingsPane::starting);
        QTest::newRow("workday") << "workday" << std::optional(SettingsPane::workday);
        QTest::newRow("coaching") << "coaching" << std::optional(SettingsPane::coaching);
        QTest::newRow("buddies") << "buddies" << std::optional(SettingsPane::buddies);
        QTest::newRow("personality") << "personality" << std::optional(SettingsPane::personality);
        QTest::newRow("voice") << "voice" << std::optional(SettingsPane::voice);
        QTest::newRow("extras") << "extras" << std::optional(SettingsPane::extras);
        QTest::newRow("privacy") << "privacy" << std::optional(SettingsPane::privacy);
        QTest::newRow("advanced") << "advanced" << std::optional(SettingsPane::advanced);
        QTest::newRow("about") << "about" << std::optional(SettingsPane::about);
        // Whole and case-sensitive: the title a user sees is not an identifier.
        const std::optional<SettingsPane> none;
        QTest::newRow("title case") << "Focus" << none;
        QTest::newRow("upper case") << "ADVANCED" << none;
        QTest::newRow("leading blank") << " focus" << none;
        QTest::newRow("trailing blank") << "focus " << none;
        QTest::newRow("prefix") << "adv" << none;
        QTest::newRow("longer") << "abouts" << none;
        QTest::newRow("with a slash") << "focus/" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("another word") << "settings" << none;
        // Advanced is the twelfth pane, 11 when counted from zero, but a position must not be
        // taken for a name.
        QTest::newRow("a number") << "11" << none;
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<SettingsPane>, pane);
        // Both sides are optionals, so a row with none passes only if parsing gives an empty
        // optional, not some default pane.
        QVERIFY(fromString<SettingsPane>(text) == pane);
    }

    // Each pane's identifier reads back as that pane, and the sidebar shows them in the
    // identifiers' order.
    void identifiersRoundTripInSidebarOrder()
    {
        const QStringList expected { "general", "shortcuts", "focus", "starting", "workday", "coaching", "buddies",
            "personality", "voice", "extras", "privacy", "advanced", "about" };
        QStringList names;
        for (SettingsPane pane : allCases<SettingsPane>()) {
            names << toString(pane);
            QVERIFY(fromString<SettingsPane>(toString(pane)) == pane);
        }
        // Comparing the whole lists makes an extra, a missing or a moved pane fail, which the
        // round trip in the loop cannot notice.
        QCOMPARE(names, expected);
        QCOMPARE(SettingsPanes::title(SettingsPane::advanced), QStringLiteral("Advanced"));
    }
};

QTEST_GUILESS_MAIN(TestPaneIdentifiers)
#include "TestPaneIdentifiers.moc"
