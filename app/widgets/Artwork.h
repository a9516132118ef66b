#pragma once

#include <QIcon>

// The program's own pictures, drawn at run time so that no image files ship with it.

// A green tick, 32 x 32 with a transparent background: the window icon.
QIcon ProgramIcon();

// 16 x 16, a page with a red arrow pointing into a floppy disk; normal and greyed
// (QIcon::Disabled) pictures.
QIcon SaveButtonIcon();

// 16 x 16, an open yellow folder; normal and greyed (QIcon::Disabled) pictures.
QIcon OpenButtonIcon();
