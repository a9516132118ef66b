#include "datalog/LineBreaks.h"

#include <cstring>

namespace datalog {

QString WithPlainLineBreaks(QStringView text) {
    if (!text.contains(u'\r')) return text.toString();
    QString plain(text.size(), Qt::Uninitialized);
    QChar* out = plain.data();
    qsizetype written = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r') {
            out[written++] = c;
            continue;
        }
        if (i + 1 < size && text[i + 1] == u'\n') ++i;
        out[written++] = u'\n';
    }
    plain.truncate(written);
    return plain;
}

QString WithCrLfLineBreaks(QStringView plain) {
    const qsizetype breaks = plain.count(u'\n');
    QString crLf;
    crLf.reserve(plain.size() + breaks);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] != u'\n') continue;
        crLf.append(plain.mid(runStart, i - runStart));
        crLf.append(u"\r\n");
        runStart = i + 1;
    }
    crLf.append(plain.mid(runStart));
    return crLf;
}

void PlainLineBreaks::convert(QByteArrayView piece, QByteArray& out) {
    const char* from = piece.data();
    const char* const end = from + piece.size();
    // Never longer than the piece, and one more for a CR held back from the piece before.
    const qsizetype start = out.size();
    out.resize(start + piece.size() + 1);
    char* to = out.data() + start;
    if (pendingCr_ && from < end) {
        pendingCr_ = false;
        *to++ = '\n';
        if (*from == '\n') ++from;
    }
    // Runs between CRs are copied whole: a log has one CR a line, so this is a copy of the
    // piece in about twenty-byte steps.
    while (from < end) {
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', std::size_t(end - from)));
        const char* runEnd = cr ? cr : end;
        std::memcpy(to, from, std::size_t(runEnd - from));
        to += runEnd - from;
        if (!cr) break;
        if (cr + 1 == end) {
            pendingCr_ = true;
            from = end;
            break;
        }
        *to++ = '\n';
        from = cr + (cr[1] == '\n' ? 2 : 1);
    }
    out.truncate(to - out.constData());
}

void PlainLineBreaks::finish(QByteArray& out) {
    if (pendingCr_) out += '\n';
    pendingCr_ = false;
}

qsizetype AppendWithCrLf(QByteArrayView plain, QByteArray& out) {
    const char* from = plain.data();
    const char* const end = from + plain.size();
    // Room for a text of line breaks only; what is not needed is cut off again.
    const qsizetype start = out.size();
    out.resize(start + 2 * plain.size());
    char* to = out.data() + start;
    qsizetype breaks = 0;
    while (from < end) {
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - from)));
        const char* runEnd = lf ? lf : end;
        std::memcpy(to, from, std::size_t(runEnd - from));
        to += runEnd - from;
        if (!lf) break;
        *to++ = '\r';
        *to++ = '\n';
        ++breaks;
        from = lf + 1;
    }
    out.truncate(to - out.constData());
    return breaks;
}

} // namespace datalog
