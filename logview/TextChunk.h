#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

#include <vector>

// Every character of `text` fits in one byte (Latin-1).
bool IsLatin1(QStringView text);

// A piece of the log's text: one byte a character (Latin-1) while every character in it
// fits in one, which log lines of readings always do, and two (UTF-16) from the first one
// that does not, such as an operator's note in Chinese. Offsets count UTF-16 code units in
// either form, as QString does, so nothing outside learns which form a piece is in. A piece
// also counts its line breaks: its buffer's sparse line index adds them up.
class TextChunk {
public:
    TextChunk() = default;
    explicit TextChunk(QStringView text);
    // Malformed UTF-8 becomes U+FFFD, as in QString::fromUtf8; a U+FEFF is kept as a character
    // (see datalog/Utf8Text.h).
    static TextChunk fromUtf8(QByteArrayView utf8);

    qsizetype size() const { return wide_ ? wide16_.size() : narrow8_.size(); }
    bool isWide() const { return wide_; }
    qsizetype lineBreaks() const { return breaks_; }
    QChar at(qsizetype offset) const;
    bool endsWithLineBreak() const { return size() > 0 && at(size() - 1) == u'\n'; }

    // Where the first '\n' at or after `from` is; size() if there is none.
    qsizetype nextBreak(qsizetype from) const;
    // Just after the `count`-th '\n' from `from` on; size() if there are fewer.
    qsizetype afterBreaks(qsizetype from, qsizetype count) const;
    // The start of the line `count` lines before the one that starts at `from`; 0 if there
    // are fewer.
    qsizetype startOfLineBefore(qsizetype from, qsizetype count) const;
    qsizetype breaksIn(qsizetype from, qsizetype to) const;

    void appendTo(QString& out, qsizetype from, qsizetype to) const;
    QString toString(qsizetype from, qsizetype to) const;
    // The characters [from, to) as UTF-16: a view of the piece itself where it is kept in
    // that form, else of `scratch`, which is reused from call to call.
    QStringView view(qsizetype from, qsizetype to, std::vector<char16_t>& scratch) const;
    // The same as UTF-8: a view of the piece itself where it is ASCII, else of `scratch`.
    QByteArrayView utf8(qsizetype from, qsizetype to, QByteArray& scratch) const;

    void insert(qsizetype offset, QStringView text);
    void remove(qsizetype offset, qsizetype count);
    // `other`'s characters from `from` on, added at the end.
    void append(const TextChunk& other, qsizetype from = 0);
    TextChunk slice(qsizetype from, qsizetype to) const;
    // Gives back the room kept for growing at the end.
    void squeeze();

private:
    void widen();
    // After a removal a piece may hold no wide character any more.
    void narrowIfPossible();

    QByteArray narrow8_;
    QString wide16_;
    qsizetype breaks_ = 0;
    bool wide_ = false;
};
