/*
 * Shows the day's receipt as a picture and hands it out as an image or a PNG file. refresh() asks
 * receipt() for the picture and its lines and gives the canvas the image and a spoken version; the
 * canvas derives the shadow and its own height from that image. Copy, save and open-with each ask
 * receipt() again rather than take the image on screen. Saving and open-with both go through png()
 * and write(), which reports a failure in the line under the buttons and clears it on success.
 * updateShare() reads the canvas's image, so refresh() calls it after setImage().
 */
#include "dayviews/ReceiptView.h"

#include "companion/views/AccessibleRole.h"
#include "companion/views/BackHeader.h"
#include "companion/views/FocusRing.h"
#include "companion/views/FileDialogs.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "platform/OpenWith.h"
#include "platform/RegularFile.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr int shadowBlur = 6;
constexpr int shadowDrop = 3;

// A soft copy of the paper's outline: its alpha, darkened to 12 % and spread over the blur
// radius by a few box passes (close enough to a Gaussian at this size).
QImage shadowOf(const QImage &image)
{
    if (image.isNull())
        return {};
    const qreal scale = image.devicePixelRatio();
    const int spread = qCeil(shadowBlur * scale);
    // The blur needs room on every side: at a ratio of 2 the spread is 12 pixels, so the mask is
    // 24 wider and higher than the image.
    QImage alpha(image.width() + 2 * spread, image.height() + 2 * spread, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // Pixel for pixel: drawn as it is, a sharp (2x) paper would land at half its size.
        QImage pixels = image;
        pixels.setDevicePixelRatio(1);
        QPainter painter(&alpha);
        painter.drawImage(spread, spread, pixels);
    }
    const int w = alpha.width();
    const int h = alpha.height();
    // Three passes of this radius carry a pixel no further than the spread: at a ratio of 1 the
    // radius is 6 / 3 = 2, and 3 × 2 = 6 just fits the border added above.
    const int radius = std::max(1, spread / 3);
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar *row = alpha.scanLine(y);
            // Running sums: line[b] - line[a] is the total of pixels a to b - 1, so the cost per
            // pixel doesn't grow with the radius, and the row can be overwritten in place because
            // the sums were taken from its old values.
            line.assign(size_t(w) + 1, 0);
            for (int x = 0; x < w; ++x)
                line[x + 1] = line[x] + row[x];
            for (int x = 0; x < w; ++x) {
                // Near an edge the window is cut and the sum divided by what is left of it: with a
                // radius of 2, x = 0 averages the 3 pixels 0 to 2.
                const int a = std::max(0, x - radius);
                const int b = std::min(w, x + radius + 1);
                row[x] = uchar((line[b] - line[a]) / (b - a));
            }
        }
        for (int x = 0; x < w; ++x) {
            line.assign(size_t(h) + 1, 0);
            for (int y = 0; y < h; ++y)
                line[y + 1] = line[y] + alpha.scanLine(y)[x];
            for (int y = 0; y < h; ++y) {
                const int a = std::max(0, y - radius);
                const int b = std::min(h, y + radius + 1);
                alpha.scanLine(y)[x] = uchar((line[b] - line[a]) / (b - a));
            }
        }
    }
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter painter(&shadow);
    // A black sheet at 12 % is cut down by the mask: DestinationIn multiplies it with the mask's
    // alpha, so full alpha keeps 12 % and half alpha leaves 6 %.
    painter.setOpacity(0.12);
    painter.fillRect(shadow.rect(), Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.setOpacity(1);
    painter.drawImage(0, 0, alpha);
    painter.end();
    // Set only now, so that all the drawing above counted in device pixels.
    shadow.setDevicePixelRatio(scale);
    return shadow;
}

// The folder the "open with" copies go to: ours alone, gone when Zy quits.
QString handOverFolder()
{
    // Made on the first call and shared by later ones. If it can't be made the path is empty, and
    // openWith() gives up.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zy-receipt-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

} // namespace

ReceiptCanvas::ReceiptCanvas(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Today's crimes receipt"));
    setAccessibleRole(this, QAccessible::Graphic);
    // Reached with Tab, the receipt reads out what it prints, and the arrow and page keys
    // scroll it.
    setFocusPolicy(Qt::TabFocus);
}

QString ReceiptCanvas::spoken(const QList<ReceiptLine> &lines)
{
    QStringList said;
    for (const ReceiptLine &line : lines) {
        switch (line.kind) {
        case ReceiptLine::Kind::dashes:
        case ReceiptLine::Kind::doubles:
        case ReceiptLine::Kind::barcode:
            break;
        default:
            // A line with a value is read as label and value: "Total" with "3" becomes "Total: 3".
            // simplified() shrinks runs of spaces to one and trims the ends.
            said << (line.value.isEmpty() ? line.label : line.label + QStringLiteral(": ") + line.value).simplified();
        }
    }
    // Lines with no text are left out; a null QString equals an empty one, so both go.
    said.removeAll(QString());
    // One sentence a line; a line that ends its own sentence gets no second stop.
    QString text;
    for (const QString &line : std::as_const(said)) {
        if (!text.isEmpty())
            text += QStringLiteral(" ");
        text += line;
        if (!line.endsWith(QLatin1Char('.')) && !line.endsWith(QLatin1Char('!')) && !line.endsWith(QLatin1Char('?')))
            text += QLatin1Char('.');
    }
    return text;
}

