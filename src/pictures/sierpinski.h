// The Sierpinski triangle outline, to a recursion level typed by the user.
#pragma once

void SierpinskiTriangle();
