#include "datalog/SaveKeeping.h"

#include "datalog/HeldFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace datalog {
namespace {

// Beside the journals, never taken for one: the journal's folder is read for files only.
const QString kSafekeepingFolder = QStringLiteral("saves");
const QString kTemporarySuffix = QStringLiteral(".temporary");
const QString kInPlaceSuffix = QStringLiteral(".in-place");
const QString kCopySuffix = QStringLiteral(".old");
// The last line of a whole record: a record cut by a kill has none and is never acted on.
const QByteArray kRecordEnd = "end";
constexpr qint64 kCopyPiece = qint64{1} << 20;

InPlaceStepWatcher watcher = nullptr;

void reached(InPlaceStep step, const QString& path) {
    if (watcher) watcher(step, path);
}

std::filesystem::path SystemPath(const QString& path) {
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

QString FolderIn(const QString& journalFolder) {
    return QDir(journalFolder).filePath(kSafekeepingFolder);
}

// One name per record, of this process: its number, and a random part for its many saves.
QString NewRecordStem(const QString& folder) {
    return QDir(folder).filePath(QString::number(ProcessNumber()) + u'-' +
                                 QString::number(QRandomGenerator::global()->generate64(), 36));
}

// Paths may hold any character, a line break too: each is one line of percent-encoded UTF-8.
QByteArray RecordLine(const QString& text) {
    return text.toUtf8().toPercentEncoding() + '\n';
}

// The lines of a whole record, its first saying what it is; nothing for a record cut short.
std::optional<QStringList> ReadRecord(HeldFile& record) {
    const std::optional<std::string> bytes = record.readAll();
    if (!bytes) return std::nullopt;
    QList<QByteArray> lines = QByteArray::fromStdString(*bytes).split('\n');
    if (lines.size() < 2 || lines.takeLast() != "" || lines.takeLast() != kRecordEnd)
        return std::nullopt;
    QStringList fields;
    for (const QByteArray& line : lines)
        fields.append(QString::fromUtf8(QByteArray::fromPercentEncoding(line)));
    return fields;
}

// Writes a record whole and flushes it, and its folder, so that it is there after a power cut
// before anything it names is done.
bool WriteRecord(HeldFile& record, const QString& folder, const QStringList& fields) {
    QByteArray bytes;
    for (const QString& field : fields)
        bytes += RecordLine(field);
    bytes += kRecordEnd + '\n';
    return record.write(bytes.toStdString()) && record.sync() && SyncFolder(SystemPath(folder));
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void refuse(const QString& path, const QString& folder, const QString& why) {
    const QString message =
        QStringLiteral(
            "文件 %1 只能原地改写；改写前须在 %2 留存它原来的内容，但%3。文件未保存，保持原样。")
            .arg(Native(path), Native(folder), why);
    throw std::runtime_error(message.toStdString());
}

QString CannotWrite() {
    return QStringLiteral("无法写入（%1）").arg(QString::fromUtf8(LastFailure()));
}

// The old contents of a file written in place, kept until the write is done.
class KeptContents {
public:
    // Throws the refusal when they cannot be kept.
    KeptContents(const QString& journalFolder, const QString& target);
    // The save has finished, or was undone: the record goes first, so that a kill in between
    // leaves a copy no record names, which the next start removes.
    void forget();
    // Writes the old contents back over the file.
    bool putBack() const;

private:
    QString folder_;
    QString target_;
    QString copyPath_;
    std::unique_ptr<HeldFile> record_;
    std::unique_ptr<HeldFile> copy_;
};

// The target's path is made absolute: the next start may run from another folder.
KeptContents::KeptContents(const QString& journalFolder, const QString& target)
    : folder_(FolderIn(journalFolder)), target_(QFileInfo(target).absoluteFilePath()) {
    if (!QDir().mkpath(folder_)) refuse(target_, folder_, CannotWrite());
    const QString stem = NewRecordStem(folder_);
    copyPath_ = stem + kCopySuffix;
    // Held from the first: a start meanwhile leaves the record and its copy alone.
    record_ = HeldFile::Create(SystemPath(stem + kInPlaceSuffix));
    if (!record_) refuse(target_, folder_, CannotWrite());
    reached(InPlaceStep::RecordMade, target_);

    const auto giveUp = [this](const QString& why) {
        if (copy_) copy_->remove();
        record_->remove();
        refuse(target_, folder_, why);
    };
    QFile source(target_);
    if (!source.open(QIODevice::ReadOnly))
        giveUp(QStringLiteral("无法读取它（%1）").arg(source.errorString()));
    // A copy that cannot fit is refused before it is written, not after it filled the disk.
    const qint64 room = QStorageInfo(folder_).bytesAvailable();
    if (room >= 0 && room < source.size())
        giveUp(QStringLiteral("那里的磁盘空间不足（需要 %1 字节，只剩 %2 字节）")
                   .arg(source.size())
                   .arg(room));
    copy_ = HeldFile::Create(SystemPath(copyPath_));
    if (!copy_) giveUp(CannotWrite());
    QByteArray piece;
    for (;;) {
        piece = source.read(kCopyPiece);
        if (piece.isEmpty()) break;
        if (!copy_->write(std::string_view(piece.constData(), std::size_t(piece.size()))))
            giveUp(CannotWrite());
    }
    if (source.error() != QFileDevice::NoError)
        giveUp(QStringLiteral("无法读取它（%1）").arg(source.errorString()));
    if (!copy_->sync()) giveUp(CannotWrite());
    reached(InPlaceStep::CopyWritten, target_);

    const std::optional<std::string> identity = FileIdentity(SystemPath(target_));
    if (!identity) giveUp(QStringLiteral("无法读取它"));
    if (!WriteRecord(*record_, folder_,
                     {QStringLiteral("in-place"), target_, QString::fromStdString(*identity),
                      QString::number(ProcessNumber())}))
        giveUp(CannotWrite());
    reached(InPlaceStep::RecordWritten, target_);
}

void KeptContents::forget() {
    record_->remove();
    SyncFolder(SystemPath(folder_));
    reached(InPlaceStep::RecordRemoved, target_);
    copy_->remove();
}

// Read through the copy's own handle: on Windows, holding it keeps every other open out.
bool KeptContents::putBack() const {
    const std::optional<std::string> bytes = copy_->readAll();
    return bytes &&
           WriteInPlace(target_, QByteArray::fromStdString(*bytes)) == ReplaceOutcome::Replaced;
}

// The files of the safekeeping folder whose names end in `suffix`, with the suffix cut off.
QStringList StemsEndingIn(const QString& folder, const QString& suffix) {
    QStringList stems;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({u'*' + suffix}, QDir::Files | QDir::Hidden))
        stems.append(dir.filePath(name.chopped(suffix.size())));
    return stems;
}

// A save killed while it wrote its file in place: the file gets its old contents back.
void UndoInPlaceSave(const QString& folder, const QString& stem, std::vector<QString>& said) {
    const std::unique_ptr<HeldFile> record = HeldFile::Take(SystemPath(stem + kInPlaceSuffix));
    if (!record) return; // a save still running, or one that just finished
    const QString copyPath = stem + kCopySuffix;
    const std::optional<QStringList> fields = ReadRecord(*record);
    if (!fields || fields->size() < 3 || fields->at(0) != QStringLiteral("in-place")) {
        // Killed before the copy was whole: the file was not touched yet.
        if (QFile::exists(copyPath) && QFile::remove(copyPath))
            said.push_back(QStringLiteral("Removed %1, an unfinished copy of a file a save was "
                                          "about to write in place.")
                               .arg(Native(copyPath)));
        record->remove();
        return;
    }
    const QString target = fields->at(1);
    const std::optional<std::string> identity = FileIdentity(SystemPath(target));
    if (!identity || QString::fromStdString(*identity) != fields->at(2)) {
        said.push_back(QStringLiteral("A save into %1 was interrupted, and that file has since "
                                      "been removed or replaced: its previous contents are kept "
                                      "in %2.")
                           .arg(Native(target), Native(copyPath)));
        return;
    }
    QFile copy(copyPath);
    const bool readable = copy.open(QIODevice::ReadOnly);
    const QByteArray bytes = readable ? copy.readAll() : QByteArray();
    if (!readable || copy.error() != QFileDevice::NoError ||
        WriteInPlace(target, bytes) != ReplaceOutcome::Replaced) {
        said.push_back(QStringLiteral("A save into %1 was interrupted, and its previous contents "
                                      "could not be put back: they are kept in %2.")
                           .arg(Native(target), Native(copyPath)));
        return;
    }
    record->remove();
    SyncFolder(SystemPath(folder));
    QFile::remove(copyPath);
    said.push_back(QStringLiteral("A save into %1 was interrupted: its previous contents were put "
                                  "back.")
                       .arg(Native(target)));
}

// A copy whose record is gone: its save finished, or was undone, before the copy was removed.
void RemoveUnnamedCopy(const QString& stem, std::vector<QString>& said) {
    if (QFile::exists(stem + kInPlaceSuffix)) return; // kept on purpose, said above
    const std::unique_ptr<HeldFile> copy = HeldFile::Take(SystemPath(stem + kCopySuffix));
    if (copy && copy->remove())
        said.push_back(QStringLiteral("Removed %1, the copy of a file an earlier save wrote.")
                           .arg(Native(stem + kCopySuffix)));
}

// The temporary of a save that was killed before it renamed or removed it.
void RemoveLeftTemporary(const QString& stem, std::vector<QString>& said) {
    const std::unique_ptr<HeldFile> record = HeldFile::Take(SystemPath(stem + kTemporarySuffix));
    if (!record) return;
    const std::optional<QStringList> fields = ReadRecord(*record);
    if (fields && fields->size() >= 2 && fields->at(0) == QStringLiteral("temporary")) {
        const QString temporary = fields->at(1);
        // Only ever a hidden name: a damaged record never costs a user's file.
        if (QFileInfo(temporary).fileName().startsWith(u'.') && QFile::exists(temporary) &&
            QFile::remove(temporary))
            said.push_back(QStringLiteral("Removed %1, a temporary file of an interrupted save.")
                               .arg(Native(temporary)));
    }
    record->remove();
}

} // namespace

RecordedTemporary::RecordedTemporary(std::unique_ptr<HeldFile> record)
    : record_(std::move(record)) {}

RecordedTemporary::~RecordedTemporary() {
    record_->remove();
}

std::unique_ptr<RecordedTemporary> RecordedTemporary::Record(const QString& journalFolder,
                                                             const QString& temporaryPath) {
    if (journalFolder.isEmpty()) return nullptr;
    const QString folder = FolderIn(journalFolder);
    if (!QDir().mkpath(folder)) return nullptr;
    std::unique_ptr<HeldFile> record =
        HeldFile::Create(SystemPath(NewRecordStem(folder) + kTemporarySuffix));
    if (!record) return nullptr;
    if (!WriteRecord(*record, folder,
                     {QStringLiteral("temporary"), QFileInfo(temporaryPath).absoluteFilePath(),
                      QString::number(ProcessNumber())})) {
        record->remove();
        return nullptr;
    }
    return std::unique_ptr<RecordedTemporary>(new RecordedTemporary(std::move(record)));
}

ReplaceOutcome WriteInPlaceKeepingTheOld(const QString& path, const QByteArray& bytes,
                                         const QString& journalFolder) {
    if (journalFolder.isEmpty()) return WriteInPlace(path, bytes);
    KeptContents kept(journalFolder, path);
    const ReplaceOutcome outcome = WriteInPlace(path, bytes);
    if (outcome == ReplaceOutcome::Replaced) reached(InPlaceStep::FileWritten, path);
    // A write that stopped midway left the file part new, part old; with the old put back the
    // save failed as any save fails. Put back or not, the record stays until the file is whole.
    if (outcome != ReplaceOutcome::WriteFailed || kept.putBack()) kept.forget();
    return outcome;
}

std::vector<QString> RestoreInterruptedSaves(const QString& journalFolder) {
    std::vector<QString> said;
    const QString folder = FolderIn(journalFolder);
    if (!QFileInfo(folder).isDir()) return said;
    for (const QString& stem : StemsEndingIn(folder, kInPlaceSuffix))
        UndoInPlaceSave(folder, stem, said);
    for (const QString& stem : StemsEndingIn(folder, kCopySuffix))
        RemoveUnnamedCopy(stem, said);
    for (const QString& stem : StemsEndingIn(folder, kTemporarySuffix))
        RemoveLeftTemporary(stem, said);
    return said;
}

void WatchInPlaceSteps(InPlaceStepWatcher newWatcher) {
    watcher = newWatcher;
}

} // namespace datalog
