#include "settings/OnboardingView.h"

#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "engine/EngineFakes.h"

#include <QTest>

class TestOnboardingView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void walksForwardAndBack();
    void theLastStepFinishesEachTime();
    void returnPressesTheCallToAction_data();
    void returnPressesTheCallToAction();
    void fixedSizeOnPaper();

private:
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

void TestOnboardingView::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
}

void TestOnboardingView::cleanup()
{
    m_rig.reset();
}

void TestOnboardingView::walksForwardAndBack()
{
    int finished = 0;
    OnboardingView flow(*m_model, [&finished] { ++finished; }, 5);
    flow.show();
    QCOMPARE(flow.step(), 0);
    QVERIFY(flow.backLink()->isHidden());
    QTest::mouseClick(flow.callToAction(), Qt::LeftButton);
    QCOMPARE(flow.step(), 1);
    QVERIFY(flow.backLink()->isVisible());
    QTest::mouseClick(flow.backLink(), Qt::LeftButton);
    QCOMPARE(flow.step(), 0);
    QVERIFY(flow.backLink()->isHidden());
    flow.back();
    QCOMPARE(flow.step(), 0);
    for (int i = 0; i < 10; ++i)
        flow.next();
    QCOMPARE(flow.step(), 4);
    QCOMPARE(finished, 0);
}

void TestOnboardingView::theLastStepFinishesEachTime()
{
    int finished = 0;
    OnboardingView flow(*m_model, [&finished] { ++finished; }, 5);
    flow.show();
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(flow.callToAction(), Qt::LeftButton);
    QCOMPARE(flow.step(), 4);
    QCOMPARE(finished, 0);
    QTest::mouseClick(flow.callToAction(), Qt::LeftButton);
    QTest::mouseClick(flow.callToAction(), Qt::LeftButton);
    QCOMPARE(finished, 2);
    QCOMPARE(flow.step(), 4);
}

void TestOnboardingView::returnPressesTheCallToAction_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestOnboardingView::returnPressesTheCallToAction()
{
    QFETCH(int, key);
    int finished = 0;
    OnboardingView flow(*m_model, [&finished] { ++finished; }, 2);
    flow.show();
    QVERIFY(QTest::qWaitForWindowActive(&flow));
    QTest::keyClick(&flow, Qt::Key(key));
    QCOMPARE(flow.step(), 1);
    QTest::keyClick(&flow, Qt::Key(key));
    QCOMPARE(finished, 1);
}

void TestOnboardingView::fixedSizeOnPaper()
{
    OnboardingView flow(*m_model, [] {}, 5);
    QCOMPARE(flow.minimumSize(), QSize(560, 660));
    QCOMPARE(flow.maximumSize(), QSize(560, 660));
    QVERIFY(flow.autoFillBackground());
    QCOMPARE(flow.palette().color(QPalette::Window), QColor(0xF4, 0xF1, 0xEA));
    QCOMPARE(flow.palette().color(QPalette::WindowText), QColor(0x13, 0x13, 0x13));
}

QTEST_MAIN(TestOnboardingView)
#include "TestOnboardingView.moc"
