#include "app/widgets/Artwork.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The picture the icon holds at exactly this size and mode, not one scaled or derived by
// the style.
QImage Picture(const QIcon& icon, int side, QIcon::Mode mode) {
    if (!icon.availableSizes(mode).contains(QSize(side, side))) return {};
    return icon.pixmap(QSize(side, side), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

int CountPixels(const QImage& image, const std::function<bool(QColor)>& matches) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += matches(image.pixelColor(x, y));
    return count;
}

bool Opaque(QColor c) {
    return c.alpha() > 0;
}
bool Grey(QColor c) {
    return c.red() == c.green() && c.green() == c.blue();
}

class Artwork : public testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }
};

} // namespace

TEST_F(Artwork, ProgramIconIsAGreenMarkOnATransparentSquare) {
    const QImage tick = Picture(ProgramIcon(), 32, QIcon::Normal);
    ASSERT_FALSE(tick.isNull()) << "no 32 x 32 picture";
    EXPECT_TRUE(tick.hasAlphaChannel());
    EXPECT_EQ(tick.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(tick.pixelColor(31, 31).alpha(), 0);
    const int drawn = CountPixels(tick, Opaque);
    EXPECT_GT(drawn, 32 * 32 / 10);
    EXPECT_EQ(CountPixels(tick,
                          [](QColor c) {
                              // Faint edge pixels lose their colour to rounding: judge the solid
                              // ones.
                              return c.alpha() > 64 &&
                                     (c.green() <= c.red() || c.green() <= c.blue());
                          }),
              0)
        << "every drawn pixel should be green";
}

TEST_F(Artwork, ProgramIconIsDrawnAtEverySizeOfTheIconTheme) {
    const QImage reference = Picture(ProgramIcon(), 32, QIcon::Normal);
    const double referenceShare = CountPixels(reference, Opaque) / double(32 * 32);
    for (const int side : kProgramIconSizes) {
        SCOPED_TRACE(side);
        const QImage tick = Picture(ProgramIcon(), side, QIcon::Normal);
        ASSERT_FALSE(tick.isNull()) << "no picture of its own at this size";
        EXPECT_EQ(tick.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(tick.pixelColor(side - 1, side - 1).alpha(), 0);
        // The same tick, drawn to the size: it covers the same share of the square.
        const double share = CountPixels(tick, Opaque) / double(side * side);
        EXPECT_NEAR(share, referenceShare, referenceShare / 4);
        // Its solid middle is green at every size.
        EXPECT_EQ(CountPixels(tick,
                              [](QColor c) {
                                  return c.alpha() > 64 &&
                                         (c.green() <= c.red() || c.green() <= c.blue());
                              }),
                  0);
    }
}

TEST_F(Artwork, ButtonPicturesHaveTheirColourAndAGreyedTwin) {
    struct Case {
        const char* name;
        QIcon icon;
        std::function<bool(QColor)> signature; // the colour that says what the picture is
    };
    const std::vector<Case> cases = {
        {"save: red arrow", SaveButtonIcon(),
         [](QColor c) { return c.red() > 180 && c.green() < 60 && c.blue() < 60; }},
        {"open: yellow folder", OpenButtonIcon(),
         [](QColor c) { return c.red() > 200 && c.green() > 150 && c.blue() < 130; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage normal = Picture(c.icon, 16, QIcon::Normal);
        const QImage disabled = Picture(c.icon, 16, QIcon::Disabled);
        ASSERT_FALSE(normal.isNull()) << "no 16 x 16 normal picture";
        ASSERT_FALSE(disabled.isNull()) << "no 16 x 16 disabled picture of its own";

        EXPECT_GT(CountPixels(normal, c.signature), 4);
        EXPECT_GT(CountPixels(normal, [](QColor p) { return p.alpha() == 0; }), 0)
            << "the background should show through";

        EXPECT_EQ(CountPixels(disabled, [](QColor p) { return Opaque(p) && !Grey(p); }), 0)
            << "the disabled picture should hold no colour";
        EXPECT_EQ(CountPixels(disabled, Opaque), CountPixels(normal, Opaque))
            << "the disabled picture should keep the shape";
    }
}
