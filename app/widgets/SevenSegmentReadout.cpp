#include "app/widgets/SevenSegmentReadout.h"

#include "app/widgets/ReadoutPictures.h"
#include "chart/ExactPictureTarget.h"
#include "numbers/NumberText.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

constexpr int kDigitCount = ReadoutCells::kDigitCount;
constexpr int kCellCount = kDigitCount + 1; // the sign cell comes first

// The sign cell is lit as for any value; only the digit cells give way to the triangles.
ReadoutCells Overflow(bool upward) {
    ReadoutCells cells;
    cells.sign = upward ? SignMark::Plus : SignMark::Minus;
    const auto kind = upward ? DigitCell::Kind::TriangleUp : DigitCell::Kind::TriangleDown;
    cells.digits.fill(DigitCell{kind, 0});
    return cells;
}

constexpr std::uint8_t LitSegments(std::string_view segments) {
    std::uint8_t mask = 0;
    for (char segment : segments)
        mask = static_cast<std::uint8_t>(mask | 1u << (segment - 'a'));
    return mask;
}

constexpr std::array<std::uint8_t, 10> kGlyphs = {
    LitSegments("abcdef"),  LitSegments("bc"),    LitSegments("abdeg"),  LitSegments("abcdg"),
    LitSegments("bcfg"),    LitSegments("acdfg"), LitSegments("acdefg"), LitSegments("abc"),
    LitSegments("abcdefg"), LitSegments("abcfg"),
};

// Proportions of the drawing, as fractions so every widget size gets the same look.
constexpr double kMarginPerHeight = 0.1;
constexpr double kGapPerCellWidth = 0.35; // wide enough to hold the decimal point
constexpr double kMinCellAspect = 0.4;    // cell width / height: keeps digits from
constexpr double kMaxCellAspect = 0.6;    // looking squashed in an odd widget shape
constexpr double kThicknessPerCellWidth = 0.2;
constexpr double kThicknessPerCellHeight = 0.1;
constexpr double kSegmentSpacingPerThickness = 0.15; // dark seam where segments meet

// A segment along the line from `from` to `to`, with bevelled ends so neighbours meet
// at a mitre.
QPolygonF Bar(QPointF from, QPointF to, double thickness) {
    const double half = thickness / 2;
    const double spacing = thickness * kSegmentSpacingPerThickness;
    if (from.y() == to.y()) {
        const double left = from.x() + spacing, right = to.x() - spacing, y = from.y();
        return QPolygonF({{left, y},
                          {left + half, y - half},
                          {right - half, y - half},
                          {right, y},
                          {right - half, y + half},
                          {left + half, y + half}});
    }
    const double top = from.y() + spacing, bottom = to.y() - spacing, x = from.x();
    return QPolygonF({{x, top},
                      {x + half, top + half},
                      {x + half, bottom - half},
                      {x, bottom},
                      {x - half, bottom - half},
                      {x - half, top + half}});
}

} // namespace

ReadoutCells CellsFor(double value, int precision) {
    precision = std::clamp(precision, 0, kDigitCount);
    if (std::isnan(value)) return ReadoutCells{SignMark::Hidden, {}, -1};
    const bool upward = value >= 0; // -0.0 counts as zero
    if (std::isinf(value)) return Overflow(upward);

    const std::string digits = numbers::RoundedDigits(std::fabs(value), precision);
    if (digits.size() > static_cast<std::size_t>(kDigitCount)) return Overflow(upward);

    ReadoutCells cells;
    cells.sign = upward ? SignMark::Plus : SignMark::Minus;
    const std::size_t firstUsed = kDigitCount - digits.size();
    for (std::size_t i = 0; i < digits.size(); ++i)
        cells.digits[firstUsed + i] = DigitCell{DigitCell::Kind::Digit, digits[i] - '0'};
    cells.decimalPointBefore = precision > 0 ? kDigitCount - precision : -1;
    return cells;
}

