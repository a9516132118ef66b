#include "app/widgets/SevenSegmentReadout.h"

#include "app/widgets/ReadoutPictures.h"
#include "tests/chart/ImageDifference.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct CellsCase {
    double value;
    int precision;
    std::string expected; // in the notation of ToText
};

std::ostream& operator<<(std::ostream& out, const CellsCase& c) {
    return out << "value " << c.value << " precision " << c.precision;
}

} // namespace

TEST(CellsFor, ShowsEachReadingAsTheOperatorExpects) {
    const std::vector<CellsCase> cases = {
        {0, 0, "+   0"},
        {1234, 0, "+1234"},
        {7, 0, "+   7"},
        {10000, 0, "+^^^^"},
        {60000, 0, "+^^^^"},
        {-1, 0, "-   1"},
        {-5534, 0, "-5534"},
        {23.4, 1, "+ 23.4"},
        {-0.9, 1, "-  0.9"},
        {999.9, 1, "+999.9"},
        {1000.0, 1, "+^^^^"},
        {-553.4, 1, "-553.4"},
        // Rounding: halves go away from zero, and rounding up may push a value over.
        {2.5, 0, "+   3"},
        {-2.5, 0, "-   3"},
        {0.25, 1, "+  0.3"},
        {9999.4, 0, "+9999"},
        {9999.5, 0, "+^^^^"},
        {999.95, 1, "+^^^^"},
        {-10000, 0, "-vvvv"},
        {-1000.0, 1, "-vvvv"},
        // A reading arrives as a 32-bit float: 23.4f is 23.3999996...
        {static_cast<double>(23.4f), 1, "+ 23.4"},
        // The sign follows the value, not its rounded text.
        {-0.04, 1, "-  0.0"},
        {-0.0, 0, "+   0"},
        {1e-300, 0, "+   0"},
        {12.5, 2, "+12.50"},
        {0.5, 4, "+^^^^"}, // "0.5000" needs five cells
        {7.6, -1, "+   8"},
        {1e300, 0, "+^^^^"},
        {kInfinity, 1, "+^^^^"},
        {-kInfinity, 0, "-vvvv"},
        {kNaN, 0, "     "},
    };
    for (const CellsCase& c : cases)
        EXPECT_EQ(ToText(CellsFor(c.value, c.precision)), c.expected) << c;
}

TEST(CellsFor, SpellsOutTheCellsBehindTheNotation) {
    using Kind = DigitCell::Kind;
    const ReadoutCells expected{
        SignMark::Minus,
        {{{Kind::Blank, 0}, {Kind::Blank, 0}, {Kind::Digit, 0}, {Kind::Digit, 9}}},
        3};
    EXPECT_EQ(CellsFor(-0.9, 1), expected);
}

TEST(ReadoutGeometry, KeepsEveryPartInsideTheWidgetAtAnySize) {
    const std::vector<QSizeF> sizes = {{119, 43}, {113, 43}, {84, 28}, {400, 43}, {40, 60}};
    for (const QSizeF& size : sizes) {
        SCOPED_TRACE(testing::Message() << "size " << size.width() << "x" << size.height());
        const ReadoutGeometry geometry(size);
        const QRectF widget(QPointF(0, 0), size);
        for (int cell = 0; cell < 5; ++cell) {
            const QRectF r = geometry.cell(cell);
            EXPECT_TRUE(widget.contains(r)) << "cell " << cell;
            EXPECT_GT(r.width(), 0);
            for (int segment = 0; segment < 7; ++segment)
                EXPECT_TRUE(r.contains(geometry.segment(cell, segment).boundingRect()))
                    << "cell " << cell << " segment " << segment;
            if (cell == 0) continue;
            EXPECT_TRUE(r.contains(geometry.triangle(cell, true).boundingRect()));
            // The point sits in the gap, clear of both neighbours.
            const QRectF point = geometry.decimalPoint(cell);
            EXPECT_GT(point.left(), geometry.cell(cell - 1).right()) << "cell " << cell;
            EXPECT_LT(point.right(), r.left()) << "cell " << cell;
            EXPECT_TRUE(widget.contains(geometry.commaTail(cell).boundingRect()));
        }
        const QRectF sign = geometry.cell(0);
        EXPECT_LT(geometry.plus().boundingRect().bottom(), sign.center().y());
        EXPECT_GT(geometry.minus().top(), sign.center().y());
        EXPECT_TRUE(sign.contains(geometry.plus().boundingRect()));
        EXPECT_TRUE(sign.contains(geometry.minus()));
    }
}

