#include "logview/SavedLogBytes.h"

#include "datalog/LogFile.h"
#include "logview/LogTextBuffer.h"

#include <algorithm>

namespace {

constexpr qsizetype kPieceLength = qsizetype{1} << 16;

} // namespace

QByteArray SavedLogBytes(const LogTextBuffer& text,
                         const std::function<void(qsizetype done, qsizetype total)>& progress) {
    QByteArray bytes;
    // A log of readings is ASCII: a byte a character, and one more for each line's CR.
    bytes.reserve(text.size() + text.lineCount());
    for (qsizetype from = 0; from < text.size();) {
        qsizetype length = std::min(kPieceLength, text.size() - from);
        // The two halves of a surrogate pair are encoded together.
        if (from + length < text.size() && text.at(from + length - 1).isHighSurrogate()) --length;
        bytes += datalog::SavedBytes(text.mid(from, length));
        from += length;
        if (progress) progress(from, text.size());
    }
    return bytes;
}
