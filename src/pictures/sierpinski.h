// The Sierpinski triangle outline, to a recursion level typed by the user: a triangle on an
// ellipse around the screen centre, pointing right, halved recursively into its three corner
// triangles, of which only the smallest are drawn. The colour changes with the level as the
// drawing proceeds.
#pragma once

#include <cstdint>

// The deepest level drawn. Deeper levels, and negative ones (which never reach 0), stop the
// program with run-time error 202, the stack overflow of the original program, whose 16 KB
// stack ran out a little over 500 levels down.
constexpr std::int16_t kDeepestTriangleLevel = 520;

// The generator's program-wide variables. The corners are relative to the centre, y pointing
// up; a corner (x, y) is drawn at (TriangleCentreX + x, TriangleCentreY - y).
extern std::int16_t TriangleX1, TriangleY1, TriangleX2, TriangleY2, TriangleX3, TriangleY3;
extern std::int16_t TriangleLevel;
extern std::int16_t TriangleCentreX;  // 160, also the horizontal radius
extern std::int16_t TriangleCentreY;  // 100, also the vertical radius
extern std::uint16_t TriangleColour;  // for the next triangle drawn; its low byte is used
// The colour of the first triangle of a run, before any level has finished.
inline constexpr std::uint16_t kFirstTriangleColour = 155;

// Key S of the main menu: asks for the level (yellow on blue, kept for every later text
// screen), draws, and waits for a key.
void SierpinskiTriangle();

// Level 0 draws the outline A-B, B-C, C-A; a higher level draws the three corner triangles
// (A, mid AB, mid AC), (B, mid BC, mid BA), (C, mid CA, mid CB) one level down and only then
// sets TriangleColour to level * 36 + 35. Midpoints are 16-bit sums halved toward zero.
void SubdivideTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
                       std::int16_t y3, std::int16_t level);
