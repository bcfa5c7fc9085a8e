/*
 * Exercises BrowserConsent over a real settings file in scoped storage. Answers pass from
 * BrowserConsent to SettingsStore and on to UserDefaults, which writes the file when flushed; a
 * second set of objects then reads them back. The tests also cover stored numbers that stand for
 * no answer, and calls that must not announce a change. Each object is built on the one before it,
 * so the order of construction matters.
 */
#include "platform/fake/FakeBrowserBridge.h"
#include "sensing/Automation.h"
#include "sensing/BrowserConsent.h"
#include "storage/SettingsStore.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

class TestBrowserConsent : public QObject
{
    Q_OBJECT

private slots:
    void answersAreKeptInTheSettings();
    void strayStoredValuesCountAsNeverAsked();
    void unchangedAnswerWritesNothing();

private:
    // Kept out of the private slots, because Qt Test would treat a slot as a test function.
    static QString settingsPath(const ScopedStorage &storage)
    {
        return storage.configFolder() + QStringLiteral("/settings.json");
    }
};

void TestBrowserConsent::answersAreKeptInTheSettings()
{
    // The inner block destroys the first set of objects before the file is read, so the later
    // checks rest on what was stored and not on shared memory.
    ScopedStorage storage;
    {
        UserDefaults defaults(settingsPath(storage));
        SettingsStore settings(defaults);
        BrowserConsent consent(settings);
        QSignalSpy changes(&settings, &SettingsStore::browserConsentChanged);

        QCOMPARE(consent.remembered(QStringLiteral("chromium")), std::nullopt);
        consent.setConsent(QStringLiteral("chromium"), true);
        consent.setConsent(QStringLiteral("google-chrome"), false);
        consent.setConsent(QStringLiteral("opera"), true);
        consent.forget(QStringLiteral("opera"));
        // Three answers and one forget each announce one change.
        QCOMPARE(changes.count(), 4);
        QVERIFY(defaults.flush());
    }

    QFile file(settingsPath(storage));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    // An allowed browser is stored as 0 and a denied one as -1743. The forgotten one leaves no
    // entry at all.
    QCOMPARE(stored.value(QStringLiteral("browserConsent")).toObject(),
        (QJsonObject { { QStringLiteral("chromium"), 0 }, { QStringLiteral("google-chrome"), -1743 } }));

    UserDefaults again(settingsPath(storage));
    SettingsStore settings(again);
    BrowserConsent consent(settings);
    QCOMPARE(consent.remembered(QStringLiteral("chromium")), Automation::allowed);
    QCOMPARE(consent.remembered(QStringLiteral("google-chrome")), Automation::denied);
    QCOMPARE(consent.remembered(QStringLiteral("opera")), std::nullopt);

    FakeBrowserBridge bridge;
    bridge.running = { QStringLiteral("chromium"), QStringLiteral("opera") };
    QCOMPARE(consent.status(QStringLiteral("chromium"), bridge), Automation::allowed);
    QCOMPARE(consent.status(QStringLiteral("opera"), bridge), Automation::notAsked);
    // Whether the browser runs is decided before the stored answer: this one was denied, but it is
    // missing from the running list.
    QCOMPARE(consent.status(QStringLiteral("google-chrome"), bridge), Automation::notRunning);
}

void TestBrowserConsent::strayStoredValuesCountAsNeverAsked()
{
    ScopedStorage storage;
    // QFile does not create folders, so the folder must exist before the file can be opened for
    // writing.
    QDir().mkpath(storage.configFolder());
    QFile file(settingsPath(storage));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"browserConsent": {"chromium": -1744, "opera": 1, "vivaldi-stable": -600, "brave-browser": 0}})");
    // Closing writes out buffered data, which must be on disk before UserDefaults reads the file.
    file.close();

    UserDefaults defaults(settingsPath(storage));
    SettingsStore settings(defaults);
    BrowserConsent consent(settings);
    QCOMPARE(consent.remembered(QStringLiteral("chromium")), std::nullopt);
    QCOMPARE(consent.remembered(QStringLiteral("opera")), std::nullopt);
    QCOMPARE(consent.remembered(QStringLiteral("vivaldi-stable")), std::nullopt);
    QCOMPARE(consent.remembered(QStringLiteral("brave-browser")), Automation::allowed);

    // Answering mends the stray entry and keeps the others.
    consent.setConsent(QStringLiteral("opera"), false);
    QCOMPARE(settings.browserConsent().value(QStringLiteral("opera")), Automation::denied);
    // The size stays 4 because the unreadable numbers for the other browsers remain stored; they
    // are ignored when an answer is looked up, not removed.
    QCOMPARE(settings.browserConsent().size(), 4);
}

void TestBrowserConsent::unchangedAnswerWritesNothing()
{
    ScopedStorage storage;
    UserDefaults defaults(settingsPath(storage));
    SettingsStore settings(defaults);
    BrowserConsent consent(settings);
    consent.setConsent(QStringLiteral("chromium"), false);

    // The spy starts after the first answer, so it counts only the calls that should change
    // nothing.
    QSignalSpy changes(&settings, &SettingsStore::browserConsentChanged);
    consent.setConsent(QStringLiteral("chromium"), false);
    consent.forget(QStringLiteral("opera"));
    consent.setConsent(QString(), true);
    QCOMPARE(changes.count(), 0);
    // Forgetting a browser that was never answered must not create an entry for it either.
    QVERIFY(settings.browserConsent().size() == 1);
}

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class definition.
QTEST_GUILESS_MAIN(TestBrowserConsent)
#include "TestBrowserConsent.moc"
