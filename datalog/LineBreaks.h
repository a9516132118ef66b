#pragma once

#include <QString>
#include <QStringView>

namespace datalog {

// In memory the log breaks its lines with '\n' alone. Text that comes in from outside
// (a file, the clipboard) may break them with CR LF, a lone CR or a lone LF; text that
// goes out to a file breaks them with CR LF. These are the only two conversions.
//
// U+2028 and U+2029 are characters of their line: turning them into breaks would split a
// line the file holds as one, and saving would then write the file back changed.

// Every CR LF, lone CR and lone LF of `text` made one '\n'.
QString WithPlainLineBreaks(QStringView text);

// Every '\n' of `plain` made CR LF.
QString WithCrLfLineBreaks(QStringView plain);

} // namespace datalog
