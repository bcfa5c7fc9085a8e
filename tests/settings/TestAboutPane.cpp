/*
 * Checks the about pane from outside, through its static version function, its child widgets, the
 * focus chain and the accessible interface. The version is read from the application, so tests
 * that depend on it set it before building a pane. Layout and focus are checked only after the
 * window is exposed, and one test reaches the pane through a whole settings view.
 */
#include "settings/AboutPane.h"
#include "settings/SettingsView.h"

#include "companion/views/Eyes.h"
#include "companion/views/ReadingStop.h"
#include "engine/EngineFakes.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

class TestAboutPane : public QObject
{
    Q_OBJECT

private slots:
    void version_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a release") << "0.1.0"
                                   << "0.1.0";
        QTest::newRow("kept as given") << "2.0 beta 3"
                                       << "2.0 beta 3";
        QTest::newRow("none") << ""
                              << "dev";
    }

    void version()
    {
        QFETCH(QString, built);
        QFETCH(QString, shown);
        QCOMPARE(AboutPane::version(built), shown);
        // Set before the pane is built: its constructor is given no version, yet its line must
        // show this one.
        QCoreApplication::setApplicationVersion(built);
        AboutPane pane;
        pane.show();
        QCOMPARE(pane.versionLine()->text(), QStringLiteral("Version ") + shown);
    }

    void theEyesArePosingNotFollowing()
    {
        // Declared before the view, the rig is destroyed after it, so the view's model outlives
        // it.
        ModelRig rig;
        AppModel &model = rig.build();
        model.setSettingsPane(SettingsPane::about);
        SettingsView view(model);
        auto *pane = qobject_cast<AboutPane *>(view.form());
        QVERIFY(pane);
        QVERIFY(pane->eyes()->mood() == Mood::focused);
        QCOMPARE(pane->eyes()->size(), QSize(100, 70));
    }

    // The pane has no control: its words are a stop of Tab, read as they show.
    void tabReachesTheWords()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));
        AboutPane pane;
        pane.resize(560, 520);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QApplication::setActiveWindow(&pane);
        QWidget *stop = pane.nextInFocusChain();
        // The focus chain is a ring, so without a Tab stop the walk ends back at the pane. A
        // click-only policy (2 & 1 = 0) is passed over.
        while (stop != &pane && !(stop->focusPolicy() & Qt::TabFocus))
            stop = stop->nextInFocusChain();
        QVERIFY(stop != &pane);
        QCOMPARE(stop, static_cast<QWidget *>(pane.words()));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(stop);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QCOMPARE(face->text(QAccessible::Name),
            QStringLiteral("A small app for a bigger you. Version 1.4. ZU! is a focus companion, not a medical device. "
                           "It doesn't diagnose or treat anything. It's just nosy."));
        // The version is application-wide, so 1.4 would carry over into later tests.
        QCoreApplication::setApplicationVersion(QString());
    }

    void theDisclaimerIsNotCut()
    {
        AboutPane pane;
        pane.resize(560, 520);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QLabel *disclaimer = nullptr;
        for (QLabel *label : pane.findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("ZU! is a focus companion")))
                disclaimer = label;
        }
        QVERIFY(disclaimer);
        QVERIFY(disclaimer->width() <= 360);
        // Wrapped at its actual width, the text may need no more height than the label has.
        QVERIFY(disclaimer->height() >= disclaimer->heightForWidth(disclaimer->width()));
    }
};

QTEST_MAIN(TestAboutPane)
#include "TestAboutPane.moc"
