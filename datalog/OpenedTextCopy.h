#pragma once

#include <QByteArrayView>

namespace datalog {

// Where an open also writes the text it reads (the journal's rewrite), a piece at a time from a
// thread of the open's own. Failures are kept by the copy, not thrown: a copy never fails an open.
class OpenedTextCopy {
public:
    virtual ~OpenedTextCopy() = default;
    // The text's next piece, UTF-8 with '\n' breaks, as the log holds it.
    virtual void write(QByteArrayView utf8) = 0;
    // Everything written: flushed to the disk.
    virtual void finish() = 0;
};

} // namespace datalog
