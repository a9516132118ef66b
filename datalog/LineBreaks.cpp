#include "datalog/LineBreaks.h"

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

} // namespace datalog
