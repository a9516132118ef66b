#pragma once

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class QPainter;
class ReadoutPictures;

// What the readout's cells show, worked out apart from any drawing so the display
// rules can be checked on their own.
struct DigitCell {
    enum class Kind { Blank, Digit, TriangleUp, TriangleDown };
    Kind kind = Kind::Blank;
    int digit = 0; // 0..9, meaningful for Kind::Digit only

    friend bool operator==(const DigitCell&, const DigitCell&) = default;
};

// Plus: plus lit, minus unlit. Minus: the other way round. Hidden: the sign cell stays
// black, as it does when the value does not fit.
enum class SignMark { Plus, Minus, Hidden };

struct ReadoutCells {
    static constexpr int kDigitCount = 4;

    SignMark sign = SignMark::Plus;
    std::array<DigitCell, kDigitCount> digits{};
    int decimalPointBefore = -1; // index of the first decimal cell; -1 when no point is drawn

    friend bool operator==(const ReadoutCells&, const ReadoutCells&) = default;
};

// The cells for `value` shown with `precision` decimals (clamped to 0..4): the magnitude
// rounded half away from zero, right-aligned with blanks on the left; four triangles
// when the digits need more than four cells. Not-a-number shows four blank cells.
ReadoutCells CellsFor(double value, int precision);

// A one-line picture of the cells for messages: sign '+', '-' or ' ', then per cell a
// digit, ' ' for a blank, '^' or 'v' for a triangle, with '.' where the point is drawn.
// "+ 23.4" is plus, a blank, 2, 3, the point and 4.
std::string ToText(const ReadoutCells& cells);

// Where every part of the readout lies in a widget of a given size. Cell 0 is the sign
// cell, cells 1..4 the digits; segments are numbered 0..6 for a..g (a top, b upper right,
// c lower right, d bottom, e lower left, f upper left, g middle).
class ReadoutGeometry {
public:
    explicit ReadoutGeometry(QSizeF size);

    QRectF cell(int index) const;
    QPolygonF segment(int cellIndex, int segmentIndex) const;
    QPolygonF plus() const; // in the upper half of the sign cell
    QRectF minus() const;   // in the lower half of the sign cell
    QPolygonF triangle(int cellIndex, bool pointingUp) const;
    QRectF decimalPoint(int beforeCell) const; // in the gap left of `beforeCell`
    QPolygonF commaTail(int beforeCell) const; // hangs below the point for a comma separator

private:
    QRectF digitsArea_; // the five cells with the gaps between them
    double cellWidth_ = 0;
    double gap_ = 0;
    double thickness_ = 0;
};

// Draws the readout's face for `cells` on a black ground filling `size`: the readout's own
// drawing, and how its kept pictures are made.
void PaintReadout(QPainter& painter, QSize size, const ReadoutCells& cells, char decimalSeparator);

// A seven-segment numeric readout: a sign cell and four digit cells, lime on black, the
// unlit segments drawn dimly so the digit positions stay visible. It only paints: it
// takes neither focus nor clicks.
class SevenSegmentReadout : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kFittedSize{84, 28};

    explicit SevenSegmentReadout(QWidget* parent = nullptr);
    ~SevenSegmentReadout() override;

    double value() const { return value_; }
    // Marks the readout for repainting only when the value changes; the drawing happens
    // with the next paint of the window, so a burst of readings costs one repaint.
    void setValue(double value);

    int precision() const { return precision_; }
    // Clamped to 0..4. A change fits the readout to kFittedSize.
    void setPrecision(int precision);

    char decimalSeparator() const { return decimalSeparator_; }
    // ',' draws a comma; any other character a point.
    void setDecimalSeparator(char separator);

    static QColor segmentColor() { return QColor(0, 255, 0); }
    // A third of each channel of the segment colour.
    static QColor offSegmentColor();

    QSize sizeHint() const override { return kFittedSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0.0;
    int precision_ = 0;
    char decimalSeparator_ = '.';
    std::unique_ptr<ReadoutPictures> pictures_;
};
