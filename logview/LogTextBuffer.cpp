#include "logview/LogTextBuffer.h"

#include "datalog/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// A chunk is split once an edit makes it longer than this; what is left at the end of
// a text may be as long, so that no chunk comes out tiny.
constexpr qsizetype kLongest = 2 * LogTextBuffer::kChunkLength;
// An edit that leaves a chunk shorter than this joins it to a neighbour where they fit.
constexpr qsizetype kShortest = LogTextBuffer::kChunkLength / 4;

// Where a chunk that starts at `from` in a text of `size` ends: at the text's end if the
// rest is not long, else just after the first line break at or past kChunkLength
// characters on. `findBreak(at)` returns the first '\n' at or after `at`, or -1.
template <class FindBreak> qsizetype ChunkEnd(qsizetype size, qsizetype from, FindBreak findBreak) {
    if (size - from <= kLongest) return size;
    const qsizetype found = findBreak(from + LogTextBuffer::kChunkLength - 1);
    return found < 0 ? size : found + 1;
}

// Visits the first `lines` lines of the chunks in order. `read(text)` gives a chunk's whole
// text as one view (QStringView or QByteArrayView), converted at most once per chunk, never
// per line; `findBreak(text, view, from)` the first '\n' at or after `from` in that view, or
// its size. A chunk other than the last ends with a line break: the line after it begins in
// the next.
template <class Chunks, class Visit, class Read, class FindBreak>
void VisitLines(const Chunks& chunks, qsizetype lines, const Visit& visit, Read read,
                FindBreak findBreak) {
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const TextChunk& text = chunks[index].text;
        const auto all = read(text);
        const bool last = index + 1 == chunks.size();
        for (qsizetype from = 0;;) {
            const qsizetype to = findBreak(text, all, from);
            if (to == all.size() && from == to && !last) break;
            if (lines-- == 0 || !visit(all.sliced(from, to - from))) return;
            if (to == all.size()) break;
            from = to + 1;
        }
    }
}

} // namespace

// Whole lines of UTF-8 as chunks, at the end of `chunks`. A line break is never inside a UTF-8
// sequence: each chunk decodes on its own.
void LogTextBuffer::AddUtf8Chunks(QByteArrayView utf8, std::vector<Chunk>& chunks) {
    const char* bytes = utf8.data();
    const auto findBreak = [&](qsizetype at) -> qsizetype {
        const void* found = std::memchr(bytes + at, '\n', std::size_t(utf8.size() - at));
        return found ? static_cast<const char*>(found) - bytes : -1;
    };
    for (qsizetype from = 0; from < utf8.size();) {
        const qsizetype to = ChunkEnd(utf8.size(), from, findBreak);
        chunks.push_back({TextChunk::fromUtf8(utf8.sliced(from, to - from))});
        from = to;
    }
}

LogTextBuffer::LogTextBuffer() : chunks_(1) {}

void LogTextBuffer::assign(QStringView text) {
    std::vector<Chunk> chunks;
    chunks.reserve(std::size_t(text.size() / kChunkLength + 1));
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype to =
            ChunkEnd(text.size(), from, [text](qsizetype at) { return text.indexOf(u'\n', at); });
        chunks.push_back({TextChunk(text.sliced(from, to - from))});
        from = to;
    }
    setChunks(std::move(chunks));
}

void LogTextBuffer::assignUtf8(QByteArrayView utf8) {
    std::vector<Chunk> chunks;
    chunks.reserve(std::size_t(utf8.size() / kChunkLength + 1));
    AddUtf8Chunks(utf8, chunks);
    setChunks(std::move(chunks));
}

void LogTextBuffer::appendUtf8(QByteArrayView utf8) {
    if (utf8.isEmpty()) return;
    if (size_ > 0 && !endsWithLineBreak()) {
        insert(size_, datalog::DecodedUtf8(utf8));
        return;
    }
    if (size_ == 0) chunks_.clear();
    const std::size_t first = chunks_.size();
    AddUtf8Chunks(utf8, chunks_);
    renumberFrom(first);
}