std::string ToText(const ReadoutCells& cells) {
    std::string text;
    switch (cells.sign) {
    case SignMark::Plus:
        text += '+';
        break;
    case SignMark::Minus:
        text += '-';
        break;
    case SignMark::Hidden:
        text += ' ';
        break;
    }
    for (int i = 0; i < kDigitCount; ++i) {
        if (i == cells.decimalPointBefore) text += '.';
        const DigitCell& cell = cells.digits[static_cast<std::size_t>(i)];
        switch (cell.kind) {
        case DigitCell::Kind::Blank:
            text += ' ';
            break;
        case DigitCell::Kind::Digit:
            text += static_cast<char>('0' + cell.digit);
            break;
        case DigitCell::Kind::TriangleUp:
            text += '^';
            break;
        case DigitCell::Kind::TriangleDown:
            text += 'v';
            break;
        }
    }
    return text;
}

ReadoutGeometry::ReadoutGeometry(QSizeF size) {
    const double margin = size.height() * kMarginPerHeight;
    const double widthInCells = kCellCount + (kCellCount - 1) * kGapPerCellWidth;
    double cellHeight = size.height() - 2 * margin;
    cellWidth_ = std::max(0.0, (size.width() - 2 * margin) / widthInCells);
    if (cellWidth_ > cellHeight * kMaxCellAspect) cellWidth_ = cellHeight * kMaxCellAspect;
    if (cellWidth_ < cellHeight * kMinCellAspect) cellHeight = cellWidth_ / kMinCellAspect;
    gap_ = cellWidth_ * kGapPerCellWidth;
    thickness_ =
        std::min(cellWidth_ * kThicknessPerCellWidth, cellHeight * kThicknessPerCellHeight);

    const QSizeF area(cellWidth_ * widthInCells, cellHeight);
    digitsArea_ = QRectF(
        QPointF((size.width() - area.width()) / 2, (size.height() - area.height()) / 2), area);
}

QRectF ReadoutGeometry::cell(int index) const {
    return QRectF(digitsArea_.left() + index * (cellWidth_ + gap_), digitsArea_.top(), cellWidth_,
                  digitsArea_.height());
}

QPolygonF ReadoutGeometry::segment(int cellIndex, int segmentIndex) const {
    const QRectF r = cell(cellIndex);
    const double half = thickness_ / 2;
    const double left = r.left() + half, right = r.right() - half;
    const double top = r.top() + half, middle = r.center().y(), bottom = r.bottom() - half;
    // Segments a to g: top, upper right, lower right, bottom, lower left, upper left, middle.
    const std::array<std::pair<QPointF, QPointF>, 7> ends = {{
        {{left, top}, {right, top}},
        {{right, top}, {right, middle}},
        {{right, middle}, {right, bottom}},
        {{left, bottom}, {right, bottom}},
        {{left, middle}, {left, bottom}},
        {{left, top}, {left, middle}},
        {{left, middle}, {right, middle}},
    }};
    const auto& [from, to] = ends[static_cast<std::size_t>(std::clamp(segmentIndex, 0, 6))];
    return Bar(from, to, thickness_);
}

QPolygonF ReadoutGeometry::plus() const {
    const QRectF r = cell(0);
    const double half = thickness_ / 2;
    const double arm = std::min(r.width() * 0.35, r.height() / 4 - half);
    const double x = r.center().x(), y = r.top() + r.height() / 4;
    return QPolygonF({{x - half, y - arm},
                      {x + half, y - arm},
                      {x + half, y - half},
                      {x + arm, y - half},
                      {x + arm, y + half},
                      {x + half, y + half},
                      {x + half, y + arm},
                      {x - half, y + arm},
                      {x - half, y + half},
                      {x - arm, y + half},
                      {x - arm, y - half},
                      {x - half, y - half}});
}

QRectF ReadoutGeometry::minus() const {
    const QRectF r = cell(0);
    const double half = thickness_ / 2;
    const double arm = std::min(r.width() * 0.35, r.height() / 4 - half);
    const double y = r.top() + r.height() * 3 / 4;
    return QRectF(r.center().x() - arm, y - half, 2 * arm, thickness_);
}

QPolygonF ReadoutGeometry::triangle(int cellIndex, bool pointingUp) const {
    const QRectF r = cell(cellIndex);
    const double height = std::min(r.height() * 0.6, r.width());
    const double top = r.center().y() - height / 2, bottom = top + height;
    if (pointingUp)
        return QPolygonF({{r.center().x(), top}, {r.right(), bottom}, {r.left(), bottom}});
    return QPolygonF({{r.left(), top}, {r.right(), top}, {r.center().x(), bottom}});
}

