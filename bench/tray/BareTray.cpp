// The yardstick for zy's idle cost: a Qt program that shows one 24×16 tray icon and nothing else.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QImage image(24, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(1, 1, 12, 14));
    painter.drawEllipse(QRectF(11, 0, 12, 16));
    painter.end();
    QSystemTrayIcon icon(QIcon(QPixmap::fromImage(image)));
    icon.show();
    return app.exec();
}
