/*
 * Encodes journal records and reads them back. Each Append function frames its payload the same
 * way: BeginRecord writes a length placeholder and the type, and EndRecord patches in the length
 * and adds a CRC-32C. The CRC is seeded with 0 for the header and with the run's salt for every
 * other record. RecordReader buffers the device in large pieces and checks each frame's length,
 * type and CRC. It stops for good at the first frame that fails, and goodEnd marks the offset past
 * the last good record. The Parse functions decode payloads through Fields, whose reads fail
 * softly past the end.
 */
#include "journal/JournalRecords.h"

#include "journal/Crc32c.h"

#include <QRandomGenerator>

#include <algorithm>
#include <bit>
#include <cstring>

namespace journal {
namespace {

constexpr char kMagic[8] = {'\x89', 'P', '1', 'J', 'R', 'N', 'L', '\n'};
// A payload of n bytes takes n + 9 bytes in the file.
constexpr qsizetype kRecordFrame = 4 + 1 + 4; // length, type, crc
// The least fill asks of the device per read, so small records do not cost a read each.
constexpr qsizetype kReadPiece = qsizetype{1} << 20;

// Writes the low byte first. Going through the unsigned type keeps the shifts defined for negative
// values: the uint32 value 0x01020304 becomes bytes 04 03 02 01.
template <typename T> void Put(QByteArray& out, T value) {
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.append(static_cast<char>(bits & 0xFFu));
        bits = static_cast<U>(bits >> 8);
    }
}

// Stores the float's exact bits, so getFloat gives back the same value, NaN included.
void PutFloat(QByteArray& out, float value) {
    Put(out, std::bit_cast<std::uint32_t>(value));
}

// Reads the payload's fields in turn; any read past its end makes the whole parse fail.
class Fields {
public:
    // Holds a reference, so the payload must outlive the Fields and any view that rest() returns.
    explicit Fields(const QByteArray& payload) : bytes_(payload) {}
    template <typename T> T get() {
        using U = std::make_unsigned_t<T>;
        U bits = 0;
        // Once a read fails, ok_ stays false even if later, smaller reads fit, so one short field
        // fails the whole parse.
        if (at_ + qsizetype(sizeof(T)) > bytes_.size()) {
            ok_ = false;
            return T{};
        }
        // The inverse of Put: byte i supplies bits 8*i and up.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits = static_cast<U>(
                bits | static_cast<U>(static_cast<U>(static_cast<unsigned char>(bytes_[at_ + i]))
                                      << (8 * i)));
        at_ += qsizetype(sizeof(T));
        return static_cast<T>(bits);
    }
    float getFloat() { return std::bit_cast<float>(get<std::uint32_t>()); }
    QByteArrayView rest() const {
        return QByteArrayView(bytes_.constData() + std::min(at_, bytes_.size()),
                              bytes_.size() - std::min(at_, bytes_.size()));
    }
    bool ok() const { return ok_; }

private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// Caps a text at `size` bytes; a shorter text is returned whole.
QByteArrayView Head(QByteArrayView bytes, qsizetype size) {
    return bytes.first(std::min(size, bytes.size()));
}

// The caller must make sure four bytes are there to read.
std::uint32_t Get32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

// Frames the payload already appended to `out` from `start` + 5 on.
void BeginRecord(QByteArray& out, RecordType type) {
    // A zero length for now; EndRecord writes the real one once the payload is in.
    Put<std::uint32_t>(out, 0);
    Put(out, static_cast<std::uint8_t>(type));
}

void EndRecord(QByteArray& out, qsizetype start, std::uint32_t salt) {
    // The payload is everything after the 5 bytes of length and type. For example, an Acknowledged
    // record begun at 100 ends at 113 after its 8-byte sample, so its length is 113 - 100 - 5 = 8.
    const auto length = static_cast<std::uint32_t>(out.size() - start - 5);
    for (int i = 0; i < 4; ++i)
        out[start + i] = static_cast<char>((length >> (8 * i)) & 0xFFu);
    // The CRC covers the length, the type and the payload, which is the 5 + length bytes the
    // reader checks.
    Put(out, Crc32c(out.constData() + start, std::size_t(out.size() - start), salt));
}

// This relies on the types being numbered without gaps from Header to Edit; any other byte is read
// as damage.
bool KnownType(std::uint8_t type) {
    return type >= std::uint8_t(RecordType::Header) &&
           type <= std::uint8_t(RecordType::Edit);
}

} // namespace

