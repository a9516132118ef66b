#pragma once

class QLocale;

namespace numbers {

// The locale's decimal symbol when it is one ASCII character, else ".": log lines
// and the number grammar work on single bytes.
char DecimalSeparatorOf(const QLocale& locale);

// The decimal separator of the operator's regional settings, read now.
char ReadDecimalSeparator();

} // namespace numbers
