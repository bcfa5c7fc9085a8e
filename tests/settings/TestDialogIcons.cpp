#include "companion/views/AppIcon.h"
#include "engine/EngineFakes.h"
#include "settings/PrivacyPane.h"

#include "SpecialFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// The pictures Qt draws itself (a style's standard icons, a message box's, a file dialog's)
// never come from the user's icon themes: Qt would open those files on the main thread, and a
// named pipe there would hold Zy for good. The desktop's theme folders are given to Qt as a
// platform theme gives them; a pipe stands at one file of the theme in each row, and a watcher
// thread sees whether anyone opens it (and lets a reader go, so that a failing test ends).
class TestDialogIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingOpensTheUsersThemes_data();
    void nothingOpensTheUsersThemes();

private:
    QTemporaryDir m_home;
};

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray png()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void TestDialogIcons::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    const QString home = m_home.path();
    // Something to list in the file dialog.
    write(home + QStringLiteral("/notes.txt"), "notes\n");
    write(home + QStringLiteral("/old-data.json"), "{}\n");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Documents")));
}

void TestDialogIcons::nothingOpensTheUsersThemes_data()
{
    QTest::addColumn<QString>("pipe");
    QTest::newRow("theme index") << ".local/share/icons/hicolor/index.theme";
    QTest::newRow("theme cache") << ".local/share/icons/hicolor/icon-theme.cache";
    QTest::newRow("theme picture") << ".local/share/icons/hicolor/48x48/status/dialog-warning.png";
    QTest::newRow("index of ~/.icons") << ".icons/hicolor/index.theme";
    QTest::newRow("loose picture") << ".local/share/pixmaps/dialog-warning.png";
}

void TestDialogIcons::nothingOpensTheUsersThemes()
{
    QFETCH(QString, pipe);
    const QString home = m_home.path() + QLatin1Char('/');
    QDir(home + QStringLiteral(".local/share/icons")).removeRecursively();
    QDir(home + QStringLiteral(".local/share/pixmaps")).removeRecursively();
    QDir(home + QStringLiteral(".icons")).removeRecursively();
    // A theme that has the pictures Qt asks for, in every folder it could look in.
    const QByteArray index = "[Icon Theme]\nName=Hicolor\nDirectories=48x48/status,48x48/actions,48x48/places\n\n"
                             "[48x48/status]\nSize=48\nType=Fixed\n\n[48x48/actions]\nSize=48\nType=Fixed\n\n"
                             "[48x48/places]\nSize=48\nType=Fixed\n";
    for (const QString &root : { QStringLiteral(".local/share/icons/hicolor/"), QStringLiteral(".icons/hicolor/") }) {
        write(home + root + QStringLiteral("index.theme"), index);
        for (const QString &name : { QStringLiteral("48x48/status/dialog-warning"),
                 QStringLiteral("48x48/status/dialog-information"), QStringLiteral("48x48/places/folder"),
                 QStringLiteral("48x48/places/user-home"), QStringLiteral("48x48/actions/go-previous"),
                 QStringLiteral("48x48/actions/go-up"), QStringLiteral("48x48/actions/folder-new") })
            write(home + root + name + QStringLiteral(".png"), png());
    }
    write(home + QStringLiteral(".local/share/pixmaps/dialog-warning.png"), png());
    QFile::remove(home + pipe);
    // Last: a theme's cache counts only when it is newer than the theme's folder.
    QVERIFY(SpecialFiles::makePipe(home + pipe));
    // The folders and theme a desktop's platform theme hands Qt (which forgets the themes it
    // read), then what Zy does at start.
    QIcon::setThemeSearchPaths({ home + QStringLiteral(".local/share/icons"), home + QStringLiteral(".icons") });
    QIcon::setFallbackSearchPaths({ home + QStringLiteral(".local/share/pixmaps") });
    QIcon::setThemeName(QStringLiteral("hicolor"));
    AppIcon::keepQtToOwnIcons();

    auto rig = std::make_unique<ModelRig>();
    AppModel &model = rig->build();
    rig->link();
    PrivacyPane::setConfirm({});
    PrivacyPane::setSaveChooser({});
    PrivacyPane pane(model);
    pane.resize(560, 900);
    pane.show();

    SpecialFiles::PipeWatch watch({ home + pipe });
    // Every standard picture of the style.
    for (int n = 0; n <= int(QStyle::SP_LineEditClearButton); ++n) {
        QApplication::style()->standardIcon(QStyle::StandardPixmap(n)).pixmap(32, 32);
        QApplication::style()->standardPixmap(QStyle::StandardPixmap(n));
    }
    QIcon::fromTheme(QStringLiteral("dialog-warning")).pixmap(48, 48);

    // "Clear activity history": its question, drawn, then cancelled.
    bool asked = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        const auto close = qScopeGuard([box] { box->reject(); });
        asked = true;
        box->grab();
    });
    QTest::mouseClick(pane.clearButton(), Qt::LeftButton);
    QVERIFY(asked);

    // "Export local data…": its file dialog (opened once its folder answered), once it listed
    // the home folder, drawn, then cancelled.
    pane.exportData();
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())), 20000);
    const auto close = qScopeGuard([dialog] { dialog->reject(); });
    auto *files = dialog->findChild<QFileSystemModel *>();
    QVERIFY(files);
    QTRY_VERIFY(files->rowCount(files->index(m_home.path())) >= 2);
    dialog->grab();

    PrivacyPane::setConfirm({});
    QVERIFY2(!watch.opened(), "Qt opened a file of the user's icon themes");
}

QTEST_MAIN(TestDialogIcons)
#include "TestDialogIcons.moc"
