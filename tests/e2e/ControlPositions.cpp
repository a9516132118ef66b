// Prints, as shell assignments, the point at the middle of each control the end-to-end
// scripts click, in the main window's client coordinates: the layout's own numbers.
#include "app/MainWindowGeometry.h"

#include <cstdio>

namespace {

using window_geometry::Box;

void PrintMiddle(const char* name, int barTop, Box box) {
    std::printf("%s_AT=\"%d %d\"\n", name, box.x + box.width / 2, barTop + box.y + box.height / 2);
}

} // namespace

int main() {
    using namespace window_geometry;
    PrintMiddle("SPEEDBUTTON1", kFileBarTop, kSpeedButton1);
    PrintMiddle("SPEEDBUTTON2", kFileBarTop, kSpeedButton2);
    PrintMiddle("EDIT2", kFileBarTop, kEdit2);
    PrintMiddle("EDIT1", kReadingBarTop, kEdit1);
    PrintMiddle("BUTTON2", kReadingBarTop, kButton2);
    std::printf("WINDOW_SIZE=\"%d %d\"\n", kClientWidth, kClientHeight);
    return 0;
}
