#pragma once

#include <QByteArray>
#include <QImage>

#include <string>
#include <vector>

// Reads Enhanced Metafiles independently of the writer, field by field at the offsets the format
// defines, so the tests can check what a reader would find.
struct EmfRecord {
    quint32 type = 0;
    quint32 size = 0;
    qsizetype offset = 0;
};

struct EmfWalk {
    std::vector<EmfRecord> records;
    std::string error; // why the walk stopped early; empty when every byte was accounted for
};

EmfWalk WalkEmfRecords(const QByteArray& bytes);

quint16 U16At(const QByteArray& bytes, qsizetype offset);
quint32 U32At(const QByteArray& bytes, qsizetype offset);
qint32 I32At(const QByteArray& bytes, qsizetype offset);

// The picture held by the file's EMR_STRETCHDIBITS record (24-bit, uncompressed, either row
// order); a null image when there is none or it does not decode.
QImage ImageFromEmf(const QByteArray& bytes);
