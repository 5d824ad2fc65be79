// What the two generators share, and nothing else includes: which squares of
// a room are of the kind of start asked for (generate.cpp, where the plain
// puzzle's start goes; generate_ruled.cpp, the numbered puzzle's).
#pragma once

#include "maker/maker.h"

// Whether the square (a board index inside the room of width x height) is of
// the kind (START_CORNER, START_EDGE, START_INSIDE; any other: every square).
// In a room less than three squares across every square is on its edge, and
// edge takes them all, corners too.
bool start_kind_fits(int width, int height, int16_t kind, int square);
