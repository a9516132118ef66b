#pragma once

#include "logview/TextChunk.h"

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// The log's text with '\n' line breaks, kept near the size of its bytes: a log line of
// readings costs its own characters, one byte each, and a fraction of a byte of index,
// where a string of UTF-16 with a start for every line cost two and a half times as much.
//
// The text is held in chunks of whole lines, about kChunkLength characters each, in the
// form each chunk's characters allow (see TextChunk). The line index is sparse: a chunk
// knows where it starts and how many lines come before it, and a line within it is found by
// a scan for its breaks. Positions count UTF-16 code units (QChar), as in a QString of the
// same text, so callers see no difference in what a position or a line number means.
//
// A line is never split between chunks: every chunk but the last ends with a line break,
// and a line longer than a chunk makes a chunk of its own.
//
// lineStart(), lineEnd() and line() remember the line they found last, so they are for one
// thread at a time; the visits, text() and mid() change nothing.
class LogTextBuffer {
public:
    static constexpr qsizetype kChunkLength = 4096;

    LogTextBuffer();

    // Texts come in with '\n' line breaks (see datalog/LineBreaks.h).
    void assign(QStringView text);
    // The same text as UTF-8 bytes, taken in one pass: a large log read from a file comes
    // in without ever being held whole as UTF-16.
    void assignUtf8(QByteArrayView utf8);
    // Adds UTF-8 text with '\n' line breaks at the end, in chunks of its own as assignUtf8 makes
    // them: a log read from a file a piece at a time is built up without being held whole at
    // all. Where the text so far does not end with a line break, the piece is inserted as text.
    void appendUtf8(QByteArrayView utf8);
    // Returns the length inserted. At the end this costs only the appended text, however
    // long the log.
    qsizetype insert(qsizetype position, QStringView text);
    void remove(qsizetype position, qsizetype count);

    qsizetype size() const { return size_; }
    // The whole text, built on each call: as long as the text. Nothing that runs once per
    // reading may ask for it.
    QString text() const { return mid(0, size_); }
    // `count` characters from `position` on; all the rest where `count` is negative or
    // more than there are.
    QString mid(qsizetype position, qsizetype count) const;
    QChar at(qsizetype position) const;
    bool endsWithLineBreak() const { return chunks_.back().text.endsWithLineBreak(); }

    // At least one: an empty text, or one ending in a line break, has an empty last line.
    qsizetype lineCount() const { return lineBreaks_ + 1; }
    qsizetype lineStart(qsizetype line) const;
    qsizetype lineEnd(qsizetype line) const;
    QString line(qsizetype line) const;
    qsizetype lineOf(qsizetype position) const;

    // Visits the first `lines` lines (all lineCount() of them when negative), each without
    // its line break, until `visit` returns false. No more than a chunk is converted at a
    // time, and a line's view lasts for its call.
    void forEachLine(const std::function<bool(QStringView line)>& visit,
                     qsizetype lines = -1) const;
    void forEachLineUtf8(const std::function<bool(QByteArrayView line)>& visit,
                         qsizetype lines = -1) const;

    // How many chunks hold the text: for tests and benchmarks.
    qsizetype chunkCount() const { return qsizetype(chunks_.size()); }

private:
    struct Chunk {
        TextChunk text;
        qsizetype start = 0;     // the position of its first character
        qsizetype firstLine = 0; // the line its first character is on
    };

    // The chunk that holds `position`; the last one for the end of the text.
    std::size_t chunkAt(qsizetype position) const;
    std::size_t chunkOfLine(qsizetype line) const;
    // Where `line` starts within chunk `index`, the chunk that holds it.
    qsizetype offsetOfLine(std::size_t index, qsizetype line) const;

    static void AddUtf8Chunks(QByteArrayView utf8, std::vector<Chunk>& chunks);
    void setChunks(std::vector<Chunk> chunks);
    // After an edit of chunk `index`: no empty chunk among others, a small one joined to a
    // neighbour, a long one split, and every chunk from there on numbered again.
    void settle(std::size_t index);
    void splitIfLong(std::size_t index);
    void renumberFrom(std::size_t index);

    std::vector<Chunk> chunks_; // never empty
    qsizetype size_ = 0;
    qsizetype lineBreaks_ = 0;

    // The line found last. A look-up of a line near it in its chunk scans from there: a paint
    // asks for the rows' lines one after another, several times each, and a move up a page
    // for the lines one before another. Forgotten at every change of the text.
    struct FoundLine {
        qsizetype line = -1;
        std::size_t chunk = 0;
        qsizetype offset = 0;
    };
    mutable FoundLine found_;
};
