/*
 * Turns a symbol name into a picture by one of two routes: a glyph of the icon font, found through
 * a hash built from the table, or shapes painted here for numbered rings and the dashed outline.
 * draw() picks the route, and pixmap() wraps draw() in a transparent image of its own. Both take
 * their box from size(), so a symbol has the same extent on a widget and in a pixmap. The painted
 * names work without the icon font; the others then leave nothing on the painter.
 */
#include "companion/views/Symbol.h"

#include "companion/views/Fonts.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace Symbol {

namespace {

// One row is enough to make a font symbol known to exists(), names(), codepoint() and draw().
// Names must be unique: the hash keeps the later of two equal ones.
struct Entry
{
    const char *name;
    char32_t codepoint;
};

// Symbol name → Material Icons code point (the icon's own name in the comment).
constexpr Entry table[] = {
    { "arrow.clockwise", 0xe5d5 }, // refresh
    { "arrow.right", 0xe5c8 }, // arrow_forward
    { "arrow.triangle.branch", 0xe0b6 }, // call_split
    { "arrow.turn.down.right", 0xe5da }, // subdirectory_arrow_right
    { "arrow.up.right", 0xf1e1 }, // north_east
    { "arrow.uturn.backward", 0xe166 }, // undo
    { "arrow.uturn.forward", 0xe15a }, // redo
    { "at", 0xe0e6 }, // alternate_email
    { "bell", 0xe7f4 }, // notifications
    { "bolt.fill", 0xea0b }, // bolt
    { "brain.head.profile", 0xea4a }, // psychology
    { "briefcase", 0xe943 }, // work_outline
    { "bubble.left.and.bubble.right", 0xe0bf }, // forum
    { "calendar", 0xe935 }, // calendar_today
    { "calendar.badge.checkmark", 0xe614 }, // event_available
    { "cart", 0xe8cc }, // shopping_cart
    { "chart.bar", 0xe26b }, // bar_chart
    { "checkmark", 0xe5ca }, // check
    { "checkmark.circle.fill", 0xe86c }, // check_circle
    { "checkmark.seal", 0xef76 }, // verified
    { "chevron.down", 0xe5cf }, // expand_more
    { "chevron.left", 0xe5cb }, // chevron_left
    { "chevron.right", 0xe5cc }, // chevron_right
    { "chevron.up", 0xe5ce }, // expand_less
    { "clock", 0xe8b5 }, // schedule
    { "cup.and.saucer", 0xeb44 }, // free_breakfast
    { "doc.on.doc", 0xe14d }, // content_copy
    { "ellipsis", 0xe5d3 }, // more_horiz
    { "envelope", 0xe0e1 }, // mail_outline
    { "exclamationmark.bubble", 0xe87f }, // feedback
    { "exclamationmark.circle", 0xe001 }, // error_outline
    { "eye", 0xe8f4 }, // visibility
    { "eye.slash", 0xe8f5 }, // visibility_off
    { "figure.mind.and.body", 0xea78 }, // self_improvement
    { "figure.walk", 0xe536 }, // directions_walk
    { "flag.checkered", 0xf06e }, // sports_score
    { "flame", 0xef55 }, // local_fire_department
    { "gearshape", 0xe8b8 }, // settings
    { "gift", 0xe8f6 }, // card_giftcard
    { "globe", 0xe894 }, // language
    { "graduationcap", 0xe80c }, // school
    { "hand.raised", 0xe769 }, // front_hand
    { "hand.thumbsup.fill", 0xe8dc }, // thumb_up
    { "hands.sparkles", 0xf21f }, // clean_hands
    { "hare", 0xe799 }, // cruelty_free
    { "heart.fill", 0xe87d }, // favorite
    { "hourglass", 0xe88b }, // hourglass_empty
    { "info.circle", 0xe88f }, // info_outline
    { "keyboard", 0xe312 }, // keyboard
    { "leaf", 0xea35 }, // eco
    { "link", 0xe157 }, // link
    { "list.bullet", 0xe241 }, // format_list_bulleted
    { "lock.fill", 0xe897 }, // lock
    { "macwindow", 0xe069 }, // web_asset
    { "magnifyingglass", 0xe8b6 }, // search
    { "mic.slash.fill", 0xe02b }, // mic_off
    { "minus", 0xe15b }, // remove
    { "minus.circle.fill", 0xe15c }, // remove_circle
    { "moon.stars", 0xea46 }, // nights_stay
    { "moon.zzz", 0xef44 }, // bedtime
    { "newspaper", 0xeb81 }, // newspaper
    { "paperclip", 0xe226 }, // attach_file
    { "pause.fill", 0xe034 }, // pause
    { "pencil", 0xe3c9 }, // edit
    { "person.2", 0xe7fb }, // people
    { "photo.on.rectangle", 0xe413 }, // photo_library
    { "play.circle", 0xe039 }, // play_circle_outline
    { "play.circle.fill", 0xe038 }, // play_circle_filled
    { "play.fill", 0xe037 }, // play_arrow
    { "play.rectangle", 0xf06a }, // smart_display
    { "plus", 0xe145 }, // add
    { "plus.circle.fill", 0xe147 }, // add_circle
    { "power", 0xe8ac }, // power_settings_new
    { "questionmark.circle", 0xe8fd }, // help_outline
    { "scope", 0xe1b3 }, // gps_fixed
    { "shield.lefthalf.filled", 0xe9e0 }, // shield
    { "sparkles", 0xe65f }, // auto_awesome
    { "speaker.wave.2.fill", 0xe050 }, // volume_up
    { "star.fill", 0xe838 }, // star
    { "stop.fill", 0xe047 }, // stop
    { "sun.max", 0xe430 }, // wb_sunny
    { "sunrise", 0xe1c6 }, // wb_twilight
    { "theatermasks", 0xea66 }, // theater_comedy
    { "timer", 0xe425 }, // timer
    { "trash", 0xe92e }, // delete_outline
    { "tray", 0xe156 }, // inbox
    { "video", 0xe04b }, // videocam
    { "waveform", 0xe1b8 }, // graphic_eq
    { "wrench.and.screwdriver", 0xf10b }, // handyman
    { "xmark", 0xe5cd }, // close
    { "xmark.circle.fill", 0xe5c9 }, // cancel
};

// Drawn here rather than taken from the font.
const QRegularExpression &numberInRing()
{
    // The captured group is the number to draw. One or two digits match, with no check of their
    // value: "7.circle" and "0.circle" do, "100.circle" does not.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})\\.circle$"));
    return pattern;
}
const QString appDashed = QStringLiteral("app.dashed");

const QHash<QString, char32_t> &codepoints()
{
    // Filled on the first call and shared by later ones; C++ runs the initialiser of a local
    // static once, even when several threads arrive together.
    static const QHash<QString, char32_t> map = [] {
        QHash<QString, char32_t> built;
        for (const Entry &entry : table)
            built.insert(QString::fromLatin1(entry.name), entry.codepoint);
        return built;
    }();
    return map;
}

// Tells the names that need no icon font from those that do, which pixmap() relies on when the
// font is missing.
bool isDrawn(const QString &name)
{
    return name == appDashed || numberInRing().match(name).hasMatch();
}

void drawNumberInRing(QPainter &painter, const QString &number, const QRectF &box, const QColor &colour)
{
    // The same ring a font icon would have: its ink inside a twelfth of the box.
    const QRectF ring = box.adjusted(box.width() / 12, box.height() / 12, -box.width() / 12, -box.height() / 12);
    const qreal line = std::max(ring.width() * 0.09, 1.0);
    painter.setPen(QPen(colour, line));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the line so the stroke stays within the ring's box.
    painter.drawEllipse(ring.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    QFont font = Fonts::ui(1, QFont::Bold);
    // The size asked of Fonts::ui() is replaced here, so the number follows the ring. Two digits
    // get the smaller share to fit: in a ring of 20, one digit is 11 pixels tall and two are 9. Qt
    // needs a pixel size above zero, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(ring.height() * (number.size() > 1 ? 0.46 : 0.56)))));
    painter.setFont(font);
    // The text takes its colour from the pen set for the ring.
    painter.drawText(ring, Qt::AlignCenter, number);
}

void drawAppDashed(QPainter &painter, const QRectF &box, const QColor &colour)
{
    // A sixth is left free on each side: a box of 24 holds an outline of 16, with a line of 1.6.
    const QRectF outline = box.adjusted(box.width() / 6, box.height() / 6, -box.width() / 6, -box.height() / 6);
    const qreal line = std::max(outline.width() * 0.1, 1.0);
    QPen pen(colour, line);
    // Dash lengths count in line widths, so the pattern scales with the symbol: at a line of 1.6,
    // dashes are 2.56 long and gaps 2.24.
    pen.setDashPattern({ 1.6, 1.4 });
    // Qt's default square cap would lengthen each dash by half a line at both ends and shrink the
    // gaps from 1.4 line widths to 0.4.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal radius = outline.width() * 0.24;
    painter.drawRoundedRect(outline.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
}

} // namespace

bool exists(const QString &name)
{
    return codepoints().contains(name) || isDrawn(name);
}

QStringList names()
{
    QStringList list = codepoints().keys();
    // The rings are a pattern, not a list, so one sample of each digit count stands for them;
    // exists() accepts many more names than are returned here.
    list << appDashed << QStringLiteral("3.circle") << QStringLiteral("10.circle");
    // A hash gives its keys in no fixed order.
    list.sort();
    return list;
}

char32_t codepoint(const QString &name)
{
    return codepoints().value(name, 0);
}

QSizeF size(qreal pointSize)
{
    // Rounded up to whole pixels: 12 points give 15, 13 give 16.25 and so 17. Sizes below 1,
    // negative ones too, count as 1 and give 2.
    const qreal side = std::ceil(std::max(pointSize, 1.0) * 1.25);
    return { side, side };
}

void draw(QPainter &painter, const QString &name, const QPointF &centre, qreal pointSize, const QColor &colour)
{
    if (!exists(name))
        return;
    const QSizeF box = size(pointSize);
    const QRectF rect(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(), box.height());
    // The hints, pen, brush and font set below must not leak into the caller's painting; every
    // route reaches the restore() at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (const auto match = numberInRing().match(name); match.hasMatch()) {
        drawNumberInRing(painter, match.captured(1), rect, colour);
    } else if (name == appDashed) {
        drawAppDashed(painter, rect, colour);
    } else if (Fonts::available(Fonts::Face::symbols)) {
        const char32_t point = codepoint(name);
        // The glyph is set as large as the whole box, not the point size, since the icon's own
        // margin is part of that box.
        painter.setFont(Fonts::symbols(int(std::lround(box.height()))));
        painter.setPen(colour);
        painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&point, 1));
    }
    painter.restore();
}

QPixmap pixmap(const QString &name, qreal pointSize, const QColor &colour, qreal devicePixelRatio)
{
    // Checked up front so that a missing font gives a null pixmap, which callers can test for,
    // rather than an empty transparent one.
    if (!exists(name) || (!isDrawn(name) && !Fonts::available(Fonts::Face::symbols)))
        return QPixmap();
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSizeF box = size(pointSize);
    // Physical pixels, rounded to the nearest: 12 points at a ratio of 2 make 30 by 30, at 1.25
    // they make 18.75 and so 19.
    QPixmap picture((box * ratio).toSize());
    // Set before the painter opens, so draw() works in logical coordinates and the centre below
    // needs no scaling.
    picture.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter, name, QPointF(box.width() / 2, box.height() / 2), pointSize, colour);
    // Painting has to finish before the pixmap is handed back; the painter itself is destroyed
    // only after the return value is made.
    painter.end();
    return picture;
}

} // namespace Symbol