namespace {

enum class Shade { Background, Off, Lit };

const char* Name(Shade shade) {
    switch (shade) {
    case Shade::Background:
        return "background";
    case Shade::Off:
        return "off";
    case Shade::Lit:
        return "lit";
    }
    return "?";
}

// Edges are antialiased, so judge by the green channel: lime is 255, the off colour 85.
Shade ShadeAt(const QImage& image, QPointF at) {
    const QColor colour = image.pixelColor(static_cast<int>(std::floor(at.x())),
                                           static_cast<int>(std::floor(at.y())));
    if (colour.green() > (255 + 85) / 2) return Shade::Lit;
    return colour.green() > 85 / 2 ? Shade::Off : Shade::Background;
}

// Written out here on purpose, rather than taken from the widget, so a wrong glyph shows.
const char* LitSegments(char digit) {
    static const char* const glyphs[] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                         "acdfg",  "acdefg", "abc",   "abcdefg", "abcfg"};
    return glyphs[digit - '0'];
}

class ReadoutWidget : public testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }

    static QImage Render(SevenSegmentReadout& readout) {
        QImage image(readout.size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta); // anything not painted would show
        readout.render(&image);
        return image;
    }
};

struct PixelCase {
    double value;
    int precision;
    std::string shown; // in the notation of ToText
};

// Checks the picture against `shown`, sampling the middle of every mark.
void ExpectPicture(const QImage& image, const std::string& shown) {
    const ReadoutGeometry geometry(image.size());
    auto expectShade = [&](QPointF at, Shade expected, const std::string& what) {
        const Shade got = ShadeAt(image, at);
        EXPECT_EQ(got, expected) << what << ": expected " << Name(expected) << ", got "
                                 << Name(got);
    };

    const char sign = shown[0];
    const Shade blankSign = sign == ' ' ? Shade::Background : Shade::Off;
    expectShade(geometry.plus().boundingRect().center(), sign == '+' ? Shade::Lit : blankSign,
                "plus");
    expectShade(geometry.minus().center(), sign == '-' ? Shade::Lit : blankSign, "minus");

    int cell = 1;
    bool pointSeen = false;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const char mark = shown[i];
        if (mark == '.') {
            expectShade(geometry.decimalPoint(cell).center(), Shade::Lit, "decimal point");
            pointSeen = true;
            continue;
        }
        const std::string where = "cell " + std::to_string(cell);
        if (mark == '^' || mark == 'v') {
            const QRectF box = geometry.triangle(cell, mark == '^').boundingRect();
            const double nearBase =
                mark == '^' ? box.bottom() - box.height() * 0.1 : box.top() + box.height() * 0.1;
            const double nearTip =
                mark == '^' ? box.top() + box.height() * 0.1 : box.bottom() - box.height() * 0.1;
            const double side = box.left() + box.width() * 0.15;
            expectShade({box.center().x(), box.center().y()}, Shade::Lit, where + " triangle");
            expectShade({side, nearBase}, Shade::Lit, where + " triangle base");
            expectShade({side, nearTip}, Shade::Background, where + " beside the tip");
            // Nothing else is drawn: no dim segments around the triangle.
            expectShade(geometry.segment(cell, 0).boundingRect().center(), Shade::Background,
                        where + " segment a");
            expectShade(geometry.segment(cell, 3).boundingRect().center(), Shade::Background,
                        where + " segment d");
        } else {
            const std::string lit = mark == ' ' ? "" : LitSegments(mark);
            for (int segment = 0; segment < 7; ++segment) {
                const char name = static_cast<char>('a' + segment);
                const bool on = lit.find(name) != std::string::npos;
                expectShade(geometry.segment(cell, segment).boundingRect().center(),
                            on ? Shade::Lit : Shade::Off,
                            where + " segment " + std::string(1, name));
            }
        }
        ++cell;
    }
    if (!pointSeen)
        for (int c = 1; c <= 4; ++c)
            expectShade(geometry.decimalPoint(c).center(), Shade::Background,
                        "no point before cell " + std::to_string(c));
}

} // namespace

