#include "acquisition/ShownReading.h"

void ReadoutsShowing::take(const Reading& reading) {
    if (reading.secondValueKnown) readout2_.setVisible(*reading.value2 > Reading::kNoSecondValue);
    readout1_.setValue(reading.value1);
    if (reading.value2) readout2_.setValue(*reading.value2);
}

void ChartPlotting::take(const Reading& reading) {
    const double x = static_cast<double>(reading.sample);
    chart_.addPoint(0, x, reading.value1);
    if (reading.secondValueKnown) chart_.addPoint(1, x, *reading.value2);
}
