/*
 * Reads a period in seconds, trying '.' before the locale's separator, and rewrites it in the
 * locale's form; both functions try the separators in the same order, so the window's field and
 * the timer agree.
 */
#include "session/PeriodRule.h"

#include "acquisition/PeriodConversion.h"

#include <stdexcept>

namespace {

// Only std::runtime_error counts as unreadable; any other exception passes through.
bool ReadsWith(const std::string& text, char separator) {
    try {
        PeriodToInterval(text, separator);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace

std::uint32_t PeriodInterval(const std::string& text, char localeSeparator) {
    // With a ',' locale, "0.5" reads with '.', while "0,5" fails that and is read with the
    // locale's separator.
    if (localeSeparator != '.' && ReadsWith(text, '.')) return PeriodToInterval(text, '.');
    return PeriodToInterval(text, localeSeparator);
}

QString PeriodInLocaleForm(const QString& text, char localeSeparator) {
    // '.' first, as PeriodInterval reads it, so that the field holds the same period.
    if (localeSeparator == '.' || !ReadsWith(text.toStdString(), '.')) return text;
    return QString(text).replace(u'.', QChar::fromLatin1(localeSeparator));
}