qsizetype LogTextBuffer::insert(qsizetype position, QStringView text) {
    position = std::clamp<qsizetype>(position, 0, size_);
    if (text.isEmpty()) return 0;
    std::size_t index = chunkAt(position);
    Chunk& chunk = chunks_[index];
    if (position == size_ && chunk.text.size() >= kChunkLength && chunk.text.endsWithLineBreak()) {
        // The last chunk is full and ends a line: it gives back the room it kept for growing,
        // and the log's tail goes on in a new chunk.
        chunk.text.squeeze();
        chunks_.push_back({TextChunk(text)});
        ++index;
    } else {
        chunk.text.insert(position - chunk.start, text);
    }
    renumberFrom(index);
    splitIfLong(index);
    return text.size();
}

void LogTextBuffer::remove(qsizetype position, qsizetype count) {
    position = std::clamp<qsizetype>(position, 0, size_);
    count = std::clamp<qsizetype>(count, 0, size_ - position);
    if (count == 0) return;
    const qsizetype end = position + count;
    const std::size_t first = chunkAt(position);
    const std::size_t last = chunkAt(end);
    TextChunk& head = chunks_[first].text;
    const qsizetype offset = position - chunks_[first].start;
    if (first == last) {
        head.remove(offset, count);
    } else {
        // What is left of the first chunk and of the last become one; those between go.
        head.remove(offset, head.size() - offset);
        head.append(chunks_[last].text, end - chunks_[last].start);
        chunks_.erase(chunks_.begin() + std::ptrdiff_t(first) + 1,
                      chunks_.begin() + std::ptrdiff_t(last) + 1);
    }
    settle(first);
}

QString LogTextBuffer::mid(qsizetype position, qsizetype count) const {
    position = std::clamp<qsizetype>(position, 0, size_);
    const qsizetype end = count < 0 || count > size_ - position ? size_ : position + count;
    QString out;
    if (position == end) return out;
    out.reserve(end - position);
    for (std::size_t index = chunkAt(position);
         index < chunks_.size() && chunks_[index].start < end; ++index) {
        const Chunk& chunk = chunks_[index];
        chunk.text.appendTo(out, std::max(position, chunk.start) - chunk.start,
                            std::min(end, chunk.start + chunk.text.size()) - chunk.start);
    }
    return out;
}

QChar LogTextBuffer::at(qsizetype position) const {
    const Chunk& chunk = chunks_[chunkAt(position)];
    return chunk.text.at(position - chunk.start);
}

qsizetype LogTextBuffer::lineStart(qsizetype line) const {
    const std::size_t index = chunkOfLine(line);
    return chunks_[index].start + offsetOfLine(index, line);
}

qsizetype LogTextBuffer::lineEnd(qsizetype line) const {
    const std::size_t index = chunkOfLine(line);
    return chunks_[index].start + chunks_[index].text.nextBreak(offsetOfLine(index, line));
}

QString LogTextBuffer::line(qsizetype line) const {
    const std::size_t index = chunkOfLine(line);
    const qsizetype from = offsetOfLine(index, line);
    return chunks_[index].text.toString(from, chunks_[index].text.nextBreak(from));
}

qsizetype LogTextBuffer::lineOf(qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, size_);
    const Chunk& chunk = chunks_[chunkAt(position)];
    return chunk.firstLine + chunk.text.breaksIn(0, position - chunk.start);
}

void LogTextBuffer::forEachLine(const std::function<bool(QStringView line)>& visit,
                                qsizetype lines) const {
    std::vector<char16_t> scratch;
    VisitLines(
        chunks_, lines < 0 ? lineCount() : lines, visit,
        [&scratch](const TextChunk& text) { return text.view(0, text.size(), scratch); },
        // Found in the chunk itself: one byte a character where it is narrow.
        [](const TextChunk& text, QStringView, qsizetype from) { return text.nextBreak(from); });
}

void LogTextBuffer::forEachLineUtf8(const std::function<bool(QByteArrayView line)>& visit,
                                    qsizetype lines) const {
    QByteArray scratch;
    VisitLines(
        chunks_, lines < 0 ? lineCount() : lines, visit,
        [&scratch](const TextChunk& text) { return text.utf8(0, text.size(), scratch); },
        [](const TextChunk&, QByteArrayView utf8, qsizetype from) {
            const qsizetype found = utf8.indexOf('\n', from);
            return found < 0 ? utf8.size() : found;
        });
}

