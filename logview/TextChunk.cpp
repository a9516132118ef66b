#include "logview/TextChunk.h"

#include "datalog/Utf8Text.h"

#include <QLatin1String>

#include <algorithm>
#include <cstring>

namespace {

bool IsAscii(const char* bytes, qsizetype size) {
    unsigned char seen = 0;
    for (qsizetype i = 0; i < size; ++i)
        seen |= static_cast<unsigned char>(bytes[i]);
    return seen < 0x80;
}

qsizetype CountBreaks(QStringView text) {
    return std::count(text.utf16(), text.utf16() + text.size(), u'\n');
}

} // namespace

TextChunk::TextChunk(QStringView text) : breaks_(CountBreaks(text)) {
    if (IsLatin1(text)) {
        narrow8_ = text.toLatin1();
    } else {
        wide16_ = text.toString();
        wide_ = true;
    }
}

TextChunk TextChunk::fromUtf8(QByteArrayView utf8) {
    // A chunk may start with a U+FEFF of its text, which QString::fromUtf8 would drop.
    if (!IsAscii(utf8.data(), utf8.size())) return TextChunk(datalog::DecodedUtf8(utf8));
    // ASCII is the same in UTF-8 and Latin-1: taken over as it is.
    TextChunk chunk;
    chunk.narrow8_ = utf8.toByteArray();
    chunk.breaks_ = std::count(utf8.begin(), utf8.end(), '\n');
    return chunk;
}

QChar TextChunk::at(qsizetype offset) const {
    return wide_ ? wide16_[offset] : QChar(char16_t(static_cast<unsigned char>(narrow8_[offset])));
}

qsizetype TextChunk::nextBreak(qsizetype from) const {
    if (wide_) {
        const qsizetype found = wide16_.indexOf(u'\n', from);
        return found < 0 ? wide16_.size() : found;
    }
    if (from >= narrow8_.size()) return narrow8_.size();
    const char* begin = narrow8_.constData();
    const void* found = std::memchr(begin + from, '\n', size_t(narrow8_.size() - from));
    return found ? static_cast<const char*>(found) - begin : narrow8_.size();
}

qsizetype TextChunk::afterBreaks(qsizetype from, qsizetype count) const {
    for (; count > 0; --count) {
        from = nextBreak(from);
        if (from == size()) return from;
        ++from;
    }
    return from;
}

qsizetype TextChunk::startOfLineBefore(qsizetype from, qsizetype count) const {
    // Back over the break that ends each line before, one more than `count`.
    for (qsizetype i = from - 1; i >= 0; --i)
        if (at(i) == u'\n' && count-- == 0) return i + 1;
    return 0;
}

qsizetype TextChunk::breaksIn(qsizetype from, qsizetype to) const {
    if (wide_) return CountBreaks(QStringView(wide16_).sliced(from, to - from));
    return std::count(narrow8_.constData() + from, narrow8_.constData() + to, '\n');
}

void TextChunk::appendTo(QString& out, qsizetype from, qsizetype to) const {
    if (wide_)
        out.append(QStringView(wide16_).sliced(from, to - from));
    else
        out.append(QLatin1String(narrow8_.constData() + from, to - from));
}

QString TextChunk::toString(qsizetype from, qsizetype to) const {
    if (wide_) return wide16_.sliced(from, to - from);
    return QString::fromLatin1(narrow8_.constData() + from, to - from);
}

QStringView TextChunk::view(qsizetype from, qsizetype to, std::vector<char16_t>& scratch) const {
    if (wide_) return QStringView(wide16_).sliced(from, to - from);
    scratch.resize(size_t(to - from));
    const char* bytes = narrow8_.constData() + from;
    for (size_t i = 0; i < scratch.size(); ++i)
        scratch[i] = static_cast<unsigned char>(bytes[i]);
    return QStringView(scratch.data(), to - from);
}

QByteArrayView TextChunk::utf8(qsizetype from, qsizetype to, QByteArray& scratch) const {
    if (wide_) {
        scratch = QStringView(wide16_).sliced(from, to - from).toUtf8();
        return scratch;
    }
    const char* bytes = narrow8_.constData() + from;
    if (IsAscii(bytes, to - from)) return QByteArrayView(bytes, to - from);
    scratch = QLatin1String(bytes, to - from).toString().toUtf8();
    return scratch;
}

void TextChunk::insert(qsizetype offset, QStringView text) {
    if (text.isEmpty()) return;
    if (!wide_ && !IsLatin1(text)) widen();
    breaks_ += CountBreaks(text);
    if (wide_) {
        wide16_.insert(offset, text);
        return;
    }
    // Made room for in place: an append grows the piece as a string grows, by more than
    // it needs, so that a tick's line costs only its own characters.
    narrow8_.insert(offset, text.size(), '\0');
    char* bytes = narrow8_.data() + offset;
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text[i].unicode());
}

void TextChunk::remove(qsizetype offset, qsizetype count) {
    if (count <= 0) return;
    breaks_ -= breaksIn(offset, offset + count);
    if (!wide_) {
        narrow8_.remove(offset, count);
        return;
    }
    wide16_.remove(offset, count);
    narrowIfPossible();
}

void TextChunk::append(const TextChunk& other, qsizetype from) {
    const qsizetype to = other.size();
    if (from >= to) return;
    if (other.wide_) {
        insert(size(), QStringView(other.wide16_).sliced(from, to - from));
        return;
    }
    breaks_ += other.breaksIn(from, to);
    if (wide_)
        wide16_.append(QLatin1String(other.narrow8_.constData() + from, to - from));
    else
        narrow8_.append(other.narrow8_.constData() + from, to - from);
}

TextChunk TextChunk::slice(qsizetype from, qsizetype to) const {
    if (wide_) return TextChunk(QStringView(wide16_).sliced(from, to - from));
    TextChunk piece;
    piece.narrow8_ = QByteArray(narrow8_.constData() + from, to - from);
    piece.breaks_ = breaksIn(from, to);
    return piece;
}

void TextChunk::squeeze() {
    narrow8_.squeeze();
    wide16_.squeeze();
}

void TextChunk::widen() {
    wide16_ = QString::fromLatin1(narrow8_);
    narrow8_ = QByteArray();
    wide_ = true;
}

void TextChunk::narrowIfPossible() {
    if (!IsLatin1(wide16_)) return;
    narrow8_ = QStringView(wide16_).toLatin1();
    wide16_ = QString();
    wide_ = false;
}

// Without an early exit, so that the compiler can take many characters at a time.
bool IsLatin1(QStringView text) {
    char16_t seen = 0;
    for (const QChar c : text)
        seen |= c.unicode();
    return seen < 0x100;
}
