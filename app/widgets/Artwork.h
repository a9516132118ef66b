#pragma once

#include <QIcon>

#include <array>

class QPainter;

// The program's own pictures, drawn at run time so that no image files ship with it (the
// package's icon files are drawn from this code when it is built).

// The sizes of the program's icon, drawn at each: the usual sizes of an icon theme.
inline constexpr std::array kProgramIconSizes = {16, 32, 48, 64, 128, 256};

// A green tick on a transparent square, at every size of kProgramIconSizes: the window icon,
// and the icons the package installs.
QIcon ProgramIcon();

// Paints the green tick with `painter` on the square from (0, 0) to (side, side), on any
// paint device: a picture of any size, or a scalable SVG drawing.
void PaintProgramIcon(QPainter& painter, qreal side);

// 16 x 16, a page with a red arrow pointing into a floppy disk; normal and greyed
// (QIcon::Disabled) pictures.
QIcon SaveButtonIcon();

// 16 x 16, an open yellow folder; normal and greyed (QIcon::Disabled) pictures.
QIcon OpenButtonIcon();