std::size_t LogTextBuffer::chunkAt(qsizetype position) const {
    // No chunk is empty but the only one, so the last that starts at or before `position`
    // holds it; a position between two chunks is the start of the second one's first line.
    const auto after =
        std::upper_bound(chunks_.begin(), chunks_.end(), position,
                         [](qsizetype wanted, const Chunk& chunk) { return wanted < chunk.start; });
    return std::size_t(after - chunks_.begin()) - 1;
}

std::size_t LogTextBuffer::chunkOfLine(qsizetype line) const {
    // Every chunk but the last ends with a line break, so no two start on the same line.
    const auto after = std::upper_bound(
        chunks_.begin(), chunks_.end(), line,
        [](qsizetype wanted, const Chunk& chunk) { return wanted < chunk.firstLine; });
    return std::size_t(after - chunks_.begin()) - 1;
}

qsizetype LogTextBuffer::offsetOfLine(std::size_t index, qsizetype line) const {
    const TextChunk& text = chunks_[index].text;
    const qsizetype fromStart = line - chunks_[index].firstLine;
    const bool near = found_.line >= 0 && found_.chunk == index;
    qsizetype offset = 0;
    if (near && found_.line <= line)
        offset = text.afterBreaks(found_.offset, line - found_.line);
    else if (near && found_.line - line < fromStart)
        offset = text.startOfLineBefore(found_.offset, found_.line - line);
    else
        offset = text.afterBreaks(0, fromStart);
    found_ = {line, index, offset};
    return offset;
}

void LogTextBuffer::setChunks(std::vector<Chunk> chunks) {
    if (chunks.empty()) chunks.emplace_back();
    chunks.shrink_to_fit();
    chunks_ = std::move(chunks);
    renumberFrom(0);
}

void LogTextBuffer::settle(std::size_t index) {
    if (chunks_[index].text.size() == 0 && chunks_.size() > 1) {
        chunks_.erase(chunks_.begin() + std::ptrdiff_t(index));
        renumberFrom(std::min(index, chunks_.size() - 1));
        return;
    }
    TextChunk& text = chunks_[index].text;
    if (text.size() < kShortest) {
        // A chunk other than the last ends with a line break, so either join keeps whole
        // lines in every chunk.
        if (index + 1 < chunks_.size() &&
            text.size() + chunks_[index + 1].text.size() <= kLongest) {
            text.append(chunks_[index + 1].text);
            chunks_.erase(chunks_.begin() + std::ptrdiff_t(index) + 1);
        } else if (index > 0 && chunks_[index - 1].text.size() + text.size() <= kLongest) {
            chunks_[index - 1].text.append(text);
            chunks_.erase(chunks_.begin() + std::ptrdiff_t(index));
            --index;
        }
    }
    renumberFrom(index);
    splitIfLong(index);
}

void LogTextBuffer::splitIfLong(std::size_t index) {
    const TextChunk& text = chunks_[index].text;
    if (text.size() <= kLongest) return;
    const auto findBreak = [&text](qsizetype at) {
        const qsizetype found = text.nextBreak(at);
        return found == text.size() ? -1 : found;
    };
    std::vector<Chunk> pieces;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype to = ChunkEnd(text.size(), from, findBreak);
        // One long line, or long lines only: nothing to split.
        if (from == 0 && to == text.size()) return;
        pieces.push_back({text.slice(from, to)});
        from = to;
    }
    chunks_[index] = std::move(pieces.front());
    chunks_.insert(chunks_.begin() + std::ptrdiff_t(index) + 1,
                   std::make_move_iterator(pieces.begin() + 1),
                   std::make_move_iterator(pieces.end()));
    renumberFrom(index);
}

void LogTextBuffer::renumberFrom(std::size_t index) {
    found_ = {};
    qsizetype start = 0;
    qsizetype line = 0;
    if (index > 0) {
        const Chunk& before = chunks_[index - 1];
        start = before.start + before.text.size();
        line = before.firstLine + before.text.lineBreaks();
    }
    for (std::size_t i = index; i < chunks_.size(); ++i) {
        chunks_[i].start = start;
        chunks_[i].firstLine = line;
        start += chunks_[i].text.size();
        line += chunks_[i].text.lineBreaks();
    }
    size_ = start;
    lineBreaks_ = line;
}
