#pragma once

// Where the main window's controls sit, in pixels at 96 dots per inch. A control's box is
// within its bar; the bars stack from the top of the window's client area. The layout code
// places the controls from here, and the end-to-end tests find them from here.
namespace window_geometry {

struct Box {
    int x, y, width, height;
};

inline constexpr int kClientWidth = 770;
inline constexpr int kClientHeight = 672;
inline constexpr int kLeft = 315;
inline constexpr int kTop = 103;

// Panel2, the hidden banner; Panel3, the file bar; Panel1, the reading bar.
inline constexpr int kHiddenBannerHeight = 1;
inline constexpr int kFileBarHeight = 48;
inline constexpr int kReadingBarHeight = 67;
inline constexpr int kFileBarTop = 0;
inline constexpr int kReadingBarTop = kFileBarHeight;

// In the file bar.
inline constexpr Box kSpeedButton1{8, 8, 113, 33};
inline constexpr Box kSpeedButton2{128, 8, 113, 33};
inline constexpr Box kLabel1{536, 14, 131, 25};
inline constexpr Box kEdit2{656, 12, 89, 33};

// In the reading bar.
inline constexpr Box kRzlabel1{24, 24, 150, 25};
inline constexpr Box kReadout1{170, 14, 119, 43};
inline constexpr Box kReadout2{296, 14, 113, 43};
inline constexpr Box kButton1{416, 8, 75, 25};
inline constexpr Box kButton2{652, 23, 100, 30};
inline constexpr Box kEdit1{544, 22, 97, 33};
inline constexpr Box kCheckBox1{537, 8, 97, 17};

// How far FormCreate moves both readouts down.
inline constexpr int kReadoutDrop = 10;

} // namespace window_geometry
