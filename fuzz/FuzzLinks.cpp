// Feeds arbitrary bytes to the link and quick-start parsers and checks what any input may give.
// Built and run by scripts/run-fuzz.sh (libFuzzer with address and undefined-behaviour checks).

#include "sensing/ExternalCommand.h"
#include "sensing/QuickStart.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isWhiteSpaceOrNewline(QChar c)
{
    const char16_t u = c.unicode();
    return isSpaceOrTab(c) || (u >= 0x0A && u <= 0x0D) || u == 0x85 || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph;
}

void checkCommand(const std::optional<ExternalCommand> &command)
{
    if (!command)
        return;
    switch (command->kind) {
    case ExternalCommand::Kind::start:
        require(!command->task.isEmpty(), "start without a task");
        require(!command->minutes || (*command->minutes >= 0 && *command->minutes <= 600), "minutes outside 0...600");
        require(command->text.isEmpty(), "start with a jar text");
        break;
    case ExternalCommand::Kind::jar:
        require(!command->text.isEmpty(), "jar without a text");
        require(command->task.isEmpty() && !command->minutes, "jar with start payload");
        break;
    default:
        require(command->task.isEmpty() && command->text.isEmpty() && !command->minutes, "payload on a bare command");
        break;
    }
}

void checkLink(const QUrl &url)
{
    const auto command = ExternalCommand::fromUrl(url);
    checkCommand(command);
    require(command == ExternalCommand::fromUrl(url), "link read differently twice");
    require(!(command && ExternalCommand::isPaperclip(url)), "paperclip read as a command");
}

void checkLinkText(const QString &text)
{
    checkCommand(ExternalCommand::fromString(text));
    checkLink(QUrl(text));
    // Most random text is not a link at all; this reaches the command reading every time.
    checkLink(QUrl(QStringLiteral("zy://") + text));
}

void checkQuickStart(const QString &text)
{
    // Outside 1...600, so a length read from the line can be told from the fallback.
    constexpr int fallback = -7;
    const auto result = QuickStart::parse(text, fallback);
    require(result == QuickStart::parse(text, fallback), "line read differently twice");

    bool blank = true;
    for (const QChar c : text)
        blank = blank && isWhiteSpaceOrNewline(c);
    require(blank == !result.has_value(), "nothing for a line that is not blank, or a result for a blank one");
    if (!result)
        return;

    const QString &task = result->task;
    require(!task.isEmpty(), "empty task");
    require(!isSpaceOrTab(task.front()) && !isSpaceOrTab(task.back()), "task not trimmed");
    require(text.contains(task), "task not taken from the line");
    require(result->minutes == fallback || (result->minutes >= 1 && result->minutes <= 600), "minutes outside 1...600");
    if (result->minutes != fallback)
        require(task.size() < text.size(), "length read but the whole line kept as the task");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // The same bytes as UTF-8 (invalid sequences become replacement characters) and as Latin-1.
    for (const QString &text : { QString::fromUtf8(bytes), QString::fromLatin1(bytes) }) {
        checkLinkText(text);
        checkQuickStart(text);
    }
    // And as raw UTF-16, which lets lone surrogates through.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, (size / 2) * 2);
    checkLinkText(utf16);
    checkQuickStart(utf16);

    // An already-encoded URL, as a program hands it over.
    checkLink(QUrl::fromEncoded(bytes));
    return 0;
}
