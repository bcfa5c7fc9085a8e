/*
 * Asks ICU which pattern a locale prefers for the date fields in a skeleton, then has
 * qtFormatFromPattern turn it into the returned format. An empty skeleton or any failing ICU step
 * gives an empty string.
 */
#include "platform/DatePatterns.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace DatePatterns {

QString localizedFormat(const QString &skeleton, const QLocale &locale)
{
    if (skeleton.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status) || icuLocale.isBogus())
        return {};
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !generator)
        return {};
    const icu::UnicodeString wanted(reinterpret_cast<const char16_t *>(skeleton.utf16()), int32_t(skeleton.size()));
    const icu::UnicodeString best = generator->getBestPattern(wanted, status);
    if (U_FAILURE(status) || best.isEmpty())
        return {};
    // ICU's buffer need not end in a null, so the length goes with it.
    return qtFormatFromPattern(QString(reinterpret_cast<const QChar *>(best.getBuffer()), best.length()));
}

} // namespace DatePatterns
