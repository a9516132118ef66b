#pragma once

#include "chart/ChartWidget.h"
#include "chart/LiveChartSetUp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

// The window's chart as the window sets it up, at the size the window gives it.
class LiveChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(770, 600);
        SetUpLiveChart(chart.model(), protocol::SensorType::Distance);
    }

    QApplication& app = TestApplication<QApplication>(); // before any widget
    ScriptedDialogs dialogs;
    ChartWidget chart{dialogs};
};

inline bool IsRed(QColor c) {
    return c.red() > 200 && c.green() < 70 && c.blue() < 70;
}
inline bool IsYellow(QColor c) {
    return c.red() > 200 && c.green() > 200 && c.blue() < 70;
}

inline int CountPixels(const QImage& image, const QRect& area, bool (*wanted)(QColor)) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (wanted(image.pixelColor(x, y))) ++count;
    return count;
}
