#include "chart/TraceGeometry.h"
#include "chart/ChartChannel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QRectF Plot(60, 60, 600, 480);

Axis XAxis(double min, double span) {
    Axis axis = NewXAxis("X-Axis 1");
    axis.min = min;
    axis.span = span;
    return axis;
}

TraceGeometry GeometryOf(const Channel& channel, const Axis& x, double yMin, double ySpan) {
    Axis y = NewYAxis("Y-Axis 1");
    y.min = yMin;
    y.span = ySpan;
    return TraceGeometryOf(channel, ScaleMap(x, Plot.left(), Plot.right()),
                           ScaleMap(y, Plot.bottom(), Plot.top()), Plot);
}

Channel WithPoints(Interpolation interpolation, int count, double (*xOf)(int)) {
    Channel channel = NewChannel("Channel 1", "X-Axis 1", "Y-Axis 1");
    channel.interpolation = interpolation;
    for (int i = 0; i < count; ++i)
        channel.points.append(xOf(i), 2000 + 1500 * std::sin(i * 0.01));
    return channel;
}

int CurveElements(const QPainterPath& path) {
    int curves = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement) ++curves;
    return curves;
}

} // namespace

TEST(TraceGeometry, FewVisiblePointsMakeAPathSmoothOrStraight) {
    const auto index = [](int i) { return static_cast<double>(i); };
    const Channel smooth = WithPoints(Interpolation::CubicSpline, 100000, index);
    const Channel straight = WithPoints(Interpolation::Straight, 100000, index);
    const TraceGeometry curve = GeometryOf(smooth, XAxis(99899, 100), 0, 4000);
    const TraceGeometry lines = GeometryOf(straight, XAxis(99899, 100), 0, 4000);
    EXPECT_TRUE(curve.columns.isEmpty());
    // 101 points inside, plus two neighbours before the left edge for the curve's shape and
    // one for the straight line.
    EXPECT_EQ(CurveElements(curve.path), 102);
    EXPECT_EQ(CurveElements(lines.path), 0);
    EXPECT_EQ(lines.path.elementCount(), 102);
}

TEST(TraceGeometry, ManyPointsPerColumnBecomeOneSegmentPerColumn) {
    const auto index = [](int i) { return static_cast<double>(i); };
    const Channel channel = WithPoints(Interpolation::CubicSpline, 1000000, index);
    const TraceGeometry geometry = GeometryOf(channel, XAxis(0, 1000000), 0, 4000);
    EXPECT_TRUE(geometry.path.isEmpty());
    EXPECT_GE(geometry.columns.size(), Plot.width());
    EXPECT_LE(geometry.columns.size(), Plot.width() + 1);
    EXPECT_TRUE(geometry.links.isEmpty()); // neighbouring columns join by themselves
    double previousX = Plot.left() - 1;
    for (const QLineF& column : geometry.columns) {
        ASSERT_EQ(column.x1(), column.x2());
        ASSERT_LE(column.y1(), column.y2());
        ASSERT_GT(column.x1(), previousX);
        previousX = column.x1();
    }
}

TEST(TraceGeometry, XGoingBackFinishesWithBoundedGeometry) {
    // Three reloads of 200k points each, every one starting again at 0.
    const auto reloads = [](int i) { return static_cast<double>(i % 200000); };
    const Channel channel = WithPoints(Interpolation::CubicSpline, 600000, reloads);
    const TraceGeometry dense = GeometryOf(channel, XAxis(0, 200000), 0, 4000);
    EXPECT_LE(dense.columns.size(), 3 * (Plot.width() + 1));
    EXPECT_EQ(dense.links.size(), 2); // each jump back to the left edge
    const TraceGeometry sparse = GeometryOf(channel, XAxis(0, 100), 0, 4000);
    EXPECT_GT(CurveElements(sparse.path), 3 * 99);
}

TEST(TraceGeometry, FarAwayPointsStayNearThePlot) {
    Channel channel = NewChannel("Channel 1", "X-Axis 1", "Y-Axis 1");
    channel.interpolation = Interpolation::CubicSpline;
    for (double x : {0.0, 10.0, 20.0, 1e15, 30.0, 40.0})
        channel.points.append(x, x == 1e15 ? -1e300 : 2000);
    const TraceGeometry geometry = GeometryOf(channel, XAxis(0, 100), 0, 4000);
    const QRectF bounds = geometry.path.boundingRect();
    const QRectF guard = Plot.adjusted(-Plot.width(), -Plot.height(), Plot.width(), Plot.height());
    EXPECT_TRUE(guard.contains(bounds))
        << bounds.x() << "," << bounds.y() << " " << bounds.width() << "x" << bounds.height();
    EXPECT_GT(geometry.path.elementCount(), 4);
}

TEST(TraceGeometry, AViewBetweenTwoPointsShowsTheLineJoiningThem) {
    // Sample numbers, a gap, more sample numbers; the view lies inside the gap.
    const auto gap = [](int i) { return i < 100000 ? i : i + 100000.0; };
    const Channel channel = WithPoints(Interpolation::Straight, 200000, gap);
    const TraceGeometry geometry = GeometryOf(channel, XAxis(150000, 10), 0, 4000);
    EXPECT_TRUE(geometry.columns.isEmpty());
    ASSERT_EQ(geometry.path.elementCount(), 2);
    const QRectF bounds = geometry.path.boundingRect();
    EXPECT_LE(bounds.left(), Plot.left());
    EXPECT_GE(bounds.right(), Plot.right());
}
