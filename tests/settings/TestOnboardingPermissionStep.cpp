/*
 * Puts the permission page in front of a rig whose trust the test switches at will, and reads back
 * which of its two banners shows. Each case builds the model from the rig, passes its
 * permissions() and a callback to a page on the stack, and shows it. A change made after show() is
 * awaited rather than compared at once, because the page learns of it by polling.
 */
#include "settings/OnboardingPermissionStep.h"

#include "engine/EngineFakes.h"
#include "sensing/Permissions.h"
#include "settings/CTA.h"

#include <QLabel>
#include <QTest>

class TestOnboardingPermissionStep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsWhatItFinds_data();
    void showsWhatItFinds();
    void followsTheTrustWhileShown();
    void pollsOnlyWhileShown();

private:
    std::unique_ptr<ModelRig> m_rig;
    // Not owned here: it points at what build() returned, and each case sets it again before use.
    AppModel *m_model = nullptr;
};

void TestOnboardingPermissionStep::init()
{
    // QTest calls this before each case and each data row. build() is left to the cases, so that
    // they can set the trust first.
    m_rig = std::make_unique<ModelRig>();
}

void TestOnboardingPermissionStep::cleanup()
{
    m_rig.reset();
}

void TestOnboardingPermissionStep::showsWhatItFinds_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("windows readable") << true;
    QTest::newRow("windows not readable") << false;
}

// Either way the page waits for the user, and its one button goes on.
void TestOnboardingPermissionStep::showsWhatItFinds()
{
    QFETCH(bool, trusted);
    m_rig->trust.trusted = trusted;
    m_rig->trust.untrustedReason = QStringLiteral("This is a Wayland session.");
    m_model = &m_rig->build();
    // Declared before the page, so that it outlives the callback that refers to it.
    int next = 0;
    OnboardingPermissionStep page(m_model->permissions(), [&next] { ++next; });
    page.show();
    QCOMPARE(page.grantedBanner()->isVisible(), trusted);
    QCOMPARE(page.refusedBanner()->isVisible(), !trusted);
    if (!trusted)
        QCOMPARE(page.refusedReason()->text(), QStringLiteral("This is a Wayland session."));
    QCOMPARE(page.callToAction()->text(), QStringLiteral("CONTINUE"));
    QCOMPARE(next, 0);
    QTest::mouseClick(page.callToAction(), Qt::LeftButton);
    QCOMPARE(next, 1);
}

// A window manager that starts (or stops) while the page is open shows within a tick or so,
// and never moves the flow on.
void TestOnboardingPermissionStep::followsTheTrustWhileShown()
{
    m_rig->trust.trusted = false;
    m_model = &m_rig->build();
    int next = 0;
    OnboardingPermissionStep page(m_model->permissions(), [&next] { ++next; });
    page.show();
    QVERIFY(page.refusedBanner()->isVisible());
    m_rig->trust.trusted = true;
    // Runs the event loop while waiting and returns as soon as the banner shows; 3000 ms is only
    // the limit.
    QTRY_VERIFY_WITH_TIMEOUT(page.grantedBanner()->isVisible(), 3000);
    QVERIFY(page.refusedBanner()->isHidden());
    QVERIFY(m_model->permissions().accessibility());
    m_rig->trust.trusted = false;
    QTRY_VERIFY_WITH_TIMEOUT(page.refusedBanner()->isVisible(), 3000);
    QVERIFY(page.grantedBanner()->isHidden());
    QCOMPARE(next, 0);
}

void TestOnboardingPermissionStep::pollsOnlyWhileShown()
{
    m_model = &m_rig->build();
    OnboardingPermissionStep page(m_model->permissions(), [] {});
    QVERIFY(!page.isPolling());
    page.show();
    QVERIFY(page.isPolling());
    page.hide();
    QVERIFY(!page.isPolling());
    // Shown a second time, to prove that hiding pauses the polling and does not end it.
    page.show();
    QVERIFY(page.isPolling());
}

QTEST_MAIN(TestOnboardingPermissionStep)
#include "TestOnboardingPermissionStep.moc"
