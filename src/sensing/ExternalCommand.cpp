#include "sensing/ExternalCommand.h"

#include "platform/UntrustedText.h"
#include "storage/SettingRanges.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

// Spaces (every Unicode space separator) and tabs, but not line breaks.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

std::optional<QString> decodedUtf8(const QByteArray &bytes)
{
    if (!QByteArrayView(bytes).isValidUtf8())
        return std::nullopt;
    // Keep a leading byte-order mark: it is part of what was sent.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Strict percent-decoding: nothing when a "%" does not start a two-digit hex escape or the
// escaped bytes are not UTF-8. A "+" stays a plus sign.
std::optional<QString> percentDecoded(QStringView text)
{
    QString out;
    out.reserve(text.size());
    QByteArray escaped;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            out.append(text[i]);
            ++i;
            continue;
        }
        // A run of escapes is decoded together: one character may span several of them.
        escaped.clear();
        while (i < text.size() && text[i] == u'%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            escaped.append(char(high * 16 + low));
            i += 3;
        }
        const auto decoded = decodedUtf8(escaped);
        if (!decoded)
            return std::nullopt;
        out.append(*decoded);
    }
    return out;
}

struct QueryItem
{
    QString name;
    // Nothing for "name" without "=", or a value that does not decode.
    std::optional<QString> value;
};

// Split by hand: the item "task" (no value) must stay apart from "task=" (an empty value).
QList<QueryItem> queryItems(const QUrl &url)
{
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QStringView piece : QStringView(query).split(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        const QStringView encodedName = equals < 0 ? piece : piece.first(equals);
        const auto name = percentDecoded(encodedName);
        if (!name)
            continue; // can never equal a parameter name we look for
        QueryItem item { *name, std::nullopt };
        if (equals >= 0)
            item.value = percentDecoded(piece.sliced(equals + 1));
        items.append(item);
    }
    return items;
}

// The first item of that name decides: a missing value there means the parameter is absent.
std::optional<QString> parameter(const QList<QueryItem> &items, QStringView name)
{
    for (const QueryItem &item : items) {
        if (item.name == name)
            return item.value ? std::optional(trimmedSpacesAndTabs(*item.value)) : std::nullopt;
    }
    return std::nullopt;
}

// The path without its outer slashes, percent-decoded twice: links built by other programs
// are often encoded once more than needed. Anything that does not decode gives "".
QString pathText(const QUrl &url)
{
    const auto path = percentDecoded(url.path(QUrl::FullyEncoded));
    if (!path)
        return {};
    QStringView stripped(*path);
    while (stripped.startsWith(u'/'))
        stripped = stripped.sliced(1);
    while (stripped.endsWith(u'/'))
        stripped.chop(1);
    return percentDecoded(stripped).value_or(QString());
}

// An optional sign and decimal digits that fit in 64 bits; anything else is not a number.
std::optional<qint64> wholeNumber(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate towards the negative side, which has room for the smallest value.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

QString lowerScheme(const QUrl &url)
{
    return url.scheme().toLower();
}

QString commandWord(const QUrl &url)
{
    return url.host(QUrl::FullyDecoded).toLower();
}

// A link's task or thought, held to what the command line and scripts may send.
std::optional<QString> accepted(const QString &raw, const char *what, QString *refusal)
{
    const std::optional<QString> text = UntrustedText::commandText(raw);
    if (!text || text->isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("The ") + QLatin1String(what)
                + (text ? QStringLiteral(" is empty.")
                        : QStringLiteral(" is longer than ") + QString::number(UntrustedText::longestCommandText)
                            + QStringLiteral(" characters."));
        return std::nullopt;
    }
    return text;
}

} // namespace

ExternalCommand ExternalCommand::start(const QString &task, std::optional<int> minutes)
{
    return { Kind::start, task, minutes, {} };
}

ExternalCommand ExternalCommand::jar(const QString &text)
{
    return { Kind::jar, {}, {}, text };
}

std::optional<ExternalCommand> ExternalCommand::fromUrl(const QUrl &url, QString *refusal)
{
    if (!url.isValid() || lowerScheme(url) != u"zy")
        return std::nullopt;

    const QString word = commandWord(url);
    if (word == u"start") {
        const auto items = queryItems(url);
        const auto task = accepted(parameter(items, u"task").value_or(pathText(url)), "task", refusal);
        if (!task)
            return std::nullopt;
        std::optional<int> minutes;
        if (const auto given = parameter(items, u"minutes")) {
            if (const auto number = wholeNumber(*given))
                minutes = int(
                    std::clamp<qint64>(*number, SettingRanges::sessionMinutes.low, SettingRanges::sessionMinutes.high));
        }
        return start(*task, minutes);
    }
    if (word == u"go")
        return go();
    if (word == u"break")
        return takeBreak();
    if (word == u"stop" || word == u"end")
        return stop();
    if (word == u"jar") {
        const auto text = accepted(parameter(queryItems(url), u"text").value_or(pathText(url)), "thought", refusal);
        if (!text)
            return std::nullopt;
        return jar(*text);
    }
    if (word == u"open" || word.isEmpty())
        return open();
    return std::nullopt;
}

std::optional<ExternalCommand> ExternalCommand::fromString(const QString &link)
{
    return fromUrl(QUrl(link));
}

bool ExternalCommand::isPaperclip(const QUrl &url)
{
    return url.isValid() && lowerScheme(url) == u"zy" && commandWord(url) == u"paperclip";
}
