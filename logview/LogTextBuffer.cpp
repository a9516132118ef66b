#include "logview/LogTextBuffer.h"

#include <algorithm>

void LogTextBuffer::assign(QStringView text) {
    std::vector<qsizetype> starts{0};
    starts.reserve(size_t(text.size() / 16 + 1));
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') starts.push_back(i + 1);
    text_ = text.toString();
    starts.shrink_to_fit();
    lineStarts_ = std::move(starts);
}

qsizetype LogTextBuffer::insert(qsizetype position, QStringView text) {
    position = std::clamp<qsizetype>(position, 0, size());
    // The end needs no search: appends stay as cheap at a million lines as at ten.
    const qsizetype line = position == size() ? lineCount() - 1 : lineOf(position);
    if (position == size())
        text_.append(text);
    else
        text_.insert(position, text);

    const auto after = lineStarts_.begin() + line + 1;
    for (auto it = after; it != lineStarts_.end(); ++it)
        *it += text.size();
    std::vector<qsizetype> newStarts;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') newStarts.push_back(position + i + 1);
    lineStarts_.insert(after, newStarts.begin(), newStarts.end());
    return text.size();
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