void ReceiptCanvas::setImage(const QImage &image)
{
    // The key stands for the pixel data, not for its look: a copy of the same image returns here,
    // while one built anew passes even when it looks the same.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    m_shadow = shadowOf(image);
    updateGeometry();
    // sizeHint() reads m_image, so the new image must be in place first; a null image gives a
    // height of 0.
    setFixedHeight(sizeHint().height());
    update();
}

QSize ReceiptCanvas::sizeHint() const
{
    if (m_image.isNull())
        return QSize(0, 0);
    // The paper with 10 above and below; the image's own clear margin may overlap that.
    const QSizeF logical = m_image.deviceIndependentSize();
    const qreal margin = CrimesReceipt::imageMargin;
    return QSize(qCeil(logical.width()), qCeil(logical.height() - 2 * margin + 20));
}

void ReceiptCanvas::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QSizeF logical = m_image.deviceIndependentSize();
    // Taking off the image's clear margin puts the paper's own edge 10 below the widget's top.
    const QPointF at((width() - logical.width()) / 2, 10 - CrimesReceipt::imageMargin);
    if (!m_shadow.isNull()) {
        // The shadow's border in logical pixels, by the same rounding as in shadowOf(): at a ratio
        // of 1.25, 7.5 rounds up to 8, which gives 6.4. Using shadowBlur itself would shift the
        // shadow against the paper at such ratios.
        const qreal spread = qCeil(shadowBlur * m_shadow.devicePixelRatio()) / m_shadow.devicePixelRatio();
        painter.drawImage(at + QPointF(-spread, shadowDrop - spread), m_shadow);
    }
    painter.drawImage(at, m_image);
    if (hasFocus()) {
        // Around the paper, a little outside it.
        QPainterPath ring;
        const qreal paper = logical.width() - 2 * CrimesReceipt::imageMargin;
        // The ring lies 4 outside the paper at the sides and 5 above and below, within the 10 that
        // sizeHint() leaves there.
        ring.addRoundedRect(QRectF((width() - paper) / 2 - 4, 5, paper + 8, height() - 10), 4, 4);
        FocusRing::draw(painter, ring);
    }
}

ReceiptView::ReceiptView(AppModel &model, QWidget *parent, OpenWith *openWith)
    : QWidget(parent)
    , m_model(model)
    , m_openWith(openWith ? *openWith : OpenWith::shared())
{
    using namespace SessionParts;
    // The paper is 300 wide: the scroll area takes the card's whole width so the paper and its
    // scroll bar fit beside each other; the header and the buttons keep the page's inset.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 18, 0, 18);
    stack->setSpacing(0);

    auto *top = new QVBoxLayout;
    top->setContentsMargins(18, 0, 18, 0);
    top->addWidget(new BackHeader(model, QStringLiteral("Receipt"), nullptr, this));
    stack->addLayout(top);

    m_scroll = new QScrollArea(this);
    // Not a Tab stop of its own, nameless: Tab reaches the receipt inside it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFixedHeight(420);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Being there at all times, the bar takes the same width for a short receipt as for a long
    // one, so the paper doesn't shift sideways.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_canvas = new ReceiptCanvas;
    m_canvas->setAutoFillBackground(false);
    m_scroll->setWidget(m_canvas);
    stack->addSpacing(8);
    stack->addWidget(m_scroll);

    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(18, 12, 18, 0);
    bottom->setSpacing(0);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_copy = new SoftButton(QStringLiteral("Copy"), 34, Palette::card(), this);
    m_save = new SoftButton(QStringLiteral("Save…"), 34, Palette::card(), this);
    m_share = new SoftButton(QStringLiteral("Share…"), 34, Palette::card(), this);
    for (SoftButton *button : { m_copy, m_save, m_share })
        buttons->addWidget(button, 1);
    bottom->addLayout(buttons);
    m_problem = label(Fonts::ui(11.5), Palette::alarm(), this);
    m_problem->setWordWrap(true);
    m_problem->setContentsMargins(0, 8, 0, 0);
    m_problem->hide();
    bottom->addWidget(m_problem);
    stack->addLayout(bottom);

    // The share menu copies, or opens the picture in an application the desktop's chooser
    // offers.
    m_shareMenu = new QMenu(this);
    m_shareMenu->setAccessibleName(QStringLiteral("Share"));
    m_shareMenu->addAction(QStringLiteral("Copy"), this, &ReceiptView::copy);
    // `this->` is needed: the constructor's parameter has the same name and hides the method.
    m_shareMenu->addAction(QStringLiteral("Open with…"), this, [this] { this->openWith(); });
    connect(m_share, &QAbstractButton::clicked, this,
        [this] { m_shareMenu->popup(m_share->mapToGlobal(QPoint(0, m_share->height()))); });
    connect(m_copy, &QAbstractButton::clicked, this, &ReceiptView::copy);
    connect(m_save, &QAbstractButton::clicked, this, &ReceiptView::save);
    connect(&m_openWith, &OpenWith::availableChanged, this, &ReceiptView::updateShare);

    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model, &AppModel::nowChanged);
    shown->follow(&m_model.history(), &HistoryStore::fileChanged);
    shown->follow(&m_model.progress(), &ProgressStore::fileChanged);
    shown->follow(&m_model.settings(), &SettingsStore::settingChanged);
    refresh();
}