TEST_F(ReadoutWidget, LightsTheRightMarksAtEveryLaidOutSize) {
    const std::vector<PixelCase> cases = {
        {0, 0, "+   0"},          {1234, 0, "+1234"},   {-5534, 0, "-5534"}, {60000, 0, "+^^^^"},
        {-kInfinity, 0, "-vvvv"}, {23.4, 1, "+ 23.4"},  {-0.9, 1, "-  0.9"}, {1000.0, 1, "+^^^^"},
        {-553.4, 1, "-553.4"},    {5678.9, 0, "+5679"},
    };
    const std::vector<QSize> sizes = {{119, 43}, {113, 43}, {84, 28}};
    for (const QSize& size : sizes) {
        for (const PixelCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "value " << c.value << " precision " << c.precision
                                            << " at " << size.width() << "x" << size.height());
            SevenSegmentReadout readout;
            readout.resize(size);
            readout.setValue(c.value);
            if (c.precision != readout.precision()) {
                readout.setPrecision(c.precision);
                readout.resize(size);
            }
            ExpectPicture(Render(readout), c.shown);
        }
    }
}

TEST_F(ReadoutWidget, UsesExactlyLimeAndAThirdOfItOnBlack) {
    SevenSegmentReadout readout;
    readout.resize(119, 43);
    const QImage image = Render(readout);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(118, 42), QColor(Qt::black));
    const ReadoutGeometry geometry(readout.size());
    // Full colours, not merely close: the middle of a mark is never blended.
    auto pixelAt = [&](QPointF at) {
        return image.pixelColor(static_cast<int>(at.x()), static_cast<int>(at.y()));
    };
    EXPECT_EQ(pixelAt(geometry.segment(4, 0).boundingRect().center()), QColor(0, 255, 0));
    EXPECT_EQ(pixelAt(geometry.segment(3, 0).boundingRect().center()), QColor(0, 85, 0));
}

TEST_F(ReadoutWidget, DrawsACommaWhereTheLocaleSaysSo) {
    SevenSegmentReadout readout;
    readout.setPrecision(1);
    readout.setValue(23.4);
    const ReadoutGeometry geometry(readout.size());
    const QRectF point = geometry.decimalPoint(4);
    // Pixels drawn below the point, within the gap before the decimal cell.
    auto drawnBelowPoint = [&](const QImage& image) {
        int count = 0;
        for (int y = static_cast<int>(std::ceil(point.bottom())); y < image.height(); ++y)
            for (int x = static_cast<int>(geometry.cell(3).right()) + 1;
                 x < static_cast<int>(geometry.cell(4).left()); ++x)
                count += ShadeAt(image, QPointF(x + 0.5, y + 0.5)) != Shade::Background;
        return count;
    };

    const QImage withPoint = Render(readout);
    readout.setDecimalSeparator(',');
    const QImage withComma = Render(readout);

    EXPECT_EQ(drawnBelowPoint(withPoint), 0);
    EXPECT_GT(drawnBelowPoint(withComma), 0);
    ExpectPicture(withComma, "+ 23.4");
}

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

