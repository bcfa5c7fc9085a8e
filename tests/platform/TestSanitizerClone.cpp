// Under AddressSanitizer a program Zy starts runs in memory of its own from the start: what it does
// before its exec cannot change Zy (src/platform/linux/SanitizerClone.cpp, which the sanitizer
// build links into this test as into the program).
#include <QProcess>
#include <QTest>

#include <atomic>

#include <dlfcn.h>

namespace {

// Written by the child between its start and its exec.
std::atomic<int> writtenByTheChild { 0 };

// The test's own code is not instrumented: the sanitizer build links the runtime into it.
bool underAddressSanitizer()
{
    return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
}

} // namespace

class TestSanitizerClone : public QObject
{
    Q_OBJECT

private slots:
    void theChildDoesNotWriteTheParentsMemory();
};

void TestSanitizerClone::theChildDoesNotWriteTheParentsMemory()
{
    if (!underAddressSanitizer())
        QSKIP("only the sanitizer build starts programs this way");

    for (int i = 0; i < 20; ++i) {
        QProcess process;
        process.setChildProcessModifier([] { writtenByTheChild.store(1); });
        process.start(QStringLiteral("/bin/true"), {});
        QVERIFY2(process.waitForFinished(30000), qPrintable(process.errorString()));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(writtenByTheChild.load(), 0);
    }
}

QTEST_GUILESS_MAIN(TestSanitizerClone)
#include "TestSanitizerClone.moc"
