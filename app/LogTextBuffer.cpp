#include "LogTextBuffer.h"

#include <algorithm>

namespace {

// CR LF, a lone CR and a lone LF, as in a saved log. U+2028 and U+2029 are characters of
// their line: turning them into breaks would split a line the file holds as one, and
// saving would then write the file back changed.
bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}

// Writes `text` to `out` with every line break made '\n'; calls `onLineBreak` with the
// offset (in `out`) after each one. Returns the length written.
template <typename OnLineBreak>
qsizetype CopyWithPlainLineBreaks(QStringView text, QChar* out, OnLineBreak onLineBreak) {
    qsizetype written = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (!IsLineBreak(c)) {
            out[written++] = c;
            continue;
        }
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
        out[written++] = u'\n';
        onLineBreak(written);
    }
    return written;
}

} // namespace

QString LogTextBuffer::withPlainLineBreaks(QStringView text) {
    QString plain(text.size(), Qt::Uninitialized);
    plain.truncate(CopyWithPlainLineBreaks(text, plain.data(), [](qsizetype) {}));
    return plain;
}

void LogTextBuffer::assign(QStringView text) {
    QString plain(text.size(), Qt::Uninitialized);
    std::vector<qsizetype> starts{0};
    starts.reserve(size_t(text.size() / 16 + 1));
    plain.truncate(CopyWithPlainLineBreaks(text, plain.data(),
                                           [&](qsizetype next) { starts.push_back(next); }));
    text_ = std::move(plain);
    starts.shrink_to_fit();
    lineStarts_ = std::move(starts);
}

qsizetype LogTextBuffer::insert(qsizetype position, QStringView text) {
    position = std::clamp<qsizetype>(position, 0, size());
    const QString plain = withPlainLineBreaks(text);
    // The end needs no search: appends stay as cheap at a million lines as at ten.
    const qsizetype line = position == size() ? lineCount() - 1 : lineOf(position);
    if (position == size())
        text_.append(plain);
    else
        text_.insert(position, plain);

    const auto after = lineStarts_.begin() + line + 1;
    for (auto it = after; it != lineStarts_.end(); ++it)
        *it += plain.size();
    std::vector<qsizetype> newStarts;
    for (qsizetype i = 0; i < plain.size(); ++i)
        if (plain[i] == u'\n') newStarts.push_back(position + i + 1);
    lineStarts_.insert(after, newStarts.begin(), newStarts.end());
    return plain.size();
}

void LogTextBuffer::remove(qsizetype position, qsizetype count) {
    position = std::clamp<qsizetype>(position, 0, size());
    count = std::clamp<qsizetype>(count, 0, size() - position);
    if (count == 0) return;
    const qsizetype end = position + count;
    // Lines that start inside the removed span lose their start: their break is gone.
    const auto first = lineStarts_.begin() + lineOf(position) + 1;
    const auto last = std::upper_bound(first, lineStarts_.end(), end);
    const auto rest = lineStarts_.erase(first, last);
    for (auto it = rest; it != lineStarts_.end(); ++it)
        *it -= count;
    text_.remove(position, count);
}

qsizetype LogTextBuffer::lineEnd(qsizetype line) const {
    return line + 1 < lineCount() ? lineStart(line + 1) - 1 : size();
}

QStringView LogTextBuffer::line(qsizetype line) const {
    const qsizetype start = lineStart(line);
    return QStringView(text_).mid(start, lineEnd(line) - start);
}

qsizetype LogTextBuffer::lineOf(qsizetype position) const {
    const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    return qsizetype(it - lineStarts_.begin()) - 1;
}

QString LogTextBuffer::textWithCrLf() const {
    QString crLf;
    crLf.reserve(size() + lineCount());
    for (qsizetype i = 0; i < lineCount(); ++i) {
        crLf.append(line(i));
        if (i + 1 < lineCount()) crLf.append(u"\r\n");
    }
    return crLf;
}