TEST_F(ReadoutWidget, RepaintsOnlyForANewValueAndOnlyAtTheNextPaint) {
    QWidget window;
    window.resize(300, 80);
    auto* readout = new SevenSegmentReadout(&window);
    readout->setGeometry(170, 14, 119, 43);
    window.show();
    for (int i = 0; i < 100 && !window.windowHandle()->isExposed(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(window.windowHandle()->isExposed());
    QCoreApplication::sendPostedEvents(); // the first paint after showing

    PaintCounter counter;
    readout->installEventFilter(&counter);

    readout->setValue(0.0); // what it holds since creation
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 0) << "same value at start";

    readout->setValue(535);
    EXPECT_EQ(counter.paints, 0) << "painted at once";
    EXPECT_EQ(readout->value(), 535);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 1) << "new value";

    readout->setValue(535);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 1) << "same value again";

    readout->setValue(kNaN);
    QCoreApplication::sendPostedEvents();
    readout->setValue(kNaN);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 2) << "not-a-number twice";
}

TEST_F(ReadoutWidget, StartsAtZeroTakesNoFocusOrClicks) {
    QWidget window;
    auto* readout = new SevenSegmentReadout(&window);
    readout->setGeometry(170, 14, 119, 43);
    EXPECT_EQ(readout->value(), 0.0);
    EXPECT_EQ(readout->precision(), 0);
    EXPECT_EQ(readout->decimalSeparator(), '.');
    EXPECT_EQ(readout->focusPolicy(), Qt::NoFocus);
    // A click there lands on the window, not on the readout.
    EXPECT_EQ(window.childAt(readout->geometry().center()), nullptr);
}

TEST_F(ReadoutWidget, FitsItselfOnlyWhenThePrecisionChanges) {
    QWidget window;
    auto* readout = new SevenSegmentReadout(&window);
    readout->setGeometry(170, 14, 119, 43);

    readout->setPrecision(0); // what it already has: the laid-out size holds
    EXPECT_EQ(readout->size(), QSize(119, 43));

    readout->setPrecision(1);
    EXPECT_EQ(readout->geometry(), QRect(170, 14, 84, 28));

    readout->resize(113, 43);
    readout->setPrecision(1);
    EXPECT_EQ(readout->size(), QSize(113, 43));
}

// On screen the readout shows kept pictures of its faces: each must be the very pixels of its
// own drawing, at an offset in the window, in either 32-bit format, after the face was evicted
// and drawn again, and at a new size.
TEST_F(ReadoutWidget, ShowsTheVeryPixelsOfItsOwnDrawingFromKeptPictures) {
    struct Step {
        const char* what;
        double value;
        int precision;
        char separator;
        QSize size;
    };
    const QSize fitted = SevenSegmentReadout::kFittedSize;
    std::vector<Step> steps = {
        {"a reading", 23.4, 1, '.', fitted},
        {"another reading", -7.9, 1, '.', fitted},
        {"the first reading again, kept", 23.4, 1, '.', fitted},
        {"a comma", 23.4, 1, ',', fitted},
        {"too large: triangles", 12345, 0, '.', fitted},
        {"below the range", -1e9, 0, '.', fitted},
        {"not a number", kNaN, 0, '.', fitted},
        {"another size", 23.4, 1, '.', QSize(119, 43)},
    };
    // Enough faces to push the first ones out, and the first one back.
    for (int i = 0; i < static_cast<int>(ReadoutPictures::kKept) + 2; ++i)
        steps.push_back({"one of many faces", 100.0 + i, 1, '.', fitted});
    steps.push_back({"the first reading after it was pushed out", 23.4, 1, '.', fitted});

    const QPoint offset(7, 5);
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        SevenSegmentReadout readout;
        for (const Step& step : steps) {
            readout.setPrecision(step.precision);
            readout.setDecimalSeparator(step.separator);
            readout.resize(step.size);
            readout.setValue(step.value);

            QImage shown(step.size + QSize(20, 20), format);
            shown.fill(Qt::magenta);
            readout.render(&shown, offset);

            QImage drawn(shown.size(), format);
            drawn.fill(Qt::magenta);
            QPainter painter(&drawn);
            painter.translate(offset);
            PaintReadout(painter, step.size, CellsFor(step.value, step.precision), step.separator);
            painter.end();
            EXPECT_TRUE(shown == drawn)
                << step.what << ", format " << format << ": " << ImageDifference(shown, drawn);
        }
    }
}
