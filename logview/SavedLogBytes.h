#pragma once

#include <QByteArray>

#include <functional>

class LogTextBuffer;

// The bytes a save of the log writes (datalog::SavedBytes), made from the log's text a piece at
// a time: no copy of the whole text as UTF-16 is made beside it, only the bytes themselves.
// `progress` hears how many of the text's characters are done after each piece. Reads the text
// and nothing else, so it may run on another thread while the text does not change.
QByteArray SavedLogBytes(const LogTextBuffer& text,
                         const std::function<void(qsizetype done, qsizetype total)>& progress);
