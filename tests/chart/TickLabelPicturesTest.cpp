// The X labels come from kept pictures on screen: wherever one is copied it must give the very
// pixels drawText gives there, and wherever it cannot it must draw the text instead.

#include "chart/TickLabelPictures.h"
#include "tests/chart/ImageDifference.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Label {
    QRect rect;
    QString text;
};

struct LabelsCase {
    const char* what;
    std::function<void(QImage&)> paintFrame;
    std::vector<std::vector<Label>> paints; // the labels of each paint, in order
};

void PaintPlainFrame(QImage& frame) {
    frame.fill(QColor(40, 40, 90));
}

// A background that changes along X: no label's picture fits another place.
void PaintRampFrame(QImage& frame) {
    QLinearGradient ramp(0, 0, frame.width(), 0);
    ramp.setColorAt(0, QColor(10, 60, 20));
    ramp.setColorAt(1, QColor(200, 30, 120));
    QPainter painter(&frame);
    painter.fillRect(frame.rect(), ramp);
}

// A label drifting left, as when the X axis scrolls a reading at a time.
std::vector<std::vector<Label>> Drifting(int from, int top, const QString& text) {
    std::vector<std::vector<Label>> paints;
    for (int x = from; x > from - 30; x -= 6)
        paints.push_back({{QRect(x - 50, top, 100, 16), text}});
    return paints;
}

} // namespace

TEST(TickLabelPictures, GiveDrawTextsPixelsWhereverTheLabelsGo) {
    TestApplication<QApplication>();
    const std::vector<LabelsCase> cases = {
        {"a label drifting over a plain frame", PaintPlainFrame, Drifting(150, 40, "5010")},
        {"a label drifting over a frame that changes along X", PaintRampFrame,
         Drifting(150, 40, "5010")},
        {"labels whose text overlaps",
         PaintPlainFrame,
         {{{QRect(40, 40, 100, 16), "1234567"}, {QRect(60, 40, 100, 16), "7654321"}},
          {{QRect(38, 40, 100, 16), "1234567"}, {QRect(58, 40, 100, 16), "7654321"}}}},
        {"a label past the frame's left edge", PaintPlainFrame, Drifting(48, 40, "5000")},
        {"a label in the frame's bottom row", PaintPlainFrame, Drifting(150, 84, "5010")},
        {"text taller than its row",
         PaintPlainFrame,
         {{{QRect(100, 40, 100, 6), "Ág"}}, {{QRect(94, 40, 100, 6), "Ág"}}}},
        {"a label that changes and comes back",
         PaintPlainFrame,
         {{{QRect(100, 40, 100, 16), "10"}},
          {{QRect(100, 40, 100, 16), "10.5"}},
          {{QRect(100, 40, 100, 16), "10"}}}},
    };
    QFont font;
    font.setPixelSize(13);
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const LabelsCase& c : cases) {
            QImage frame(300, 100, format);
            c.paintFrame(frame);
            TickLabelPictures pictures;
            for (std::size_t paint = 0; paint < c.paints.size(); ++paint) {
                const auto draw = [&](bool kept) {
                    QImage image = frame.copy();
                    QPainter painter(&image);
                    // Drawn before the labels and not in the frame, as the chart's ticks are:
                    // text straying out of its row must blend with it.
                    for (const Label& label : c.paints[paint])
                        painter.fillRect(QRect(0, label.rect.bottom() + 2, image.width(), 1),
                                         Qt::yellow);
                    painter.setFont(font);
                    painter.setPen(Qt::white);
                    if (kept) pictures.beginPaint(frame, QPoint(0, 0));
                    for (const Label& label : c.paints[paint]) {
                        if (kept)
                            pictures.draw(painter, label.rect, Qt::AlignHCenter | Qt::AlignTop,
                                          label.text);
                        else
                            painter.drawText(label.rect, Qt::AlignHCenter | Qt::AlignTop,
                                             label.text);
                    }
                    if (kept) pictures.endPaint();
                    return image;
                };
                const QImage direct = draw(false);
                const QImage kept = draw(true);
                EXPECT_TRUE(direct == kept) << c.what << ", paint " << paint << ", format "
                                            << format << ": " << ImageDifference(direct, kept);
            }
        }
    }
}
