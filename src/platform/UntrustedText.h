#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Text that another program wrote (window titles, class names, desktop entries): decoded
// without trusting the bytes, with control characters and direction overrides taken out and
// the length bounded. The result is for display and comparison only.
namespace UntrustedText {

enum class Encoding { utf8, latin1, compoundText };

// Line breaks and tabs become spaces; other control characters and the bidirectional
// override and isolate characters are dropped; the ends are trimmed; at most maxLength
// UTF-16 units are kept, never splitting a surrogate pair.
QString clean(const QString &text, qsizetype maxLength);

// A script's or a link's task or thought is at most this many characters: longer is refused,
// not cut, so nothing starts under a name the sender did not send.
inline constexpr qsizetype longestCommandText = 1000;
// Such a task or thought as it reaches the app: one line, with each run of line breaks, tabs
// and spaces read as one space, other control characters and direction overrides dropped, the
// ends trimmed. Nothing when it is longer than longestCommandText.
std::optional<QString> commandText(const QString &text);

// One text from raw bytes, up to the first NUL. Malformed UTF-8 gives replacement characters.
QString decode(QByteArrayView bytes, Encoding encoding, qsizetype maxLength);

// NUL-separated texts (WM_CLASS and other lists), at most maxItems of them.
QStringList decodeList(QByteArrayView bytes, Encoding encoding, qsizetype maxItems, qsizetype maxLength);

} // namespace UntrustedText