QByteArrayView JournalMagic() {
    return QByteArrayView(kMagic, sizeof kMagic);
}

bool StartsAsRecords(QByteArrayView firstBytes) {
    return firstBytes.startsWith(JournalMagic());
}

RunIdentity RunIdentity::New(std::int64_t startedMs, std::int32_t utcOffsetSeconds,
                             std::uint8_t sensorKind) {
    RunIdentity run;
    // Fills the 16-byte id with four 32-bit words from the system generator; the end pointer is
    // one past the id.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(run.id.data()),
                                         reinterpret_cast<quint32*>(run.id.data() + 16));
    run.startedMs = startedMs;
    run.utcOffsetSeconds = utcOffsetSeconds;
    run.sensorKind = sensorKind;
    return run;
}

std::uint32_t RunIdentity::salt() const {
    // Never 0, the header's own seed.
    return Crc32c(id.data(), id.size()) | 1u;
}

void AppendMagicAndHeader(QByteArray& out, const RunIdentity& run) {
    // The magic stands outside any frame, so no CRC covers it.
    out.append(kMagic, sizeof kMagic);
    const qsizetype start = out.size();
    BeginRecord(out, RecordType::Header);
    // The field order must match what RecordReader's constructor reads: version, 16 id bytes,
    // start, offset, sensor kind.
    Put(out, kFormatVersion);
    out.append(reinterpret_cast<const char*>(run.id.data()), qsizetype(run.id.size()));
    Put(out, run.startedMs);
    Put(out, run.utcOffsetSeconds);
    Put(out, run.sensorKind);
    // Seeded with 0, because a reader learns the salt only from this record's id.
    EndRecord(out, start, 0);
}

void AppendReading(QByteArray& out, std::uint32_t salt, const RecordedReading& reading,
                   QByteArrayView utf8) {
    const qsizetype start = out.size();
    BeginRecord(out, RecordType::Reading);
    Put(out, reading.sample);
    Put(out, reading.msSinceEpoch);
    Put(out, reading.utcOffsetSeconds);
    PutFloat(out, reading.value1);
    // An absent second value is written as flag 0 and 0.0f, so the fields always take 29 bytes.
    // With at most one piece of text, the payload stays under kMaxPayload.
    Put<std::uint8_t>(out, reading.value2 ? 1 : 0);
    PutFloat(out, reading.value2.value_or(0.0f));
    out.append(Head(utf8, kTextPieceBytes));
    EndRecord(out, start, salt);
}

void AppendText(QByteArray& out, std::uint32_t salt, QByteArrayView utf8) {
    // An empty text writes no record. A 2.5 MiB text writes three records of 1, 1 and 0.5 MiB.
    for (qsizetype at = 0; at < utf8.size(); at += kTextPieceBytes) {
        const qsizetype start = out.size();
        BeginRecord(out, RecordType::Appended);
        out.append(Head(utf8.sliced(at), kTextPieceBytes));
        EndRecord(out, start, salt);
    }
}

void AppendWholeText(QByteArray& out, std::uint32_t salt, TextKind kind, std::uint64_t savedLines,
                     QByteArrayView utf8) {
    const qsizetype start = out.size();
    BeginRecord(out, RecordType::WholeText);
    Put(out, static_cast<std::uint8_t>(kind));
    Put(out, savedLines);
    const QByteArrayView first = Head(utf8, kTextPieceBytes);
    out.append(first);
    EndRecord(out, start, salt);
    // The first piece rides in the WholeText record and the rest follow as Appended records. A
    // reader starts its text anew at WholeText and then adds what follows.
    AppendText(out, salt, utf8.sliced(first.size()));
}

void AppendSaved(QByteArray& out, std::uint32_t salt, QByteArrayView logPath,
                 std::int64_t logBytes) {
    const qsizetype start = out.size();
    BeginRecord(out, RecordType::Saved);
    Put(out, logBytes);
    out.append(Head(logPath, kTextPieceBytes));
    EndRecord(out, start, salt);
}

void AppendAcknowledged(QByteArray& out, std::uint32_t salt, std::uint64_t sample) {
    const qsizetype start = out.size();
    BeginRecord(out, RecordType::Acknowledged);
    Put(out, sample);
    EndRecord(out, start, salt);
}

