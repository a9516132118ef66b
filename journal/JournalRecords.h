#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace journal {

// A journal is a file of records, each with its length, its type and a CRC-32C of both and of
// what it holds, so that a start trusts a journal exactly up to its first record that does not
// check: a record cut by a crash, zeroed by a file system after a power cut, or left on the disk
// by an older file never comes back as a reading. The first record names the run; every later
// record's checksum is seeded from the run's id, so a record of another journal never checks.
//
// Little-endian throughout: the magic, then [u32 length][u8 type][payload][u32 crc].

// What a journal of records starts with; an older program's journal of plain text never does.
QByteArrayView JournalMagic();
bool StartsAsRecords(QByteArrayView firstBytes);

enum class RecordType : std::uint8_t {
    Header = 1,       // the run: format version, id, start, sensor kind
    Reading = 2,      // a reading and the log's text it added
    Appended = 3,     // other text added at the log's end (a restore; a long text's next piece)
    WholeText = 4,    // the log's whole text from here on (an edit, an open, a rewrite)
    Saved = 5,        // everything so far is saved (in the window's file, or the --log file)
    Acknowledged = 6, // the broker acknowledged every sample below this number
    Edit = 7,         // the operator replaced a stretch of the log's text with another
};

enum class TextKind : std::uint8_t { Edit = 0, Open = 1, Rewrite = 2 };

inline constexpr std::uint16_t kFormatVersion = 1;
// A long text goes in pieces of at most this; a record longer than the largest is damage.
inline constexpr qsizetype kTextPieceBytes = qsizetype{1} << 20;
inline constexpr std::uint32_t kMaxPayload = std::uint32_t(kTextPieceBytes) + 1024;

struct RunIdentity {
    std::array<std::uint8_t, 16> id{};
    std::int64_t startedMs = 0; // since the epoch, UTC
    std::int32_t utcOffsetSeconds = 0;
    std::uint8_t sensorKind = 0; // 0 distance, 1 temperature

    // A run of now, with an id of its own.
    static RunIdentity New(std::int64_t startedMs, std::int32_t utcOffsetSeconds,
                           std::uint8_t sensorKind);
    std::uint32_t salt() const;
    bool operator==(const RunIdentity&) const = default;
};

// An edit of the log's text, as the record holds it. Positions and lengths count UTF-16 code
// units, as the log's own text does, so that replaying it needs no conversion of the text.
struct RecordedEdit {
    std::uint64_t position = 0;      // where the edit begins, in the text before it
    std::uint64_t removed = 0;       // how much of the text it took out from there
    std::uint64_t removedBreaks = 0; // how many line breaks were among what it took out
    std::uint64_t savedLines = 0;    // lines before it that are still as saved
    bool endsInBreak = true;         // whether the text ends with a line break after it
    bool operator==(const RecordedEdit&) const = default;
};

struct RecordedReading {
    std::uint64_t sample = 0;
    std::int64_t msSinceEpoch = 0;
    std::int32_t utcOffsetSeconds = 0;
    float value1 = 0.0f;
    std::optional<float> value2; // the second value the operator sees, when there is one
    bool operator==(const RecordedReading&) const = default;
};

// Each appends whole records to `out`. `utf8` is the log's text, '\n' breaks.
void AppendMagicAndHeader(QByteArray& out, const RunIdentity& run);
void AppendReading(QByteArray& out, std::uint32_t salt, const RecordedReading& reading,
                   QByteArrayView utf8);
void AppendText(QByteArray& out, std::uint32_t salt, QByteArrayView utf8);
void AppendWholeText(QByteArray& out, std::uint32_t salt, TextKind kind, std::uint64_t savedLines,
                     QByteArrayView utf8);
// `logPath` and `logBytes`: for the log file of a run with no window, how long it was when
// everything before this record was known on its disk; empty and -1 for the window's saves.
void AppendSaved(QByteArray& out, std::uint32_t salt, QByteArrayView logPath = {},
                 std::int64_t logBytes = -1);
void AppendAcknowledged(QByteArray& out, std::uint32_t salt, std::uint64_t samples);
// One edit, whatever the log's size: the inserted text and a few numbers. Text longer than a
// record holds goes in several records, each an insertion where the one before ended; `sizeAfter`
// is the text's length after the edit, which says where its end lies meanwhile.
void AppendEdit(QByteArray& out, std::uint32_t salt, const RecordedEdit& edit,
                QStringView inserted, std::uint64_t sizeAfter);

struct Record {
    RecordType type = RecordType::Header;
    QByteArray payload;
    qint64 offset = 0; // where it starts in the file
};

// A journal's records in order, read a large piece at a time, up to the first that does not
// check. The device is read from where it stands, which is the file's start.
class RecordReader {
public:
    explicit RecordReader(QIODevice& device);

    // False at the end, or at the first record that is cut, damaged or of another journal.
    bool next(Record& record);
    // Reads on from `offset`, where a record known good starts (after the header).
    bool seek(qint64 offset);

    bool isRecords() const { return records_; }
    const RunIdentity& identity() const { return identity_; }
    // How much of the file is good records (with the magic), and whether anything follows.
    qint64 goodEnd() const { return goodEnd_; }
    bool damaged() const { return damaged_; }

private:
    bool fill(qsizetype wanted);
    bool readRecord(Record& record, std::uint32_t salt);

    QIODevice& device_;
    QByteArray buffer_;
    qsizetype at_ = 0;
    qint64 bufferOffset_ = 0; // the file offset of buffer_[0]
    bool records_ = false;
    RunIdentity identity_;
    std::uint32_t salt_ = 0;
    qint64 goodEnd_ = 0;
    bool damaged_ = false;
    bool ended_ = false;
};

// A record's payload read back; false for one that does not hold what its type says.
bool ParseReading(const QByteArray& payload, RecordedReading& reading, QByteArrayView& utf8);
bool ParseWholeText(const QByteArray& payload, TextKind& kind, std::uint64_t& savedLines,
                    QByteArrayView& utf8);
bool ParseSaved(const QByteArray& payload, QByteArrayView& logPath, std::int64_t& logBytes);
bool ParseAcknowledged(const QByteArray& payload, std::uint64_t& sample);
bool ParseEdit(const QByteArray& payload, RecordedEdit& edit, QByteArrayView& insertedUtf8);

} // namespace journal
