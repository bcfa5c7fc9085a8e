// The X resources Xlib reads for the pointer's library (the theme, the size) on a home that stops
// answering: with no resource database on the X server, the first pointer shape a window loads
// (Settings' fields and links have their own) would have Xlib read ~/.Xdefaults and
// ~/.Xdefaults-<host> on the main thread. They are read on another thread, and their values
// reach Qt's display once they are in.

#include "e2e/X11TestSupport.h"
#include "e2e/X11WidgetMain.h"
#include "platform/PointerThemes.h"

#include "SlowFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>
#include <sys/utsname.h>

namespace {

// Xlib's own lookup, as the pointer's library asks it; the test takes it from the library Qt
// loaded.
QByteArray resource(Display *display, const char *program, const char *name)
{
    using GetDefault = char *(*)(Display *, const char *, const char *);
    static const auto get = reinterpret_cast<GetDefault>(::dlsym(RTLD_DEFAULT, "XGetDefault"));
    const char *value = get ? get(display, program, name) : nullptr;
    return value ? QByteArray(value) : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(bytes) == bytes.size());
}

} // namespace

class TestX11Resources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QByteArray reason = X11Test::skipReason(); !reason.isEmpty())
            QSKIP(reason.constData());
    }

    void theFilesAreNeverReadOnTheMainThread()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XENVIRONMENT");
        struct utsname name = {};
        QCOMPARE(::uname(&name), 0);
        write(home.filePath(QStringLiteral(".Xdefaults")), "Zy.fromDefaults: yes\n");
        write(
            home.filePath(QStringLiteral(".Xdefaults-") + QString::fromLocal8Bit(name.nodename)), "Zy.fromHost: yes\n");
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11 && x11->display());
        Display *display = x11->display();
        QVERIFY(::dlsym(RTLD_DEFAULT, "XGetDefault"));

        SlowFolder::watch(home.path());
        SlowFolder::hold(true);
        PointerThemes::readResourcesInBackground();
        // A window with a shape of its own, loaded as it shows, and the library's own question.
        QWidget window;
        window.setCursor(Qt::IBeamCursor);
        window.resize(120, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(resource(display, "Zy", "fromHost"), QByteArray());
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());

        QTRY_VERIFY(SlowFolder::heldLooks() > 0);
        SlowFolder::hold(false);
        QTRY_COMPARE(resource(display, "Zy", "fromHost"), QByteArray("yes"));
        QCOMPARE(resource(display, "Zy", "fromDefaults"), QByteArray("yes"));
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
        SlowFolder::stopWatching();
    }
};

// The shapes come from the system's themes, as Zy's start has the library look there first
// (PointerThemes::prepare): only the resources are the home's here.
ZY_X11_WIDGET_TEST_MAIN(TestX11Resources, qputenv("XCURSOR_PATH", "/usr/share/icons:/usr/share/pixmaps"))

#include "TestX11Resources.moc"
