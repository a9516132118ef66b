#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

// The same two conversions on the bytes of a text, for a large file that is never held as
// UTF-16. CR and LF are never part of a character of more than one byte in the encodings a
// log comes in (UTF-8, and the code pages whose bytes after the first are 0x40 or higher),
// so the bytes convert as the characters would.

// Converts a text that comes in a piece at a time: a CR that ends one piece may be the first
// half of a CR LF, so it is written once the next piece, or the end, says which it is.
class PlainLineBreaks {
public:
    // Appends `piece` to `out` with every CR LF, lone CR and lone LF made one '\n'.
    void convert(QByteArrayView piece, QByteArray& out);
    // The text has ended: a CR it ended with is a line break of its own.
    void finish(QByteArray& out);

private:
    bool pendingCr_ = false;
};

// Appends `plain` to `out` with every '\n' made CR LF; returns how many there were.
qsizetype AppendWithCrLf(QByteArrayView plain, QByteArray& out);

} // namespace datalog
