#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace datalog {

// Bytes below 0x80 are the same characters in UTF-8, Latin-1 and the locale's code page.
inline bool IsAscii(QByteArrayView bytes) {
    // Without an early exit, so that the compiler can take many bytes at a time.
    unsigned char seen = 0;
    for (const char c : bytes)
        seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

// UTF-8 decoded as the log's text is decoded from a file: malformed bytes become U+FFFD, as in
// QString::fromUtf8, and a U+FEFF stays a character wherever it stands. (fromUtf8 drops one at
// the start, which is right for a whole file and wrong for a piece of one.)
inline QString DecodedUtf8(QByteArrayView utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

} // namespace datalog
