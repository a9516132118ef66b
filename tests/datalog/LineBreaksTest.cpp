#include "datalog/LineBreaks.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct BreaksCase {
    const char* what;
    QString outside; // as a file or the clipboard holds it
    QString plain;   // as the log holds it
    QString saved;   // as a save writes it
};

TEST(LineBreaks, EveryKindComesInAsOneAndGoesOutAsCrLf) {
    const BreaksCase cases[] = {
        {"none", "a", "a", "a"},
        {"CR LF", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"mixed", "a\r\nb\rc\nd", "a\nb\nc\nd", "a\r\nb\r\nc\r\nd"},
        {"CR CR is two", "a\r\rb", "a\n\nb", "a\r\n\r\nb"},
        {"LF CR is two", "a\n\rb", "a\n\nb", "a\r\n\r\nb"},
        {"a lone CR at the end", "a\r", "a\n", "a\r\n"},
        {"U+2028 and U+2029 stay in their line", "d\u2028e\u2029f\r\ng", "d\u2028e\u2029f\ng",
         "d\u2028e\u2029f\r\ng"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(datalog::WithPlainLineBreaks(c.outside), c.plain) << c.what;
        EXPECT_EQ(datalog::WithCrLfLineBreaks(c.plain), c.saved) << c.what;
    }
}

} // namespace
