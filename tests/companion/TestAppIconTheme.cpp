#include "companion/views/AppIcon.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

// On a desktop without a platform theme, an application's icon is still found in the hicolor
// theme or among the loose pictures of the data folders. The theme folders are taken once per
// run, so this test has its own process and sets the folders before the first lookup.
class TestAppIconTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void iconsOfTheDataFolders_data();
    void iconsOfTheDataFolders();

private:
    void write(const QString &relative, const QByteArray &contents) const;
    void picture(const QString &relative) const;

    std::unique_ptr<ScopedStorage> m_storage;
};

void TestAppIconTheme::write(const QString &relative, const QByteArray &contents) const
{
    const QString path = m_storage->root() + QLatin1Char('/') + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

void TestAppIconTheme::picture(const QString &relative) const
{
    const QString path = m_storage->root() + QLatin1Char('/') + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
}

void TestAppIconTheme::initTestCase()
{
    m_storage = std::make_unique<ScopedStorage>();
    // Which icon is found, not when: a turn may wait as long as a file may take.
    AppIcon::setDecoding(QString(), 0, 10000);
    qputenv("XDG_DATA_DIRS", (m_storage->root() + QStringLiteral("/system")).toUtf8());
    write(QStringLiteral("system/icons/hicolor/index.theme"),
        "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    picture(QStringLiteral("system/icons/hicolor/48x48/apps/zy-probe-themed.png"));
    picture(QStringLiteral("system/pixmaps/zy-probe-loose.png"));
    write(QStringLiteral("system/applications/org.example.Themed.desktop"),
        "[Desktop Entry]\nType=Application\nName=Themed\nExec=themed\nIcon=zy-probe-themed\n");
    write(QStringLiteral("system/applications/org.example.Loose.desktop"),
        "[Desktop Entry]\nType=Application\nName=Loose\nExec=loose\nIcon=zy-probe-loose\n");
    write(QStringLiteral("system/applications/org.example.Missing.desktop"),
        "[Desktop Entry]\nType=Application\nName=Missing\nExec=missing\nIcon=zy-probe-nowhere\n");
}

void TestAppIconTheme::cleanupTestCase()
{
    AppIcon::forget();
    AppIcon::setDecoding(QString(), 0);
    m_storage.reset();
}

void TestAppIconTheme::iconsOfTheDataFolders_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<bool>("found");
    QTest::newRow("in the hicolor theme") << "org.example.Themed" << true;
    QTest::newRow("a loose picture") << "org.example.Loose" << true;
    QTest::newRow("nowhere: the placeholder") << "org.example.Missing" << false;
}

void TestAppIconTheme::iconsOfTheDataFolders()
{
    QFETCH(QString, app);
    QFETCH(bool, found);
    AppIcon::forget();
    // Asked again while the helper is at it, as the lists do.
    QIcon icon;
    const auto settled = [&] {
        bool putOff = false;
        icon = AppIcon::forApp(app, &putOff);
        return !putOff;
    };
    QTRY_VERIFY(settled());
    QCOMPARE(!icon.isNull() && !icon.pixmap(QSize(18, 18)).isNull(), found);
}

QTEST_MAIN(TestAppIconTheme)
#include "TestAppIconTheme.moc"
