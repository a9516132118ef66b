#include "logview/RowWrapper.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RowWrapperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }

    // Every row starts after the one before and fits the width.
    void expectRowsFit(const QString& line, const std::vector<qsizetype>& starts) const {
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), 0);
        const QFontMetricsF metrics(font);
        for (size_t row = 0; row < starts.size(); ++row) {
            const qsizetype end = row + 1 < starts.size() ? starts[row + 1] : line.size();
            ASSERT_LT(starts[row], end) << "row " << row;
            const QString text = line.mid(starts[row], end - starts[row]).trimmed();
            EXPECT_LE(metrics.horizontalAdvance(text), width + 0.5) << "row " << row;
        }
    }

    QFont font{"WenQuanYi Micro Hei", 12};
    qreal width = 300;
    RowWrapper wrapper;
};

TEST_F(RowWrapperTest, ALineThatFitsIsOneRow) {
    EXPECT_EQ(wrapper.rowStarts(u"09:05:07,535.0", font, width), std::vector<qsizetype>{0});
    EXPECT_EQ(wrapper.rowStarts(u"", font, width), std::vector<qsizetype>{0});
    EXPECT_EQ(wrapper.rowStarts(u"实时距离", font, width), std::vector<qsizetype>{0});
}

// The rows are found by the line's text: a line edited to another of the same length is
// laid out anew, and a narrower view wraps it anew.
TEST_F(RowWrapperTest, RememberedRowsFollowTheTextAndTheWidth) {
    const QString spaced = QString("word ").repeated(40);
    const QString solid = QString(200, 'w');
    const auto spacedRows = wrapper.rowStarts(spaced, font, width);
    const auto solidRows = wrapper.rowStarts(solid, font, width);
    expectRowsFit(spaced, spacedRows);
    expectRowsFit(solid, solidRows);
    EXPECT_NE(spacedRows, solidRows);
    EXPECT_TRUE(std::all_of(spacedRows.begin() + 1, spacedRows.end(), [&](qsizetype start) {
        return spaced[start - 1] == u' ';
    })) << "rows break after a word";

    EXPECT_EQ(wrapper.rowStarts(spaced, font, width), spacedRows);
    const auto narrower = wrapper.rowStarts(spaced, font, width / 2);
    EXPECT_GT(narrower.size(), spacedRows.size());
    expectRowsFit(spaced, narrower);
}

// A line far longer than a screen is laid out piece by piece: every piece starts a row,
// and a surrogate pair across a piece's end stays whole.
TEST_F(RowWrapperTest, AVeryLongLineWrapsPieceByPiece) {
    QString line(RowWrapper::kPieceLength - 1, 'a');
    line += QString::fromUcs4(U"\U0001F600"); // across the first piece's end
    line += QString("word ").repeated(2 * RowWrapper::kPieceLength / 5);
    const auto starts = wrapper.rowStarts(line, font, width);
    expectRowsFit(line, starts);
    for (const qsizetype start : starts)
        EXPECT_FALSE(line[start].isLowSurrogate()) << "row at " << start;
    EXPECT_TRUE(std::binary_search(starts.begin(), starts.end(), RowWrapper::kPieceLength - 1))
        << "the pair begins the second piece";
}

} // namespace
