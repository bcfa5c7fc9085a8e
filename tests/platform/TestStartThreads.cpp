// The work Zy's start hands to threads before the application object exists (the compose table's
// copy, the pointer themes' links) leaves Qt alone: Qt takes the first thread that makes a Qt
// object for its main thread, and an application made on another one then runs without it.
#include "platform/ComposeTable.h"
#include "platform/PointerThemes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the start left behind, made before any Qt object on the main thread.
std::string home;
std::string runtime;
std::atomic<bool> qtTookAnotherThread = false;
QtMessageHandler previousHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("not created in the main() thread")))
        qtTookAnotherThread = true;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The linking thread's first link waits here until the application object is made: a thread
// that made a Qt object and still runs then is what Qt would take for its main thread.
namespace Link {
std::mutex mutex;
std::condition_variable changed;
bool armed = false;
bool reached = false;
bool released = false;

void waitHere()
{
    std::unique_lock lock(mutex);
    if (!armed || reached)
        return;
    reached = true;
    changed.notify_all();
    changed.wait(lock, [] { return released; });
}

bool waitUntilReached()
{
    std::unique_lock lock(mutex);
    // Bounded, so that a failing test ends.
    return changed.wait_for(lock, std::chrono::seconds(60), [] { return reached; });
}

void release()
{
    const std::lock_guard lock(mutex);
    armed = false;
    released = true;
    changed.notify_all();
}

template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
} // namespace Link

// As Zy starts: a home with a table and a theme of the user's, a private runtime folder, the
// environment set, and then the work run on threads of its own. Plain calls only: a Qt object
// made here would make this the main thread and hide what the threads did.
bool startAsZyDoes(std::thread *composing, std::thread *linking)
{
    char homeTemplate[] = "/tmp/TestStartThreads-home-XXXXXX";
    char runtimeTemplate[] = "/tmp/TestStartThreads-runtime-XXXXXX";
    if (!::mkdtemp(homeTemplate) || !::mkdtemp(runtimeTemplate))
        return false;
    home = homeTemplate;
    runtime = runtimeTemplate;
    const std::string icons = home + "/.icons";
    if (::mkdir(icons.c_str(), 0700) != 0 || ::mkdir((icons + "/Mine").c_str(), 0700) != 0)
        return false;
    const std::string table = "<Multi_key> <a> <a> : \"x\"\n";
    FILE *file = std::fopen((home + "/.XCompose").c_str(), "w");
    if (!file || std::fputs(table.c_str(), file) < 0 || std::fclose(file) != 0)
        return false;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XCOMPOSEFILE");
    ::unsetenv("XCURSOR_PATH");
    std::function<void()> composeWork = ComposeTable::prepare();
    std::function<void()> linkWork = PointerThemes::prepare();
    if (!composeWork || !linkWork)
        return false;
    Link::armed = true;
    *composing = std::thread(std::move(composeWork));
    *linking = std::thread(std::move(linkWork));
    return Link::waitUntilReached();
}

} // namespace

class TestStartThreads : public QObject
{
    Q_OBJECT

public:
    bool started = false;

private slots:
    void cleanupTestCase()
    {
        QDir(QFile::decodeName(home.c_str())).removeRecursively();
        QDir(QFile::decodeName(runtime.c_str())).removeRecursively();
    }

    void theWorkIsDoneAndQtKeepsItsMainThread()
    {
        QVERIFY(started);
        const QString runtimeFolder = QFile::decodeName(runtime.c_str());
        QFile copy(ComposeTable::copyPath(runtimeFolder));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("<Multi_key> <a> <a> : \"x\"\n"));
        QCOMPARE(QFileInfo(PointerThemes::linksFolder(runtimeFolder) + QStringLiteral("/Mine")).symLinkTarget(),
            QFile::decodeName(home.c_str()) + QStringLiteral("/.icons/Mine"));
        QVERIFY(!qtTookAnotherThread);
    }
};

// The program's own definitions come before the C library's, in the code under test and in Qt
// alike; each hands the call on.
extern "C" int symlink(const char *target, const char *path) noexcept
{
    Link::waitHere();
    return Link::real<int (*)(const char *, const char *)>("symlink")(target, path);
}

extern "C" int symlinkat(const char *target, int folder, const char *path) noexcept
{
    Link::waitHere();
    return Link::real<int (*)(const char *, int, const char *)>("symlinkat")(target, folder, path);
}

int main(int argc, char *argv[])
{
    std::thread composing;
    std::thread linking;
    const bool started = startAsZyDoes(&composing, &linking);
    previousHandler = qInstallMessageHandler(onMessage);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    Link::release();
    if (composing.joinable())
        composing.join();
    if (linking.joinable())
        linking.join();
    TestStartThreads test;
    test.started = started;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestStartThreads.moc"