QRectF ReadoutGeometry::decimalPoint(int beforeCell) const {
    const double size = std::min(thickness_ * 1.3, gap_ * 0.8);
    const QRectF next = cell(beforeCell);
    const double x = next.left() - gap_ / 2;
    return QRectF(x - size / 2, next.bottom() - size, size, size);
}

QPolygonF ReadoutGeometry::commaTail(int beforeCell) const {
    // A wedge from the lower right of the point, curling down to the left; short enough
    // to stay within the margin below the digits.
    const QRectF dot = decimalPoint(beforeCell);
    const double size = dot.width();
    return QPolygonF({{dot.right(), dot.center().y()},
                      {dot.right() - size * 0.05, dot.bottom() + size * 0.35},
                      {dot.left() + size * 0.05, dot.bottom() + size * 0.9},
                      {dot.center().x() - size * 0.15, dot.bottom()}});
}

SevenSegmentReadout::SevenSegmentReadout(QWidget* parent)
    : QWidget(parent), pictures_(std::make_unique<ReadoutPictures>()) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted: skip clearing first
}

SevenSegmentReadout::~SevenSegmentReadout() = default;

void SevenSegmentReadout::setValue(double value) {
    if (value == value_ || (std::isnan(value) && std::isnan(value_))) return;
    value_ = value;
    update();
}

void SevenSegmentReadout::setPrecision(int precision) {
    precision = std::clamp(precision, 0, kDigitCount);
    if (precision == precision_) return;
    precision_ = precision;
    resize(kFittedSize);
    update();
}

void SevenSegmentReadout::setDecimalSeparator(char separator) {
    if (separator == decimalSeparator_) return;
    decimalSeparator_ = separator;
    update();
}

QColor SevenSegmentReadout::offSegmentColor() {
    const QColor lit = segmentColor();
    return QColor(lit.red() / 3, lit.green() / 3, lit.blue() / 3);
}

void PaintReadout(QPainter& painter, QSize size, const ReadoutCells& cells, char decimalSeparator) {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const ReadoutGeometry geometry(size);
    const QColor lit = SevenSegmentReadout::segmentColor();
    const QColor off = SevenSegmentReadout::offSegmentColor();

    if (cells.sign != SignMark::Hidden) {
        painter.setBrush(cells.sign == SignMark::Plus ? lit : off);
        painter.drawPolygon(geometry.plus());
        painter.setBrush(cells.sign == SignMark::Minus ? lit : off);
        painter.drawRect(geometry.minus());
    }

    for (int i = 0; i < kDigitCount; ++i) {
        const DigitCell& cell = cells.digits[static_cast<std::size_t>(i)];
        const int cellIndex = i + 1;
        if (cell.kind == DigitCell::Kind::TriangleUp ||
            cell.kind == DigitCell::Kind::TriangleDown) {
            painter.setBrush(lit);
            painter.drawPolygon(
                geometry.triangle(cellIndex, cell.kind == DigitCell::Kind::TriangleUp));
            continue;
        }
        const std::uint8_t glyph =
            cell.kind == DigitCell::Kind::Digit ? kGlyphs[static_cast<std::size_t>(cell.digit)] : 0;
        for (int segment = 0; segment < 7; ++segment) {
            painter.setBrush((glyph >> segment) & 1 ? lit : off);
            painter.drawPolygon(geometry.segment(cellIndex, segment));
        }
    }

    if (cells.decimalPointBefore >= 0) {
        const int nextCell = cells.decimalPointBefore + 1;
        painter.setBrush(lit);
        painter.drawEllipse(geometry.decimalPoint(nextCell));
        if (decimalSeparator == ',') painter.drawPolygon(geometry.commaTail(nextCell));
    }
}

void SevenSegmentReadout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ReadoutCells cells = CellsFor(value_, precision_);
    const QImage::Format format = ExactPictureFormat(painter);
    if (format == QImage::Format_Invalid) {
        PaintReadout(painter, size(), cells, decimalSeparator_);
        return;
    }
    painter.drawImage(QPoint(0, 0), pictures_->picture(cells, decimalSeparator_, size(), format));
}