CrimesReceipt ReceiptView::receiptFor(const AppModel &model)
{
    const SettingsStore &settings = model.settings();
    CrimesReceipt receipt;
    receipt.day = model.history().today();
    // proposedFileName() picks its time in the same way, the model's if valid and else the
    // clock's, so that the file name and the receipt's date go by the same source.
    receipt.date = model.now().isValid() ? model.now() : model.clock().now();
    receipt.personality = settings.personality();
    receipt.cashierLine = CrimesReceipt::cashierLineFor(model.activePersonality());
    // With achievements off the receipt carries 0, whatever streak is stored.
    receipt.streak = settings.achievements() ? model.progress().file().streak : 0;
    receipt.width = 300;
    receipt.cols = 32;
    return receipt;
}

QString ReceiptView::proposedFileName() const
{
    const QDateTime now = m_model.now().isValid() ? m_model.now() : m_model.clock().now();
    return QStringLiteral("zy-receipt-") + HistoryStore::dayKey(now) + QStringLiteral(".png");
}

void ReceiptView::refresh()
{
    // One receipt gives both the picture and the spoken words, so the two agree.
    const CrimesReceipt shown = receipt();
    m_canvas->setImage(shown.image());
    m_canvas->setAccessibleDescription(ReceiptCanvas::spoken(shown.lines()));
    updateShare();
}

void ReceiptView::updateShare()
{
    SessionParts::setShown(m_share, m_openWith.available() && !m_canvas->image().isNull());
}

QByteArray ReceiptView::png() const
{
    // An empty result stands both for a picture that couldn't be made and for one that couldn't be
    // encoded; callers test just for that.
    const QImage image = receipt().image();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

void ReceiptView::tell(const QString &problem)
{
    SessionParts::setText(m_problem, problem);
    SessionParts::setShown(m_problem, !problem.isEmpty());
}

void ReceiptView::copy()
{
    const QImage image = receipt().image();
    if (image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(image);
    m_copied = true;
    m_copy->setText(QStringLiteral("Copied"));
}

void ReceiptView::save()
{
    // The picture is made before the dialog opens: it shows the receipt as it was when asked.
    const QByteArray bytes = png();
    if (bytes.isEmpty())
        return;
    const QString name = proposedFileName();
    // When set, this function answers in place of the dialog; it gets a suggested path in the home
    // folder, and an empty answer writes nothing.
    if (m_askPath) {
        const QString path = m_askPath(QDir(QDir::homePath()).filePath(name));
        if (!path.isEmpty())
            write(path, bytes);
        return;
    }
    // The pictures folder, else the home: which one is there (and where the desktop keeps
    // pictures) is found out off the main thread, and the dialog opens once it answered.
    FileDialogs::open(
        this,
        [] {
            return QStringList { QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                QDir::homePath() };
        },
        [this, name](const QString &start) {
            auto *dialog = new QFileDialog(
                window(), QStringLiteral("Save receipt"), QDir(start).filePath(name), QStringLiteral("PNG image (*.png)"));
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            return dialog;
        },
        [this, bytes](const QStringList &chosen) {
            // `bytes` was captured by value, so what is written is the picture made before the
            // dialog, however long that stayed open.
            if (!chosen.isEmpty() && !chosen.first().isEmpty())
                write(chosen.first(), bytes);
        });
}

bool ReceiptView::saveTo(const QString &path)
{
    const QByteArray bytes = png();
    return !bytes.isEmpty() && write(path, bytes);
}

bool ReceiptView::write(const QString &path, const QByteArray &bytes)
{
    // All or nothing: a half-written picture must never stand where the user expects one.
    QString error;
    if (!RegularFile::writeWhole(path, bytes, RegularFile::Access::ordinary, &error)) {
        tell(QStringLiteral("Could not save the receipt: ") + error);
        return false;
    }
    // An empty text hides the line, so an earlier failure doesn't stay on the page after a save
    // that worked.
    tell(QString());
    return true;
}

bool ReceiptView::openWith()
{
    const QString folder = handOverFolder();
    if (folder.isEmpty() || !m_openWith.available())
        return false;
    const QString path = QDir(folder).filePath(proposedFileName());
    // write() has already told the user about a failed write, so only the hand-over below needs a
    // message of its own.
    if (!saveTo(path))
        return false;
    if (!m_openWith.openFile(path)) {
        tell(QStringLiteral("Could not hand the receipt to another application."));
        return false;
    }
    return true;
}
