// Kept pictures are copied in only where a picture drawn apart gives the very pixels of drawing
// there directly; anywhere else the chart and the readout draw as they always did.

#include "chart/ExactPictureTarget.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

TEST(ExactPictureFormat, OnlyA32BitImageAtAWholePixelOffset) {
    TestApplication<QApplication>();
    struct Case {
        const char* what;
        QImage::Format format;
        std::function<void(QPainter&)> transform;
        QImage::Format expected;
    };
    const auto none = [](QPainter&) {};
    const std::vector<Case> cases = {
        {"RGB32", QImage::Format_RGB32, none, QImage::Format_RGB32},
        {"premultiplied ARGB32", QImage::Format_ARGB32_Premultiplied, none,
         QImage::Format_ARGB32_Premultiplied},
        {"a whole-pixel offset", QImage::Format_RGB32, [](QPainter& p) { p.translate(7, -3); },
         QImage::Format_RGB32},
        {"a half-pixel offset", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0); },
         QImage::Format_Invalid},
        {"a scale", QImage::Format_RGB32, [](QPainter& p) { p.scale(2, 2); },
         QImage::Format_Invalid},
        {"ARGB32 that is not premultiplied", QImage::Format_ARGB32, none, QImage::Format_Invalid},
        {"16-bit", QImage::Format_RGB16, none, QImage::Format_Invalid},
    };
    for (const Case& c : cases) {
        QImage image(40, 30, c.format);
        QPainter painter(&image);
        c.transform(painter);
        EXPECT_EQ(ExactPictureFormat(painter), c.expected) << c.what;
    }

    QImage doubled(80, 60, QImage::Format_RGB32);
    doubled.setDevicePixelRatio(2);
    QPainter onDoubled(&doubled);
    EXPECT_EQ(ExactPictureFormat(onDoubled), QImage::Format_Invalid) << "two pixels a pixel";

    QPicture recorded;
    QPainter onRecorded(&recorded);
    EXPECT_EQ(ExactPictureFormat(onRecorded), QImage::Format_Invalid) << "a recorded picture";
}