void AppendEdit(QByteArray& out, std::uint32_t salt, const RecordedEdit& edit,
                QStringView inserted, std::uint64_t sizeAfter) {
    // A UTF-16 code unit takes at most three bytes of UTF-8, so a piece this long always fits.
    constexpr qsizetype kPieceUnits = kTextPieceBytes / 3;
    const std::uint64_t insertedAt = edit.position;
    // Whether the insertion reaches the text's end after the edit. For example, 5 units inserted
    // at position 10 with sizeAfter 15 do.
    const bool endsTheText = insertedAt + std::uint64_t(inserted.size()) == sizeAfter;
    qsizetype from = 0;
    // A do-while, so an edit that only removes still writes one record.
    do {
        qsizetype to = std::min(inserted.size(), from + kPieceUnits);
        // A high surrogate at the cut moves the cut back one unit, so the pair starts the next
        // piece.
        if (to < inserted.size() && inserted[to - 1].isHighSurrogate()) --to; // keep a pair whole
        const QStringView piece = inserted.sliced(from, to - from);
        RecordedEdit part = edit;
        // Each later piece is an insertion where the one before ended, counted in UTF-16 units.
        part.position = insertedAt + std::uint64_t(from);
        // Only the first piece removes anything; later pieces only insert.
        if (from > 0) part.removed = part.removedBreaks = 0;
        // Until the last piece is in, the text ends where the edit left it, or with this piece.
        if (to < inserted.size() && endsTheText) part.endsInBreak = piece.endsWith(u'\n');
        const qsizetype start = out.size();
        BeginRecord(out, RecordType::Edit);
        Put(out, part.position);
        Put(out, part.removed);
        Put(out, part.removedBreaks);
        Put(out, part.savedLines);
        Put<std::uint8_t>(out, part.endsInBreak ? 1 : 0);
        out.append(piece.toUtf8());
        EndRecord(out, start, salt);
        from = to;
    } while (from < inserted.size());
}

RecordReader::RecordReader(QIODevice& device) : device_(device) {
    // Short of the magic, the reader ends at once. isRecords() then stays false, and damaged() is
    // true for any file that is not empty.
    if (!fill(sizeof kMagic) || !StartsAsRecords(QByteArrayView(buffer_).sliced(at_))) {
        ended_ = true;
        damaged_ = !buffer_.isEmpty();
        return;
    }
    records_ = true;
    at_ += sizeof kMagic;
    Record header;
    // The header is read with seed 0, matching AppendMagicAndHeader.
    if (!readRecord(header, 0) || header.type != RecordType::Header) {
        ended_ = true;
        damaged_ = true;
        return;
    }
    Fields read(header.payload);
    const auto version = read.get<std::uint16_t>();
    for (std::uint8_t& byte : identity_.id)
        byte = read.get<std::uint8_t>();
    identity_.startedMs = read.get<std::int64_t>();
    identity_.utcOffsetSeconds = read.get<std::int32_t>();
    identity_.sensorKind = read.get<std::uint8_t>();
    // A later format's journal is not ours to read; it stays for the program that wrote it.
    if (!read.ok() || version != kFormatVersion) {
        ended_ = true;
        damaged_ = true;
        return;
    }
    // The salt is known only from here on; every next() checks with it.
    salt_ = identity_.salt();
    // The good part so far is the magic plus the header frame.
    goodEnd_ = bufferOffset_ + at_;
}

// Discards the bytes already consumed and moves bufferOffset_ on by as many. For example, with at_
// 900 in a 1000-byte buffer and 9 wanted, 100 bytes stay and at least 1 MiB more is read.
bool RecordReader::fill(qsizetype wanted) {
    if (buffer_.size() - at_ >= wanted) return true;
    buffer_.remove(0, at_);
    bufferOffset_ += at_;
    at_ = 0;
    while (buffer_.size() < wanted) {
        const qsizetype had = buffer_.size();
        const qsizetype more = std::max(kReadPiece, wanted - had);
        buffer_.resize(had + more);
        const qint64 read = device_.read(buffer_.data() + had, more);
        // Shrinks back to what was read; an error counts as nothing read. It returns false with
        // whatever came in kept.
        buffer_.resize(had + std::max<qint64>(read, 0));
        if (read <= 0) return false;
    }
    return true;
}

