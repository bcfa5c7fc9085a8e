#pragma once

#include <QLocale>
#include <QString>

// Dates laid out in the order and punctuation each language writes them. Qt names the days and
// months in every language but knows only a few fixed layouts; the order of the fields for a
// given choice of fields comes from the system's locale data (ICU).
namespace DatePatterns {

// The layout the locale prefers for the fields of `skeleton` (pattern letters without order or
// punctuation, such as "EEEMMMd"), as a QLocale::toString format. Empty when the locale data
// has no answer or its layout uses a field Qt cannot show.
QString localizedFormat(const QString &skeleton, const QLocale &locale);

// A date pattern in the locale data's letters turned into a QLocale::toString format: weekdays,
// months, days and years; literal text stays literal. Empty for any other field (eras, weeks,
// quarters, numeric weekdays), as the result would be wrong rather than merely plain.
QString qtFormatFromPattern(const QString &pattern);

} // namespace DatePatterns
