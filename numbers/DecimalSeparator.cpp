#include "numbers/DecimalSeparator.h"

#include <QLocale>

namespace numbers {

char DecimalSeparatorOf(const QLocale& locale) {
    const QString symbol = locale.decimalPoint();
    if (symbol.size() != 1 || symbol.front().unicode() >= 0x80) return '.';
    return static_cast<char>(symbol.front().unicode());
}

char ReadDecimalSeparator() {
    return DecimalSeparatorOf(QLocale::system());
}

} // namespace numbers