bool RecordReader::readRecord(Record& record, std::uint32_t salt) {
    // With nothing left, the end is clean; a partial frame header left behind is damage.
    if (!fill(5)) {
        damaged_ = buffer_.size() > at_;
        return false;
    }
    const std::uint32_t length = Get32(buffer_.constData() + at_);
    const auto type = static_cast<std::uint8_t>(buffer_[at_ + 4]);
    // The length is checked before fill, so a damaged length never makes the reader buffer
    // gigabytes.
    if (length > kMaxPayload || !KnownType(type) || !fill(kRecordFrame + qsizetype(length))) {
        damaged_ = true;
        return false;
    }
    const char* start = buffer_.constData() + at_;
    // A record written with another run's salt fails here.
    if (Crc32c(start, 5 + std::size_t(length), salt) != Get32(start + 5 + length)) {
        damaged_ = true;
        return false;
    }
    record.type = static_cast<RecordType>(type);
    // The payload is copied, so the record outlives later buffer moves.
    record.payload = QByteArray(start + 5, length);
    record.offset = bufferOffset_ + at_;
    at_ += kRecordFrame + qsizetype(length);
    return true;
}

bool RecordReader::next(Record& record) {
    // Once ended, the reader stays so until seek.
    if (ended_) return false;
    if (!readRecord(record, salt_)) {
        ended_ = true;
        return false;
    }
    if (record.type == RecordType::Header) { // a second run's start inside a journal: damage
        damaged_ = true;
        ended_ = true;
        return false;
    }
    // goodEnd moves only past records that checked.
    goodEnd_ = bufferOffset_ + at_;
    return true;
}

bool RecordReader::seek(qint64 offset) {
    // Only a records journal can seek. The offset must be where a frame starts, since nothing but
    // the CRC checks it. goodEnd_ and damaged_ keep their values.
    if (!records_ || !device_.seek(offset)) return false;
    buffer_.clear();
    at_ = 0;
    bufferOffset_ = offset;
    ended_ = false;
    return true;
}

// utf8 views into payload, which must outlive it. The fields are read in AppendReading's order.
bool ParseReading(const QByteArray& payload, RecordedReading& reading, QByteArrayView& utf8) {
    Fields read(payload);
    reading.sample = read.get<std::uint64_t>();
    reading.msSinceEpoch = read.get<std::int64_t>();
    reading.utcOffsetSeconds = read.get<std::int32_t>();
    reading.value1 = read.getFloat();
    // Any nonzero byte counts as present.
    const bool hasSecond = read.get<std::uint8_t>() != 0;
    const float second = read.getFloat();
    reading.value2 = hasSecond ? std::optional<float>(second) : std::nullopt;
    utf8 = read.rest();
    return read.ok();
}

bool ParseWholeText(const QByteArray& payload, TextKind& kind, std::uint64_t& savedLines,
                    QByteArrayView& utf8) {
    Fields read(payload);
    const auto rawKind = read.get<std::uint8_t>();
    savedLines = read.get<std::uint64_t>();
    utf8 = read.rest();
    // kind is set even when out of range, so callers must heed the return value.
    kind = static_cast<TextKind>(rawKind);
    return read.ok() && rawKind <= std::uint8_t(TextKind::Rewrite);
}

bool ParseSaved(const QByteArray& payload, QByteArrayView& logPath, std::int64_t& logBytes) {
    Fields read(payload);
    logBytes = read.get<std::int64_t>();
    logPath = read.rest();
    return read.ok();
}

bool ParseAcknowledged(const QByteArray& payload, std::uint64_t& sample) {
    Fields read(payload);
    sample = read.get<std::uint64_t>();
    return read.ok();
}

bool ParseEdit(const QByteArray& payload, RecordedEdit& edit, QByteArrayView& insertedUtf8) {
    Fields read(payload);
    edit.position = read.get<std::uint64_t>();
    edit.removed = read.get<std::uint64_t>();
    edit.removedBreaks = read.get<std::uint64_t>();
    edit.savedLines = read.get<std::uint64_t>();
    const auto endsInBreak = read.get<std::uint8_t>();
    edit.endsInBreak = endsInBreak != 0;
    insertedUtf8 = read.rest();
    // A flag must be 0 or 1, and each removed break is one removed unit, so removedBreaks cannot
    // exceed removed.
    return read.ok() && endsInBreak <= 1 && edit.removedBreaks <= edit.removed;
}

} // namespace journal
