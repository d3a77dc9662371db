// Stored pictures: run-length picture files (".qor") of records "colour count", one a line.
//
// Full frame: samples fill rows of 321 from (0, 0); a value v below 200 shows as index v+1,
// 200 or more leaves the pixel alone. Mirrored: samples fill columns of 100 from (0, 1); each
// is drawn at (x, y) and at (320-x, 200-y) in index v (low byte).
#pragma once

#include <string_view>

// The drawing part alone: reads the whole file into video memory through PlotPixel. The
// graphics screen must be open. Errors in the file stop the program as every text file does.
void DrawFullFramePicture(std::string_view name);
void DrawMirroredPicture(std::string_view name);

// Graphics screen, the file, then the palette menu until X, then back to text mode.
void ShowFullFramePicture(std::string_view name);
void ShowMirroredPicture(std::string_view name);
