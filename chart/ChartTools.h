#pragma once

#include <QString>

#include <array>

// The toolbar's buttons, left to right.
enum class ChartTool {
    ResumeAll,
    PauseAll,
    ScrollAxes,
    ZoomAxes,
    ZoomOutAll,
    ZoomInAll,
    ZoomBox,
    Cursor,
    Properties,
    CopyToClipboard,
    SaveToFile,
    Print,
};

inline constexpr std::array<ChartTool, 12> kChartToolsInOrder = {
    ChartTool::ResumeAll,  ChartTool::PauseAll,        ChartTool::ScrollAxes, ChartTool::ZoomAxes,
    ChartTool::ZoomOutAll, ChartTool::ZoomInAll,       ChartTool::ZoomBox,    ChartTool::Cursor,
    ChartTool::Properties, ChartTool::CopyToClipboard, ChartTool::SaveToFile, ChartTool::Print,
};

// The hint each button shows.
inline QString ChartToolHint(ChartTool tool) {
    switch (tool) {
    case ChartTool::ResumeAll:
        return QStringLiteral("Resume All (Tracking)");
    case ChartTool::PauseAll:
        return QStringLiteral("Pause All (Tracking)");
    case ChartTool::ScrollAxes:
        return QStringLiteral("Scroll (Axes)");
    case ChartTool::ZoomAxes:
        return QStringLiteral("Zoom (Axes)");
    case ChartTool::ZoomOutAll:
        return QStringLiteral("Zoom Out All Axes");
    case ChartTool::ZoomInAll:
        return QStringLiteral("Zoom In All Axes");
    case ChartTool::ZoomBox:
        return QStringLiteral("Zoom Box");
    case ChartTool::Cursor:
        return QStringLiteral("Cursor");
    case ChartTool::Properties:
        return QStringLiteral("Properties");
    case ChartTool::CopyToClipboard:
        return QStringLiteral("Copy to Clipboard");
    case ChartTool::SaveToFile:
        return QStringLiteral("Save to File");
    case ChartTool::Print:
        return QStringLiteral("Print");
    }
    return {};
}
